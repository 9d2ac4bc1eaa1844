// The rows that other threads change: ChangeRows queues their changes
// under the queue's lock and the window's thread runs them in batches,
// holding the list's repaint until one catch-up paints them all (see
// list_view.h).
#include <climits>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "framework/list_view.h"

namespace ov {

namespace {

// The timer of the list's catch-up (an id the control itself does not use).
constexpr UINT_PTR kCatchUpTimerId = 0x4F56;

// Set once by the program's window, read on the window's thread.
VListView::RepaintHook g_repaintHook = nullptr;
void* g_repaintContext = nullptr;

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

bool VListView::RowQueueMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (msg == RowOperationMessage() && lParam) {
    RunQueued();
    *result = RunWhole(*reinterpret_cast<const RowOperation*>(lParam));
    return true;
  }
  if (StartsALook(msg)) RunQueued();
  if (msg == CatchUpMessage()) {
    // Queued rows wait for the timer, so that a stream of them is run and
    // painted in batches.
    ArmCatchUp();
    if (!catchUpTimer_) CatchUp();
    *result = 0;
    return true;
  }
  if (msg == WM_TIMER && wParam == kCatchUpTimerId) {
    const DWORD since = GetTickCount() - lastCatchUp_;
    const DWORD wait = CatchUpWait();
    if (since < wait) {
      SetTimer(hwnd_, kCatchUpTimerId, wait - since, nullptr);  // replaces the timer
    } else {
      CatchUp();
    }
    *result = 0;
    return true;
  }
  if (msg == WM_NCDESTROY) {
    std::lock_guard<std::mutex> g(queueLock_);
    queued_.clear();
    catchUpPosted_ = false;
    repaintHeld_ = false;
    catchUpTimer_ = false;
  }
  return false;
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
  const int changed = op.kind == RowChange::kDeleteAll ? 0 : static_cast<int>(result);
  if (changed >= 0 && changed < lowestChanged_) lowestChanged_ = changed;
  return result;
}

void VListView::ChangeRows(RowChange op) {
  HWND window = hwnd_;
  if (!window) return;  // no rows yet: whoever fills the list fills it when it shows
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
  std::vector<RowChange> batch;
  {
    std::lock_guard<std::mutex> g(queueLock_);
    if (queued_.empty()) return;
    batch.swap(queued_);
  }
  HoldRepaint();
  for (const RowChange& op : batch) {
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

}  // namespace ov
