#include "views/list_rows.h"

#include <cstdio>
#include <utility>

namespace ov {

void ListRows::Show(UrlList* list) {
  view_->DeleteAllRows();
  if (list_) list_->BindView(nullptr);
  list_ = list;
  if (!list_) return;
  list_->BindView(this);
  list_->RefillView();
}

int ListRows::SelectedIndex() {
  return list_ ? view_->GetSelectedIndex() : -1;
}

uint32_t ListRows::IdAt(int index) {
  if (!list_) return 0;
  const LPARAM data = view_->GetItemData(index);
  return data == -1 ? 0 : static_cast<uint32_t>(data);
}

bool ListRows::SelectedItem(QueueItem* copy) {
  const int index = SelectedIndex();
  if (index < 0) return false;
  const uint32_t id = IdAt(index);
  return id != 0 && list_->CopyById(id, copy);
}

void ListRows::ItemAdded(const QueueItem& item) {
  char size[24];
  std::snprintf(size, sizeof(size), "%llu", static_cast<unsigned long long>(item.size));
  view_->ChangeRows({VListView::RowChange::kAdd, item.path, item.localPath, size, ImageOf(item),
                     static_cast<LPARAM>(item.id)});
}

void ListRows::ItemRemoved(uint32_t id) {
  VListView::RowChange change;
  change.kind = VListView::RowChange::kDelete;
  change.data = static_cast<LPARAM>(id);
  view_->ChangeRows(std::move(change));
}

void ListRows::ItemsCleared() {
  VListView::RowChange change;
  change.kind = VListView::RowChange::kDeleteAll;
  view_->ChangeRows(std::move(change));
}

void ListRows::ItemMoved(uint32_t id, uint32_t before) {
  VListView::RowChange change;
  change.kind = VListView::RowChange::kMove;
  change.data = static_cast<LPARAM>(id);
  change.before = before ? static_cast<LPARAM>(before) : -1;
  view_->ChangeRows(std::move(change));
}

}  // namespace ov
