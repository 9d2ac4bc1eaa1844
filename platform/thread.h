// Threads with an identifier and a priority index.
//
// The priority index is the program's PriorityIndex: 0 "lowest" .. 4
// "highest", meaning the thread priorities -2 .. +2; kPriorityTimeCritical is
// the scheduler's.  Where the platform does not let a process raise a
// thread's priority, the thread runs at the nearest priority it allows and
// Priority() still answers what was asked for.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace ov {

constexpr int kPriorityTimeCritical = 15;

class Thread {
 public:
  Thread();
  // A thread that still runs is let go, not waited for (as at program exit).
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts `body` on a new thread.  False when no thread could be created.
  [[nodiscard]] bool Start(std::function<void()> body, int priorityIndex);
  // Waits for the thread's end.  True at once when no thread runs.
  bool Join(uint32_t timeoutMs = 0xFFFFFFFFu);
  bool Running() const;
  // Lets the thread run on by itself; this object no longer refers to it.
  void Detach();
  // Non-zero, unique among the threads of this process while it lives.
  uint32_t Id() const { return id_; }

  // Sets the priority of the running thread by index (see above).
  bool SetPriority(int priorityIndex);
  int Priority() const { return priority_.load(std::memory_order_relaxed); }

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
  uint32_t id_ = 0;
  std::atomic<int> priority_{2};
};

// The identifier of the calling thread, matching Thread::Id() of the thread
// that runs it (0 for a thread not started through Thread).
uint32_t CurrentThreadId();

void SleepMs(uint32_t ms);

}  // namespace ov
