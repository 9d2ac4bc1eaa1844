#include "platform/win32/queued_window_target.h"

#include <chrono>

namespace ov {

QueuedWindowTarget::QueuedWindowTarget(HWND window, UINT wake, bool (*queued)(uint32_t), size_t capacity,
                                       uint32_t budgetMs, uint32_t paceMs)
    : window_(window),
      windowThread_(GetWindowThreadProcessId(window, nullptr)),
      plain_(window),
      wake_(wake),
      queued_(queued),
      capacity_(capacity ? capacity : 1),
      budgetMs_(budgetMs),
      paceMs_(paceMs) {}

QueuedWindowTarget::~QueuedWindowTarget() {
  // The timer's id is this object: it must not fire after it.
  if (paceTimer_) KillTimer(window_, reinterpret_cast<UINT_PTR>(this));
}

SendStatus QueuedWindowTarget::Send(uint32_t message, uintptr_t wParam, intptr_t lParam, uint32_t timeoutMs,
                                    intptr_t* answer) {
  // The window's own thread would wait for itself: its sends are handled
  // at once, as a window's are.
  if (!queued_(message) || windowThread_ == GetCurrentThreadId())
    return plain_.Send(message, wParam, lParam, timeoutMs, answer);

  std::unique_lock<std::mutex> hold(lock_);
  const auto roomy = [this] { return closed_ || (!held_ && queue_.size() < capacity_); };
  if (!roomy()) (void)room_.wait_for(hold, std::chrono::milliseconds(timeoutMs), roomy);
  if (closed_) return SendStatus::Failed;
  // Past its time-out a sender still queues: a report is never dropped
  // while the window lives, as a timed-out send stays in a window's queue.
  queue_.push_back({message, wParam, lParam});
  if (!wakePosted_ && !pacing_) {
    if (!PostMessageA(window_, wake_, 0, 0)) {
      queue_.pop_back();  // the window is gone: the message stays the sender's
      return SendStatus::Failed;
    }
    wakePosted_ = true;
  }
  return SendStatus::TimedOut;
}

bool QueuedWindowTarget::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return plain_.Post(message, wParam, lParam);
}

size_t QueuedWindowTarget::Deliver(const Handle& handle) {
  size_t due;
  {
    std::lock_guard<std::mutex> hold(lock_);
    due = queue_.size();
    wakePosted_ = false;  // what comes after these is woken for again
  }
  // One at a time from the queue itself: a handler that runs a modal loop
  // (a message box) may be woken again inside it, and the nested call then
  // goes on with the next messages in order.  Past its time the batch
  // yields: the rest is woken for again, behind what else was posted.
  const DWORD started = GetTickCount();
  size_t handled = 0;
  for (; handled < due; ++handled) {
    if (handled > 0 && GetTickCount() - started >= budgetMs_) {
      std::lock_guard<std::mutex> hold(lock_);
      if (!wakePosted_ && !queue_.empty()) wakePosted_ = PostMessageA(window_, wake_, 0, 0) != 0;
      break;
    }
    Message m;
    bool wasFull;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (queue_.empty()) break;
      wasFull = queue_.size() >= capacity_;
      m = queue_.front();
      queue_.pop_front();
    }
    if (wasFull) room_.notify_all();
    handle(m.message, m.wParam, m.lParam);
  }
  if (handled > 0) Pace();
  return handled;
}

void QueuedWindowTarget::Pace() {
  if (paceMs_ == 0 || paceTimer_) return;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (closed_) return;
    pacing_ = true;
  }
  // It goes on ticking while reports come.
  paceTimer_ = SetTimer(window_, reinterpret_cast<UINT_PTR>(this), paceMs_, &PaceTimerProc) != 0;
  if (paceTimer_) return;
  std::lock_guard<std::mutex> hold(lock_);
  pacing_ = false;
  if (!wakePosted_ && !queue_.empty()) wakePosted_ = PostMessageA(window_, wake_, 0, 0) != 0;
}

void CALLBACK QueuedWindowTarget::PaceTimerProc(HWND window, UINT, UINT_PTR id, DWORD) {
  auto* self = reinterpret_cast<QueuedWindowTarget*>(id);
  std::lock_guard<std::mutex> hold(self->lock_);
  if (self->queue_.empty() || self->closed_) {
    // Nothing came meanwhile: the next report wakes the window itself.
    KillTimer(window, id);
    self->paceTimer_ = false;
    self->pacing_ = false;
    return;
  }
  if (!self->wakePosted_) self->wakePosted_ = PostMessageA(window, self->wake_, 0, 0) != 0;
}

void QueuedWindowTarget::Hold(bool held) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    held_ = held;
  }
  if (!held) room_.notify_all();
}

void QueuedWindowTarget::Close(const Handle& drop) {
  std::deque<Message> left;
  {
    std::lock_guard<std::mutex> hold(lock_);
    closed_ = true;
    left.swap(queue_);
  }
  room_.notify_all();
  for (const Message& m : left) drop(m.message, m.wParam, m.lParam);
}

}  // namespace ov
