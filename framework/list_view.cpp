#include "framework/list_view.h"

#include <climits>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "framework/image_list.h"

namespace ov {

namespace {

// The timer of the list's catch-up (an id the control itself does not use).
constexpr UINT_PTR kCatchUpTimerId = 0x4F56;

// Set once by the program's window, read on the window's thread.
VListView::RepaintHook g_repaintHook = nullptr;
void* g_repaintContext = nullptr;

std::optional<std::string> CopyOf(const char* text) {
  return text ? std::optional<std::string>(text) : std::nullopt;
}

const char* TextOf(const std::optional<std::string>& text) {
  return text ? text->c_str() : nullptr;
}

// The messages that start a look at the rows: whatever other threads
// queued is run before them.  Reading a row by its index is not one.
bool StartsALook(UINT msg) {
  return msg == LVM_GETITEMCOUNT || msg == LVM_GETSELECTEDCOUNT || msg == LVM_GETNEXTITEM ||
         msg == LVM_FINDITEMA || msg == LVM_FINDITEMW;
}

}  // namespace

// Copies text into a buffer of `size` characters, cut to fit and always
// terminated (nothing for no buffer).
void CopyText(const std::string& text, char* buffer, int size) {
  if (buffer && size > 0) lstrcpynA(buffer, text.c_str(), size);
}

void CopyText(const std::string& text, wchar_t* buffer, int size) {
  if (!buffer || size <= 0) return;
  const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 1), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], n);
  lstrcpynW(buffer, wide.c_str(), size);
}

std::string NarrowOf(const char* text) {
  return text ? text : "";
}

std::string NarrowOf(const wchar_t* text) {
  if (!text) return {};
  const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, &narrow[0], n, nullptr, nullptr);
  narrow.resize(static_cast<size_t>(n - 1));
  return narrow;
}

// The cell of an own row, empty past its last one.
const std::string& CellOf(const std::vector<std::string>& cells, int sub) {
  static const std::string kEmpty;
  return sub >= 0 && static_cast<size_t>(sub) < cells.size() ? cells[static_cast<size_t>(sub)] : kEmpty;
}

// The rows as the core's lists see them.
class VListView::Rows final : public BoundView {
 public:
  explicit Rows(VListView* view) : view_(view) {}

  void AddRow(const char* path, const char* localPath, uint64_t size, int image, void* data) override {
    char text[24];
    std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(size));
    view_->RunBound({RowOperation::kAdd, CopyOf(path), CopyOf(localPath), CopyOf(text), image,
                     reinterpret_cast<LPARAM>(data), 0});
  }
  void DeleteByData(void* data) override {
    view_->RunBound({RowOperation::kDelete, {}, {}, {}, 0, reinterpret_cast<LPARAM>(data), 0});
  }
  void DeleteAllRows() override { view_->RunBound({RowOperation::kDeleteAll, {}, {}, {}, 0, 0, 0}); }
  void MoveRow(void* data, void* before) override {
    view_->RunBound({RowOperation::kMove,
                     {},
                     {},
                     {},
                     0,
                     reinterpret_cast<LPARAM>(data),
                     before ? reinterpret_cast<LPARAM>(before) : -1});
  }
  int GetSelectedIndex() override { return view_->GetSelectedIndex(); }
  void* GetItemData(int index) override {
    const LPARAM data = view_->GetItemData(index);
    return data == -1 ? nullptr : reinterpret_cast<void*>(data);
  }

 private:
  VListView* view_;
};

VListView::VListView() : VControl(kKindListView), rows_(std::make_unique<Rows>(this)) {}

VListView::~VListView() = default;

BoundView* VListView::boundView() {
  return rows_.get();
}

void VListView::SetSmallImages(const VImageList& images) {
  Send(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images.handle()));
}

bool VListView::PreCreateWindow(CREATESTRUCTA* cs) {
  cs->dwExStyle |= WS_EX_CLIENTEDGE;
  if (ownRows_) cs->style |= LVS_OWNERDATA;
  return true;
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

int VListView::AddRow(const char* text0, const char* text1, const char* text2, int image, LPARAM data) {
  RowOperation op{RowOperation::kAdd, text0, text1, text2, image, data, 0};
  return static_cast<int>(RunRowOperation(op));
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

UINT VListView::RowOperationMessage() {
  static const UINT message = RegisterWindowMessageA("OttervaneListRowOperation");
  return message;
}

UINT VListView::CatchUpMessage() {
  static const UINT message = RegisterWindowMessageA("OttervaneListCatchUp");
  return message;
}

bool VListView::OnWindowThread() const {
  return !hwnd_ || GetWindowThreadProcessId(hwnd_, nullptr) == GetCurrentThreadId();
}

LRESULT VListView::RunRowOperation(RowOperation& op) {
  if (!OnWindowThread()) return SendMessageA(hwnd_, RowOperationMessage(), 0, reinterpret_cast<LPARAM>(&op));
  RunQueued();
  return RunWhole(op);
}

LRESULT VListView::RunWhole(const RowOperation& op) {
  // A look at the rows inside the operation (a move finds two rows) runs
  // nothing queued: the steps of two operations never interleave.
  const bool outer = running_;
  running_ = true;
  const LRESULT result = RunHere(op);
  running_ = outer;
  const int changed = op.kind == RowOperation::kDeleteAll ? 0 : static_cast<int>(result);
  if (changed >= 0 && changed < lowestChanged_) lowestChanged_ = changed;
  return result;
}

void VListView::RunBound(QueuedRow op) {
  HWND window = hwnd_;
  if (!window) return;  // no rows yet: the list refills the view when it binds
  if (OnWindowThread()) {
    RunQueued();
    HoldRepaint();
    const RowOperation here{op.kind,  TextOf(op.text0), TextOf(op.text1), TextOf(op.text2),
                            op.image, op.data,          op.before};
    RunWhole(here);
    return;
  }
  bool post = false;
  {
    std::lock_guard<std::mutex> g(queueLock_);
    queued_.push_back(std::move(op));
    post = !catchUpPosted_;
    catchUpPosted_ = true;
  }
  // One message for a whole run of operations: the window's thread takes
  // everything queued when it comes.
  if (post && !PostMessageA(window, CatchUpMessage(), 0, 0)) {
    std::lock_guard<std::mutex> g(queueLock_);
    catchUpPosted_ = false;  // the next operation tries again; a look runs these
  }
}

void VListView::RunQueued() {
  if (running_) return;
  std::vector<QueuedRow> batch;
  {
    std::lock_guard<std::mutex> g(queueLock_);
    if (queued_.empty()) return;
    batch.swap(queued_);
  }
  HoldRepaint();
  for (const QueuedRow& op : batch) {
    const RowOperation here{op.kind,  TextOf(op.text0), TextOf(op.text1), TextOf(op.text2),
                            op.image, op.data,          op.before};
    RunWhole(here);
  }
}

void VListView::HoldRepaint() {
  if (!hwnd_) return;
  if (!repaintHeld_) {
    Send(WM_SETREDRAW, FALSE);
    repaintHeld_ = true;
  }
  ArmCatchUp();
}

void VListView::ArmCatchUp() {
  if (catchUpTimer_) return;
  // The first change after a quiet while shows at once; a stream of
  // changes, every kCatchUpMs.
  const DWORD since = GetTickCount() - lastCatchUp_;
  const UINT wait = since < kCatchUpMs ? kCatchUpMs - since : USER_TIMER_MINIMUM;
  catchUpTimer_ = SetTimer(hwnd_, kCatchUpTimerId, wait, nullptr) != 0;
}

DWORD VListView::CatchUpWait() {
  RunQueued();
  // Rows past the last one in sight change only the scroll bar.
  const int top = static_cast<int>(Send(LVM_GETTOPINDEX));
  const int inSight = static_cast<int>(Send(LVM_GETCOUNTPERPAGE));
  return lowestChanged_ <= top + inSight ? kCatchUpMs : kOutOfSightCatchUpMs;
}

void VListView::CatchUp() {
  lastCatchUp_ = GetTickCount();
  lowestChanged_ = INT_MAX;
  {
    std::lock_guard<std::mutex> g(queueLock_);
    catchUpPosted_ = false;
  }
  RunQueued();
  if (catchUpTimer_) KillTimer(hwnd_, kCatchUpTimerId);
  catchUpTimer_ = false;
  if (repaintHeld_) {
    repaintHeld_ = false;
    // The list invalidates itself and paints now: left to a later
    // WM_PAINT, the next operation would hold the repaint again first and
    // a list that changes all the time would never be painted.
    if (g_repaintHook) g_repaintHook(true, g_repaintContext);
    Send(WM_SETREDRAW, TRUE);
    UpdateWindow(hwnd_);
    if (g_repaintHook) g_repaintHook(false, g_repaintContext);
  }
}

void VListView::SetRepaintHook(RepaintHook hook, void* context) {
  g_repaintHook = hook;
  g_repaintContext = context;
}

bool VListView::CatchUpIfDue() {
  if (!catchUpTimer_) return false;
  const DWORD since = GetTickCount() - lastCatchUp_;
  // The cheap test first: this runs after every report.
  if (since < kCatchUpMs || since < CatchUpWait()) return false;
  CatchUp();
  return true;
}

bool VListView::HasQueuedRows() {
  std::lock_guard<std::mutex> g(queueLock_);
  return !queued_.empty();
}

LRESULT VListView::RunHere(const RowOperation& op) {
  switch (op.kind) {
    case RowOperation::kAdd:
      return AddRowHere(op.text0, op.text1, op.text2, op.image, op.data);
    case RowOperation::kDelete: {
      const int index = FindByData(op.data);
      if (index >= 0) Send(LVM_DELETEITEM, static_cast<WPARAM>(index));
      return index;
    }
    case RowOperation::kDeleteAll:
      return Send(LVM_DELETEALLITEMS);
    case RowOperation::kMove:
      return MoveRowHere(op.data, op.before);
  }
  return 0;
}

LRESULT VListView::DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == RowOperationMessage() && lParam) {
    RunQueued();
    return RunWhole(*reinterpret_cast<const RowOperation*>(lParam));
  }
  if (StartsALook(msg)) RunQueued();
  if (ownRows_ && hwnd_) {
    LRESULT answer = 0;
    if (OwnRowMessage(msg, wParam, lParam, &answer)) return answer;
  }
  if (msg == CatchUpMessage()) {
    // Queued rows wait for the timer, so that a stream of them is run and
    // painted in batches.
    ArmCatchUp();
    if (!catchUpTimer_) CatchUp();
    return 0;
  }
  if (msg == WM_TIMER && wParam == kCatchUpTimerId) {
    const DWORD since = GetTickCount() - lastCatchUp_;
    const DWORD wait = CatchUpWait();
    if (since < wait) {
      SetTimer(hwnd_, kCatchUpTimerId, wait - since, nullptr);  // replaces the timer
      return 0;
    }
    CatchUp();
    return 0;
  }
  if (msg == WM_NCDESTROY) {
    std::lock_guard<std::mutex> g(queueLock_);
    queued_.clear();
    catchUpPosted_ = false;
    repaintHeld_ = false;
    catchUpTimer_ = false;
    own_.clear();
  }
  return VControl::DefaultProc(hwnd, msg, wParam, lParam);
}

void VListView::DeleteByData(LPARAM data) {
  RowOperation op{RowOperation::kDelete, nullptr, nullptr, nullptr, 0, data, 0};
  RunRowOperation(op);
}

void VListView::DeleteAllRows() {
  RowOperation op{RowOperation::kDeleteAll, nullptr, nullptr, nullptr, 0, 0, 0};
  RunRowOperation(op);
}

void VListView::MoveRow(LPARAM data, LPARAM before) {
  RowOperation op{RowOperation::kMove, nullptr, nullptr, nullptr, 0, data, before};
  RunRowOperation(op);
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

namespace ov {

namespace {

// An own row's text, image and data for the control (LVITEMA or LVITEMW);
// the control adds the selection and focus it keeps itself.
template <typename Item>
void FillItem(const std::vector<std::string>& cells, int image, LPARAM data, Item* item) {
  if (item->mask & LVIF_TEXT) CopyText(CellOf(cells, item->iSubItem), item->pszText, item->cchTextMax);
  if ((item->mask & LVIF_IMAGE) && item->iSubItem == 0) item->iImage = image;
  if (item->mask & LVIF_PARAM) item->lParam = data;
  if (item->mask & LVIF_INDENT) item->iIndent = 0;
}

// The row from start + 1 on (wrapping round with LVFI_WRAP) with that data,
// or whose text is the text (LVFI_STRING, any case) or begins with it
// (LVFI_PARTIAL); -1 for none.
template <typename Rows>
int FindOwn(const Rows& rows, int start, UINT flags, LPARAM data, const std::string& text) {
  const int count = static_cast<int>(rows.size());
  const auto matches = [&](int i) {
    const auto& row = rows[static_cast<size_t>(i)];
    if (flags & LVFI_PARAM) return row.data == data;
    const std::string& cell = CellOf(row.cells, 0);
    if (flags & LVFI_PARTIAL)
      return cell.size() >= text.size() &&
             CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, cell.c_str(), static_cast<int>(text.size()),
                            text.c_str(), static_cast<int>(text.size())) == CSTR_EQUAL;
    return lstrcmpiA(cell.c_str(), text.c_str()) == 0;
  };
  const int first = start < -1 || start >= count ? 0 : start + 1;
  for (int i = first; i < count; ++i)
    if (matches(i)) return i;
  if (flags & LVFI_WRAP)
    for (int i = 0; i < first && i < count; ++i)
      if (matches(i)) return i;
  return -1;
}

}  // namespace

LRESULT VListView::OnReflectedNotify(NMHDR* nmhdr, LRESULT* result) {
  if (!ownRows_ || nmhdr->hwndFrom != hwnd_) return VControl::OnReflectedNotify(nmhdr, result);
  switch (nmhdr->code) {
    case LVN_GETDISPINFOA:
      FillDisplayInfo(&reinterpret_cast<NMLVDISPINFOA*>(nmhdr)->item, false);
      *result = 0;
      return -1;
    case LVN_GETDISPINFOW:
      // The same layout with a wide text.
      FillDisplayInfo(reinterpret_cast<LVITEMA*>(&reinterpret_cast<NMLVDISPINFOW*>(nmhdr)->item), true);
      *result = 0;
      return -1;
    case LVN_ODFINDITEMA: {
      const auto* find = reinterpret_cast<NMLVFINDITEMA*>(nmhdr);
      *result =
          FindOwn(own_, find->iStart - 1, find->lvfi.flags, find->lvfi.lParam, NarrowOf(find->lvfi.psz));
      return -1;
    }
    case LVN_ODFINDITEMW: {
      const auto* find = reinterpret_cast<NMLVFINDITEMW*>(nmhdr);
      *result =
          FindOwn(own_, find->iStart - 1, find->lvfi.flags, find->lvfi.lParam, NarrowOf(find->lvfi.psz));
      return -1;
    }
    default:
      return VControl::OnReflectedNotify(nmhdr, result);
  }
}

void VListView::FillDisplayInfo(LVITEMA* item, bool wide) {
  if (item->iItem < 0 || static_cast<size_t>(item->iItem) >= own_.size()) return;
  const OwnRow& row = own_[static_cast<size_t>(item->iItem)];
  if (wide) {
    FillItem(row.cells, row.image, row.data, reinterpret_cast<LVITEMW*>(item));
  } else {
    FillItem(row.cells, row.image, row.data, item);
  }
}

bool VListView::OwnRowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const int count = static_cast<int>(own_.size());
  const int index = static_cast<int>(wParam);
  switch (msg) {
    case LVM_INSERTITEMA:
      *result = lParam ? InsertOwnRow(*reinterpret_cast<const LVITEMA*>(lParam)) : -1;
      return true;
    case LVM_SETITEMA: {
      const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
      *result = item && item->iItem >= 0 && item->iItem < count;
      if (*result) SetOwnRow(item->iItem, *item);
      return true;
    }
    case LVM_SETITEMTEXTA: {
      const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
      *result = item && index >= 0 && index < count;
      if (!*result) return true;
      LVITEMA text = *item;
      text.mask = LVIF_TEXT;
      SetOwnRow(index, text);
      return true;
    }
    case LVM_GETITEMA: {
      auto* item = reinterpret_cast<LVITEMA*>(lParam);
      *result = item && item->iItem >= 0 && item->iItem < count;
      if (!*result) return true;
      const OwnRow& row = own_[static_cast<size_t>(item->iItem)];
      FillItem(row.cells, row.image, row.data, item);
      if (item->mask & LVIF_STATE)
        item->state = static_cast<UINT>(VControl::DefaultProc(
            hwnd_, LVM_GETITEMSTATE, static_cast<WPARAM>(item->iItem), item->stateMask));
      return true;
    }
    case LVM_GETITEMTEXTA: {
      auto* item = reinterpret_cast<LVITEMA*>(lParam);
      if (!item || index < 0 || index >= count) {
        *result = 0;
        return true;
      }
      CopyText(CellOf(own_[static_cast<size_t>(index)].cells, item->iSubItem), item->pszText,
               item->cchTextMax);
      *result = item->pszText && item->cchTextMax > 0 ? lstrlenA(item->pszText) : 0;
      return true;
    }
    case LVM_FINDITEMA: {
      const auto* find = reinterpret_cast<const LVFINDINFOA*>(lParam);
      *result = find ? FindOwn(own_, index, find->flags, find->lParam, NarrowOf(find->psz)) : -1;
      return true;
    }
    case LVM_DELETEITEM:
      // The control lets go of the row's selection and moves the states
      // of the rows after it.
      *result = index >= 0 && index < count ? VControl::DefaultProc(hwnd_, msg, wParam, lParam) : FALSE;
      if (*result) own_.erase(own_.begin() + index);
      return true;
    case LVM_DELETEALLITEMS:
      own_.clear();
      *result = VControl::DefaultProc(hwnd_, msg, wParam, lParam);
      return true;
    default:
      return false;
  }
}

int VListView::InsertOwnRow(const LVITEMA& item) {
  if (item.iSubItem != 0) return -1;
  const int count = static_cast<int>(own_.size());
  const int index = item.iItem < 0 || item.iItem > count ? count : item.iItem;
  OwnRow row;
  row.cells.emplace_back(item.mask & LVIF_TEXT ? NarrowOf(item.pszText) : std::string());
  if (item.mask & LVIF_IMAGE) row.image = item.iImage;
  if (item.mask & LVIF_PARAM) row.data = item.lParam;
  own_.insert(own_.begin() + index, std::move(row));
  VControl::DefaultProc(hwnd_, LVM_SETITEMCOUNT, static_cast<WPARAM>(count + 1),
                        LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  if (index < count) {
    ShiftStates(index, 1);
    VControl::DefaultProc(hwnd_, LVM_REDRAWITEMS, static_cast<WPARAM>(index), count);
  }
  if (item.mask & LVIF_STATE) SetControlState(index, item);
  return index;
}

void VListView::SetOwnRow(int index, const LVITEMA& item) {
  OwnRow& row = own_[static_cast<size_t>(index)];
  if (item.mask & LVIF_TEXT) {
    if (item.iSubItem < 0) return;
    if (row.cells.size() <= static_cast<size_t>(item.iSubItem))
      row.cells.resize(static_cast<size_t>(item.iSubItem) + 1);
    row.cells[static_cast<size_t>(item.iSubItem)] = NarrowOf(item.pszText);
  }
  if (item.iSubItem == 0) {
    if (item.mask & LVIF_IMAGE) row.image = item.iImage;
    if (item.mask & LVIF_PARAM) row.data = item.lParam;
    if (item.mask & LVIF_STATE) SetControlState(index, item);
  }
  VControl::DefaultProc(hwnd_, LVM_REDRAWITEMS, static_cast<WPARAM>(index), index);
}

void VListView::SetControlState(int index, const LVITEMA& item) {
  // The control keeps the states of owner-data rows itself.
  LVITEMA state{};
  state.stateMask = item.stateMask;
  state.state = item.state;
  VControl::DefaultProc(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(&state));
}

void VListView::ShiftStates(int first, int by) {
  // The control keeps the selection and focus by index: the rows that
  // moved take theirs along.
  constexpr UINT kKept = LVIS_SELECTED | LVIS_FOCUSED;
  const auto next = [&](int after, UINT which) {
    return static_cast<int>(
        VControl::DefaultProc(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(after), MAKELPARAM(which, 0)));
  };
  std::vector<std::pair<int, UINT>> moved;
  for (int i = next(first - 1, LVNI_SELECTED); i >= first; i = next(i, LVNI_SELECTED))
    moved.emplace_back(i, LVIS_SELECTED);
  const int focused = next(-1, LVNI_FOCUSED);
  if (focused >= first) {
    auto selected = moved.begin();
    while (selected != moved.end() && selected->first != focused) ++selected;
    if (selected != moved.end()) {
      selected->second |= LVIS_FOCUSED;
    } else {
      moved.emplace_back(focused, LVIS_FOCUSED);
    }
  }
  const auto set = [&](int row, UINT state) {
    LVITEMA item{};
    item.stateMask = kKept;
    item.state = state;
    VControl::DefaultProc(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  };
  for (const auto& m : moved) set(m.first, 0);
  for (const auto& m : moved) set(m.first + by, m.second);
}

}  // namespace ov
