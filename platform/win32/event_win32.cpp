#include <windows.h>

#include <vector>

#include "platform/event.h"

namespace ov {

struct Event::Impl {
  HANDLE handle = nullptr;
};

Event::Event(EventReset reset, bool initiallySet) : impl_(std::make_unique<Impl>()) {
  impl_->handle = CreateEventA(nullptr, reset == EventReset::Manual ? TRUE : FALSE,
                               initiallySet ? TRUE : FALSE, nullptr);
}

Event::~Event() {
  if (impl_->handle) CloseHandle(impl_->handle);
}

void Event::Set() { SetEvent(impl_->handle); }
void Event::Reset() { ResetEvent(impl_->handle); }

bool Event::IsSet() const {
  // A manual event can be tested by a zero wait; an auto-reset one would be
  // consumed, so it is set again when the test found it set.
  if (WaitForSingleObject(impl_->handle, 0) != WAIT_OBJECT_0) return false;
  SetEvent(impl_->handle);
  return true;
}

bool Event::Wait(uint32_t timeoutMs) {
  return WaitForSingleObject(impl_->handle, timeoutMs == kWaitInfinite ? INFINITE : timeoutMs) == WAIT_OBJECT_0;
}

int WaitForAny(Event* const* events, int count, uint32_t timeoutMs) {
  std::vector<HANDLE> handles(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) handles[static_cast<size_t>(i)] = events[i]->impl_->handle;
  const DWORD r = WaitForMultipleObjects(static_cast<DWORD>(count), handles.data(), FALSE,
                                         timeoutMs == kWaitInfinite ? INFINITE : timeoutMs);
  if (r >= WAIT_OBJECT_0 && r < WAIT_OBJECT_0 + static_cast<DWORD>(count)) return static_cast<int>(r - WAIT_OBJECT_0);
  return kWaitTimeout;
}

}  // namespace ov
