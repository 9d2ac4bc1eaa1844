/*
 * Runs a std::function on a Win32 thread and keeps the handle for waiting and for priority
 * changes. Start passes the body through a heap block that the new thread frees, and the thread's
 * state is read from the handle itself, not from a flag.
 */
#include <windows.h>

#include "platform/thread.h"

namespace ov {

namespace {
int Win32PriorityFor(int index) {
  switch (index) {
    case 0: return THREAD_PRIORITY_LOWEST;
    case 1: return THREAD_PRIORITY_BELOW_NORMAL;
    case 2: return THREAD_PRIORITY_NORMAL;
    case 3: return THREAD_PRIORITY_ABOVE_NORMAL;
    case 4: return THREAD_PRIORITY_HIGHEST;
    default: return THREAD_PRIORITY_TIME_CRITICAL;
  }
}

struct StartBlock {
  std::function<void()> body;
};

DWORD WINAPI ThreadEntry(LPVOID arg) {
  StartBlock* block = static_cast<StartBlock*>(arg);
  block->body();
  delete block;
  return 0;
}
}  // namespace

struct Thread::Impl {
  HANDLE handle = nullptr;
};

Thread::Thread() = default;

Thread::~Thread() { Detach(); }

void Thread::Detach() {
  // Closing the handle does not stop the thread, which runs on to its end unobserved.
  if (impl_ && impl_->handle) CloseHandle(impl_->handle);
  impl_.reset();
}

bool Thread::Start(std::function<void()> body, int priorityIndex) {
  if (Running()) return false;
  if (impl_ && impl_->handle) CloseHandle(impl_->handle);
  impl_ = std::make_shared<Impl>();
  auto* block = new StartBlock{std::move(body)};
  DWORD tid = 0;
  // Created suspended so that id_ and the priority are set before the body's first instruction
  // runs.
  HANDLE h = CreateThread(nullptr, 0, ThreadEntry, block, CREATE_SUSPENDED, &tid);
  if (!h) {
    // ThreadEntry will never run here, so the block is still Start's to free.
    delete block;
    impl_.reset();
    return false;
  }
  impl_->handle = h;
  id_ = tid;
  priority_.store(priorityIndex, std::memory_order_relaxed);
  SetThreadPriority(h, Win32PriorityFor(priorityIndex));
  ResumeThread(h);
  return true;
}

bool Thread::Join(uint32_t timeoutMs) {
  if (!impl_ || !impl_->handle) return true;
  // A thread waiting for its own end would never see it, so this returns false at once.
  if (GetCurrentThreadId() == id_) return false;
  return WaitForSingleObject(impl_->handle, timeoutMs == 0xFFFFFFFFu ? INFINITE : timeoutMs) == WAIT_OBJECT_0;
}

bool Thread::Running() const {
  if (!impl_ || !impl_->handle) return false;
  // A zero wait only asks: the handle is signalled once the thread has ended, so a time-out means
  // it still runs.
  return WaitForSingleObject(impl_->handle, 0) == WAIT_TIMEOUT;
}

bool Thread::SetPriority(int priorityIndex) {
  // Stored even with no thread to apply it to, in which case the result is false.
  priority_.store(priorityIndex, std::memory_order_relaxed);
  if (!impl_ || !impl_->handle) return false;
  return SetThreadPriority(impl_->handle, Win32PriorityFor(priorityIndex)) != 0;
}

uint32_t CurrentThreadId() { return GetCurrentThreadId(); }

void SleepMs(uint32_t ms) { Sleep(ms); }

}  // namespace ov
