// MessagePump: a portable receiver with the semantics of a window.
//
//   MessagePump pump(&handler);
//   std::thread t([&] { pump.Run(); });   // the receiver's thread
//   pump.Send(0x801, id, lp, 5000, &answer);
//   pump.Quit();
//
// One message is handled at a time.  A send to an idle receiver runs the
// handler at once on the sending thread while holding the receiver's lock,
// so a report costs no thread switch; a send that cannot get the lock within
// its time-out is queued and handled later by the receiver's thread, never
// dropped.  Posts are queued.  Code on the receiver's thread that touches
// the handler's state outside a message holds the lock with Lock().
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/message_target.h"

namespace ov {

// The lock held while a message is handled: recursive, so that a handler may
// send to its own receiver as a window may, and with a timed acquire.  Built
// on a mutex and a condition variable, which every sanitizer understands.
class HandlerLock {
 public:
  void lock();
  bool try_lock_for(uint32_t ms);
  void unlock();

 private:
  std::mutex m_;
  std::condition_variable released_;  // signalled when depth_ drops to 0
  std::thread::id owner_;             // guarded by m_
  int depth_ = 0;                     // guarded by m_
};

class MessagePump final : public MessageTarget {
 public:
  explicit MessagePump(MessageHandler* handler);
  ~MessagePump() override;

  SendStatus Send(uint32_t message, uintptr_t wParam, intptr_t lParam, uint32_t timeoutMs,
                  intptr_t* answer) override;
  bool Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

  // Handles queued messages until Quit; returns the number handled.
  int Run();
  // Handles what is queued now, waiting up to waitMs for the first message
  // or a Wake.  Returns the number handled.
  int PumpFor(uint32_t waitMs);
  // Ends the wait of PumpFor at once (or of the next one, when none waits):
  // for a handler that ran on a sending thread and changed what the
  // receiver's thread waits to see, such as the end of a run.
  void Wake();
  // Ends Run.  Messages sent or posted afterwards fail.
  void Quit();
  // Messages queued and not yet handled.
  int Pending();

  // Holds the handler's lock, as a message being handled does.
  std::unique_lock<HandlerLock> Lock() { return std::unique_lock<HandlerLock>(handlerLock_); }

 private:
  struct Message {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
  };
  bool PopAndHandle();

  MessageHandler* const handler_;
  HandlerLock handlerLock_;  // held while a message is handled
  std::mutex queueLock_;
  std::condition_variable queued_;  // signalled when a message is queued or Quit is called
  std::deque<Message> queue_;       // guarded by queueLock_
  bool quit_ = false;               // guarded by queueLock_
  bool woken_ = false;              // guarded by queueLock_
};

}  // namespace ov
