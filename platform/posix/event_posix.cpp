// Events for POSIX.  All events share one lock; a waiter on several events
// registers itself with each of them and is woken through its own condition
// variable, so a Set of an auto-reset event hands the wake-up to exactly one
// waiter and never to two.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/event.h"

namespace ov {

namespace {

std::mutex& EventsLock() {
  static std::mutex m;
  return m;
}

// One waiting thread.  Guarded by EventsLock().
struct Waiter {
  std::condition_variable wake;  // signalled when `released` is set
  Event::Impl* const* events = nullptr;
  int count = 0;
  int released = kWaitTimeout;   // index of the event that released the wait
};

}  // namespace

struct Event::Impl {
  bool manual = false;
  bool set = false;                 // guarded by EventsLock()
  std::vector<Waiter*> waiters;     // guarded by EventsLock(), oldest first
};

namespace {

int IndexIn(const Waiter* w, const Event::Impl* e) {
  for (int i = 0; i < w->count; ++i)
    if (w->events[i] == e) return i;
  return kWaitTimeout;
}

// Called under EventsLock() when `e` has been set.
void ReleaseWaiters(Event::Impl* e) {
  for (Waiter* w : e->waiters) {
    if (w->released != kWaitTimeout) continue;
    w->released = IndexIn(w, e);
    w->wake.notify_one();
    if (!e->manual) {
      // The wake-up is consumed by this one waiter.
      e->set = false;
      return;
    }
  }
}

int WaitImpl(Event::Impl* const* events, int count, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(EventsLock());
  for (int i = 0; i < count; ++i) {
    if (events[i]->set) {
      if (!events[i]->manual) events[i]->set = false;
      return i;
    }
  }
  if (timeoutMs == 0) return kWaitTimeout;

  Waiter self;
  self.events = events;
  self.count = count;
  for (int i = 0; i < count; ++i) events[i]->waiters.push_back(&self);

  auto released = [&] { return self.released != kWaitTimeout; };
  if (timeoutMs == kWaitInfinite) {
    self.wake.wait(lock, released);
  } else {
    self.wake.wait_for(lock, std::chrono::milliseconds(timeoutMs), released);
  }

  for (int i = 0; i < count; ++i) {
    auto& list = events[i]->waiters;
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (*it == &self) {
        list.erase(it);
        break;
      }
    }
  }
  // When a manual event released us but a lower-index event is also set, the
  // platform reports the lowest index.
  if (self.released != kWaitTimeout) {
    for (int i = 0; i < self.released; ++i) {
      if (events[i]->set && events[i]->manual) return i;
    }
  }
  return self.released;
}

}  // namespace

Event::Event(EventReset reset, bool initiallySet) : impl_(std::make_unique<Impl>()) {
  impl_->manual = reset == EventReset::Manual;
  impl_->set = initiallySet;
}

Event::~Event() = default;

void Event::Set() {
  std::lock_guard<std::mutex> lock(EventsLock());
  impl_->set = true;
  ReleaseWaiters(impl_.get());
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(EventsLock());
  impl_->set = false;
}

bool Event::IsSet() const {
  std::lock_guard<std::mutex> lock(EventsLock());
  return impl_->set;
}

bool Event::Wait(uint32_t timeoutMs) {
  Impl* self = impl_.get();
  return WaitImpl(&self, 1, timeoutMs) == 0;
}

int WaitForAny(Event* const* events, int count, uint32_t timeoutMs) {
  std::vector<Event::Impl*> impls(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) impls[static_cast<size_t>(i)] = events[i]->impl_.get();
  return WaitImpl(impls.data(), count, timeoutMs);
}

}  // namespace ov
