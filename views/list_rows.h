// ListRows: the rows of one list view that show one UrlList.  The list
// tells it of every change, keyed by the item's id (ListObserver); it
// turns each change into rows of the view (path, local path, size, image,
// with the item's id as the row's item data) and reads the selection back
// as an item of the list.  The rows, their images and the selection are
// its own; the items stay the list's, so a row never points into the list.
//
// Threads: the list calls the ListObserver operations from whichever
// thread changed it, a download thread among them; they only hand a row
// change to the view's row queue (VListView::ChangeRows), which never
// waits for the window.  Show and the selection run on the window's
// thread.
//
//   ListRows rows(&pane.list());
//   rows.Show(task->fileQueue);
//   QueueItem item;
//   if (rows.SelectedItem(&item)) task->fileQueue->MoveUp(item.id);
#pragma once

#include <cstdint>

#include "engine/list_observer.h"
#include "engine/url_list.h"
#include "framework/list_view.h"

namespace ov {

class ListRows final : public ListObserver {
 public:
  // Whoever shows a list detaches it (Show(nullptr)) before either goes.
  explicit ListRows(VListView* view) : view_(view) {}
  ListRows(const ListRows&) = delete;
  ListRows& operator=(const ListRows&) = delete;

  // Empties the view and detaches the list shown before; then attaches
  // `list` (null: none) and fills the view from it.
  void Show(UrlList* list);
  UrlList* list() const { return list_; }

  // The first selected row, -1 when none or when no list is shown.
  int SelectedIndex();
  // The id of a row's item; 0 for a row that does not exist.
  uint32_t IdAt(int index);
  // A copy of the selected row's item while the list still holds it (a
  // download thread may have taken it meanwhile); false otherwise.
  bool SelectedItem(QueueItem* copy);

  // The image of an item's row: the low four bits of its flags.  In the
  // downloaded list that is kItemStored (1, the word new) for a resource
  // fetched in this run and 0 for one found unchanged; the file queue and
  // the filtered list have no images.
  static int ImageOf(const QueueItem& item) { return static_cast<int>(item.flags & 0x0F); }

  void ItemAdded(const QueueItem& item) override;
  void ItemRemoved(uint32_t id) override;
  void ItemsCleared() override;
  void ItemMoved(uint32_t id, uint32_t before) override;

 private:
  VListView* const view_;    // fixed; its row queue does its own locking
  UrlList* list_ = nullptr;  // the window's thread alone reads and writes it
};

}  // namespace ov
