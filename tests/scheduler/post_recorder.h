// A message target that keeps what is posted to it, for the scheduler's
// tests: each post with the receiver's clock reading when it came in.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/message_target.h"

namespace ov::testing {

class PostRecorder final : public MessageTarget {
 public:
  struct Posted {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    uint64_t localTime;  // the clock's local file time when it arrived
  };

  explicit PostRecorder(Clock& clock = SystemClock()) : clock_(clock) {}

  SendStatus Send(uint32_t, uintptr_t, intptr_t, uint32_t, intptr_t*) override { return SendStatus::Failed; }

  bool Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    const uint64_t now = FileTimeToU64(clock_.NowLocal());
    std::lock_guard<std::mutex> g(lock_);
    posts_.push_back({message, wParam, lParam, now});
    arrived_.notify_all();
    return true;
  }

  // What has come in since the last Take.
  std::vector<Posted> Take() {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<Posted> out;
    out.swap(posts_);
    return out;
  }

  // Waits up to timeoutMs until at least `count` posts are kept.
  bool WaitForCount(size_t count, uint32_t timeoutMs) {
    std::unique_lock<std::mutex> g(lock_);
    return arrived_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return posts_.size() >= count; });
  }

 private:
  Clock& clock_;
  std::mutex lock_;
  std::condition_variable arrived_;  // signalled on every post
  std::vector<Posted> posts_;        // guarded by lock_
};

}  // namespace ov::testing
