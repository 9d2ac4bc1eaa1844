#include "platform/message_pump.h"

#include <chrono>

namespace ov {

void HandlerLock::lock() { try_lock_for(0xFFFFFFFFu); }

bool HandlerLock::try_lock_for(uint32_t ms) {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> g(m_);
  if (depth_ > 0 && owner_ == self) {
    ++depth_;
    return true;
  }
  auto free = [&] { return depth_ == 0; };
  if (ms == 0xFFFFFFFFu) {
    released_.wait(g, free);
  } else if (!released_.wait_for(g, std::chrono::milliseconds(ms), free)) {
    return false;
  }
  owner_ = self;
  depth_ = 1;
  return true;
}

void HandlerLock::unlock() {
  std::lock_guard<std::mutex> g(m_);
  if (--depth_ == 0) {
    owner_ = std::thread::id();
    released_.notify_one();
  }
}

MessagePump::MessagePump(MessageHandler* handler) : handler_(handler) {}

MessagePump::~MessagePump() = default;

SendStatus MessagePump::Send(uint32_t message, uintptr_t wParam, intptr_t lParam,
                             uint32_t timeoutMs, intptr_t* answer) {
  {
    std::lock_guard<std::mutex> q(queueLock_);
    if (quit_) return SendStatus::Failed;
  }
  if (!handlerLock_.try_lock_for(timeoutMs)) {
    // The receiver stayed busy: hand the message to its thread for later.
    std::lock_guard<std::mutex> q(queueLock_);
    if (quit_) return SendStatus::Failed;
    queue_.push_back({message, wParam, lParam});
    queued_.notify_one();
    return SendStatus::TimedOut;
  }
  std::lock_guard<HandlerLock> busy(handlerLock_, std::adopt_lock);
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
  std::lock_guard<HandlerLock> busy(handlerLock_);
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
    queued_.wait_for(q, std::chrono::milliseconds(waitMs), [&] { return quit_ || woken_ || !queue_.empty(); });
    woken_ = false;
  }
  int handled = 0;
  while (PopAndHandle()) ++handled;
  return handled;
}

void MessagePump::Wake() {
  std::lock_guard<std::mutex> q(queueLock_);
  woken_ = true;
  queued_.notify_all();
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
