#include "framework/list_view.h"

#include <climits>
#include <string>
#include <vector>

#include "framework/image_list.h"

namespace ov {

VListView::VListView() : VControl(kKindListView) {}

VListView::~VListView() = default;

LRESULT VListView::DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT answer = 0;
  // 1. The row queue: an operation another thread sent, the catch-up, and
  //    what other threads queued, run before a look at the rows.
  if (RowQueueMessage(msg, wParam, lParam, &answer)) return answer;
  // 2. Own rows answer the row messages from their copy.
  if (ownRows_ && hwnd_ && OwnRowMessage(msg, wParam, lParam, &answer)) return answer;
  if (msg == WM_NCDESTROY) own_.clear();
  return VControl::DefaultProc(hwnd, msg, wParam, lParam);
}

bool VListView::PreCreateWindow(CREATESTRUCTA* cs) {
  cs->dwExStyle |= WS_EX_CLIENTEDGE;
  if (ownRows_) cs->style |= LVS_OWNERDATA;
  return true;
}

void VListView::SetSmallImages(const VImageList& images) {
  Send(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images.handle()));
}

bool VListView::GetColumnText(char* text, int column, int maxLength) {
  LVCOLUMNA c{};
  c.mask = LVCF_TEXT;
  c.pszText = text;
  c.cchTextMax = (maxLength > 0 ? maxLength : 1023) + 1;
  text[0] = '\0';
  return Send(LVM_GETCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c)) != 0;
}

bool VListView::GetItemText(char* text, int item, int subItem, int maxLength) {
  text[0] = '\0';
  if (item < 0 || item >= GetItemCount()) return false;
  LVITEMA it{};
  it.iSubItem = subItem;
  it.pszText = text;
  it.cchTextMax = (maxLength > 0 ? maxLength : 1023) + 1;
  Send(LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
  return true;
}

int VListView::InsertColumn(const LVCOLUMNA& column, int index) {
  LVCOLUMNA c = column;
  c.mask = LVCF_WIDTH;
  if (c.fmt != -1) c.mask |= LVCF_FMT;
  if (c.pszText) c.mask |= LVCF_TEXT;
  if (c.cx == -1) {
    const int title =
        c.pszText ? static_cast<int>(Send(LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(c.pszText))) : 0;
    c.cx = title + 15;
  }
  if (index == -1) index = GetColumnCount();
  return static_cast<int>(Send(LVM_INSERTCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&c)));
}

bool VListView::InsertColumns(const char* const* titles, int format, int firstIndex, int width) {
  for (int i = 0; titles && titles[i]; ++i) {
    LVCOLUMNA c{};
    c.fmt = format;
    c.cx = width;
    c.pszText = const_cast<char*>(titles[i]);
    if (InsertColumn(c, firstIndex == -1 ? -1 : firstIndex + i) < 0) return false;
  }
  return true;
}

int VListView::GetColumnCount() {
  int n = 0;
  for (;; ++n) {
    LVCOLUMNA c{};
    c.mask = LVCF_WIDTH;
    if (!Send(LVM_GETCOLUMNA, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(&c))) return n;
  }
}

int VListView::GetItemCount() {
  return static_cast<int>(Send(LVM_GETITEMCOUNT));
}

void VListView::SelectRange(int first, int last, bool select) {
  const int count = GetItemCount();
  for (int i = 0; i < count; ++i) {
    LVITEMA st{};
    st.stateMask = LVIS_SELECTED;
    st.state = select && first <= i && i <= last ? LVIS_SELECTED : 0;
    Send(LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&st));
  }
}

int VListView::InsertItem(const LVITEMA& item) {
  LVITEMA it = item;
  if (it.pszText) {
    it.mask |= LVIF_TEXT;
  } else {
    it.mask &= ~static_cast<UINT>(LVIF_TEXT);
  }
  // Past the end appends, in one message, whatever other threads add meanwhile.
  if (it.iItem == -1) it.iItem = INT_MAX;
  return static_cast<int>(Send(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it)));
}

int VListView::GetSelectedIndex() {
  if (Send(LVM_GETSELECTEDCOUNT) == 0 || GetItemCount() == 0) return -1;
  return static_cast<int>(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(LVNI_SELECTED, 0)));
}

LPARAM VListView::GetItemData(int index) {
  LVITEMA it{};
  it.mask = LVIF_PARAM;
  it.iItem = index;
  if (index < 0 || !Send(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it))) return -1;
  return it.lParam;
}

int VListView::FindByData(LPARAM data) {
  LVFINDINFOA find{};
  find.flags = LVFI_PARAM;
  find.lParam = data;
  return static_cast<int>(Send(LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

int VListView::AddRow(const char* text0, const char* text1, const char* text2, int image, LPARAM data) {
  RowOperation op{RowChange::kAdd, text0, text1, text2, image, data, 0};
  return static_cast<int>(RunRowOperation(op));
}

void VListView::DeleteByData(LPARAM data) {
  RowOperation op{RowChange::kDelete, nullptr, nullptr, nullptr, 0, data, 0};
  RunRowOperation(op);
}

void VListView::DeleteAllRows() {
  RowOperation op{RowChange::kDeleteAll, nullptr, nullptr, nullptr, 0, 0, 0};
  RunRowOperation(op);
}

void VListView::MoveRow(LPARAM data, LPARAM before) {
  RowOperation op{RowChange::kMove, nullptr, nullptr, nullptr, 0, data, before};
  RunRowOperation(op);
}

LRESULT VListView::RunHere(const RowOperation& op) {
  switch (op.kind) {
    case RowChange::kAdd:
      return AddRowHere(op.text0, op.text1, op.text2, op.image, op.data);
    case RowChange::kDelete: {
      const int index = FindByData(op.data);
      if (index >= 0) Send(LVM_DELETEITEM, static_cast<WPARAM>(index));
      return index;
    }
    case RowChange::kDeleteAll:
      return Send(LVM_DELETEALLITEMS);
    case RowChange::kMove:
      return MoveRowHere(op.data, op.before);
  }
  return 0;
}

int VListView::AddRowHere(const char* text0, const char* text1, const char* text2, int image, LPARAM data) {
  // One insert for text, image and data, then the cells by the index it
  // gave: nothing else touches the rows in between.
  LVITEMA it{};
  it.mask = LVIF_PARAM | LVIF_IMAGE;
  it.iItem = -1;
  it.pszText = const_cast<char*>(text0);
  it.iImage = image;
  it.lParam = data;
  const int index = InsertItem(it);
  if (index < 0) return -1;
  const char* cells[] = {text1, text2};
  for (int sub = 1; sub <= 2; ++sub) {
    if (!cells[sub - 1]) continue;
    LVITEMA cell{};
    cell.iSubItem = sub;
    cell.pszText = const_cast<char*>(cells[sub - 1]);
    Send(LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&cell));
  }
  return index;
}

int VListView::MoveRowHere(LPARAM data, LPARAM before) {
  const int from = FindByData(data);
  if (from < 0 || data == before) return -1;
  char text[1024] = {};
  LVITEMA row{};
  row.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE | LVIF_PARAM;
  row.iItem = from;
  row.stateMask = static_cast<UINT>(-1);
  row.pszText = text;
  row.cchTextMax = sizeof(text);
  if (!Send(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&row))) return -1;
  const int columns = GetColumnCount();
  std::vector<std::string> cells;
  for (int sub = 1; sub < columns; ++sub) {
    char cell[1024];
    GetItemText(cell, from, sub, sizeof(cell) - 1);
    cells.emplace_back(cell);
  }
  Send(LVM_DELETEITEM, static_cast<WPARAM>(from));
  // The place is found after the delete, by the data of the row that is to
  // follow: indices of the list and of the view may differ while a removal
  // of another thread has not reached the view yet.
  row.iItem = before == -1 ? -1 : FindByData(before);
  row.pszText = text;
  const int index = InsertItem(row);
  if (index < 0) return from;
  for (int sub = 1; sub < columns; ++sub) {
    LVITEMA cell{};
    cell.iSubItem = sub;
    cell.pszText = const_cast<char*>(cells[static_cast<size_t>(sub - 1)].c_str());
    Send(LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&cell));
  }
  return from < index ? from : index;
}

}  // namespace ov
