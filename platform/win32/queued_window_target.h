// A window's receiver for the reports of many threads.
//
// A cross-thread SendMessage costs two trips through the system and a switch
// to the window's thread for every report; with four download threads
// reporting each file, the window spends the run answering them.  Here a
// send of a queued kind is put on a queue of the target's own and the
// window is woken by one posted message for everything queued until it
// takes the batch; the window thread hands the batch to its handler in the
// order the sends came.
//
//   QueuedWindowTarget target(hwnd, kWakeMessage, IsReport);
//   // any thread:   target.Send(report, wParam, lParam, 5000, &answer);
//   // window proc:  if (msg == kWakeMessage) target.Deliver(handle);
//   // WM_DESTROY:   target.Close(drop);
//
// While reports keep coming the window is woken at most once every paceMs:
// after a delivery that handled something, senders queue without posting
// and a timer of the window's wakes it for what came meanwhile, until a
// tick finds nothing (the first report after that is woken for at once).
// Each wake costs the window a trip through the system to take it and one
// to wait again, and four download threads report a few thousand files a
// second.
//
// A queued send returns TimedOut at once: not handled yet, handled later,
// never dropped while the window lives (the answer of a queued message is
// not known to the sender).  A sender waits only while the queue is full,
// up to its time-out.  Other messages are sent to the window as they are.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/message_target.h"
#include "platform/win32/window_target.h"

namespace ov {

class QueuedWindowTarget final : public MessageTarget {
 public:
  using Handle = std::function<void(uint32_t message, uintptr_t wParam, intptr_t lParam)>;

  // wake: the message posted to the window when the queue has work;
  // queued: which messages go through the queue; capacity: how many may
  // wait before senders do; budgetMs: how long one delivery may take before
  // it lets the window's other messages in; paceMs: the least time between
  // two wakes while reports keep coming (0: a wake for every batch).
  QueuedWindowTarget(HWND window, UINT wake, bool (*queued)(uint32_t message), size_t capacity = 512,
                     uint32_t budgetMs = 20, uint32_t paceMs = 10);
  // On the window's thread (or after the window is gone).
  ~QueuedWindowTarget() override;

  SendStatus Send(uint32_t message, uintptr_t wParam, intptr_t lParam, uint32_t timeoutMs,
                  intptr_t* answer) override;
  bool Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

  // On the window's thread, for the wake message: hands the messages
  // queued so far to handle, oldest first, for up to the budget; what is
  // left is woken for again.  Returns how many were handed.
  size_t Deliver(const Handle& handle);
  // As the window goes (on its thread, or any): later sends fail, and what
  // is still queued goes to drop on the caller's thread (so the owner can
  // free what the messages carry).
  void Close(const Handle& drop);

  // While held, senders wait as on a full queue (the window needs the
  // processor for a while, as for a repaint); Hold(false) lets them go on.
  void Hold(bool held);

  HWND window() const { return window_; }

 private:
  struct Message {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
  };

  const HWND window_;
  const DWORD windowThread_;  // the window's thread, which never queues
  WindowTarget plain_;        // the messages that do not queue
  const UINT wake_;
  bool (*const queued_)(uint32_t);
  const size_t capacity_;
  const uint32_t budgetMs_;
  const uint32_t paceMs_;
  std::mutex lock_;
  std::condition_variable room_;  // signalled when the window takes a batch or closes
  std::deque<Message> queue_;     // guarded by lock_
  bool wakePosted_ = false;       // guarded by lock_: a wake is on its way to the window
  bool closed_ = false;           // guarded by lock_
  bool held_ = false;             // guarded by lock_
  bool pacing_ = false;           // guarded by lock_: the pace timer wakes the window, senders do not
  bool paceTimer_ = false;        // the window's thread alone: the pace timer is set

  // Starts the pace timer, unless it ticks, after a delivery that handled
  // something (window's thread).
  void Pace();
  static void CALLBACK PaceTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
};

}  // namespace ov
