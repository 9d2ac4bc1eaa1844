#include "platform/message_pump.h"

#include <chrono>

namespace ov {

MessagePump::MessagePump(MessageHandler* handler) : handler_(handler) {}

MessagePump::~MessagePump() = default;

SendStatus MessagePump::Send(uint32_t message, uintptr_t wParam, intptr_t lParam,
                             uint32_t timeoutMs, intptr_t* answer) {
  {
    std::lock_guard<std::mutex> q(queueLock_);
    if (quit_) return SendStatus::Failed;
  }
  std::unique_lock<std::recursive_timed_mutex> busy(handlerLock_, std::defer_lock);
  if (!busy.try_lock_for(std::chrono::milliseconds(timeoutMs))) {
    // The receiver stayed busy: hand the message to its thread for later.
    std::lock_guard<std::mutex> q(queueLock_);
    if (quit_) return SendStatus::Failed;
    queue_.push_back({message, wParam, lParam});
    queued_.notify_one();
    return SendStatus::TimedOut;
  }
  // What was queued before this send is handled first, so that the reports
  // of one thread are handled in the order they were sent.
  while (PopAndHandle()) {
  }
  const intptr_t result = handler_->HandleMessage(message, wParam, lParam);
  if (answer) *answer = result;
  return SendStatus::Delivered;
}

bool MessagePump::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  std::lock_guard<std::mutex> q(queueLock_);
  if (quit_) return false;
  queue_.push_back({message, wParam, lParam});
  queued_.notify_one();
  return true;
}

bool MessagePump::PopAndHandle() {
  // The handler's lock is taken before the message leaves the queue, so a
  // send can never overtake a message that was queued before it.
  std::lock_guard<std::recursive_timed_mutex> busy(handlerLock_);
  Message m;
  {
    std::lock_guard<std::mutex> q(queueLock_);
    if (queue_.empty()) return false;
    m = queue_.front();
    queue_.pop_front();
  }
  handler_->HandleMessage(m.message, m.wParam, m.lParam);
  return true;
}

int MessagePump::Run() {
  int handled = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> q(queueLock_);
      queued_.wait(q, [&] { return quit_ || !queue_.empty(); });
      if (quit_ && queue_.empty()) return handled;
    }
    while (PopAndHandle()) ++handled;
  }
}

int MessagePump::PumpFor(uint32_t waitMs) {
  {
    std::unique_lock<std::mutex> q(queueLock_);
    queued_.wait_for(q, std::chrono::milliseconds(waitMs), [&] { return quit_ || !queue_.empty(); });
  }
  int handled = 0;
  while (PopAndHandle()) ++handled;
  return handled;
}

void MessagePump::Quit() {
  std::lock_guard<std::mutex> q(queueLock_);
  quit_ = true;
  queued_.notify_all();
}

int MessagePump::Pending() {
  std::lock_guard<std::mutex> q(queueLock_);
  return static_cast<int>(queue_.size());
}

}  // namespace ov
