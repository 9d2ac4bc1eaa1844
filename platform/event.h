// Events with the two reset behaviours the engine relies on, and a wait for
// the first of several.
//
//   Event work(EventReset::Auto), stop(EventReset::Manual);
//   Event* both[] = {&work, &stop};
//   int which = WaitForAny(both, 2, 25000);   // 0, 1 or kWaitTimeout
//
// An auto-reset event releases exactly one waiter per Set and is cleared by
// the wait it satisfies; a manual-reset event stays set until Reset and
// releases every waiter.
#pragma once

#include <cstdint>
#include <memory>

namespace ov {

enum class EventReset { Auto, Manual };

constexpr int kWaitTimeout = -1;
constexpr uint32_t kWaitInfinite = 0xFFFFFFFFu;

class Event {
 public:
  explicit Event(EventReset reset, bool initiallySet = false);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  // Waits up to timeoutMs (kWaitInfinite: forever); true when the event
  // released the wait.  A wait of 0 only tests (and, auto-reset, consumes).
  bool Wait(uint32_t timeoutMs);
  // Tests without waiting and without consuming an auto-reset event.
  bool IsSet() const;

  struct Impl;

 private:
  friend int WaitForAny(Event* const* events, int count, uint32_t timeoutMs);
  std::unique_ptr<Impl> impl_;
};

// Waits until one of the events is set, at most timeoutMs.  Returns the
// lowest index among the events set, or kWaitTimeout.  Consumes the
// auto-reset event that satisfied the wait, and only that one.
int WaitForAny(Event* const* events, int count, uint32_t timeoutMs);

}  // namespace ov
