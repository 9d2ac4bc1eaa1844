#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/thread.h"

namespace ov {

namespace {
std::atomic<uint32_t> g_nextId{1};
thread_local uint32_t t_currentId = 0;

// A nice value for a priority index.  Linux threads have their own nice
// value; lowering it needs no privilege, raising it may be refused.
int NiceFor(int index) {
  switch (index) {
    case 0: return 10;
    case 1: return 5;
    case 2: return 0;
    case 3: return -5;
    case 4: return -10;
    default: return -15;
  }
}
}  // namespace

struct Thread::Impl {
  std::thread thread;
  std::mutex lock;
  std::condition_variable ended;  // signalled when `done` becomes true
  bool done = false;              // guarded by lock
  std::atomic<pid_t> tid{0};
};

Thread::Thread() = default;

Thread::~Thread() { Detach(); }

void Thread::Detach() {
  // The running body holds its own reference to impl_, so the state lives
  // until the body ends.
  if (impl_ && impl_->thread.joinable()) impl_->thread.detach();
  impl_.reset();
}

bool Thread::Start(std::function<void()> body, int priorityIndex) {
  if (Running()) return false;
  if (impl_ && impl_->thread.joinable()) impl_->thread.join();
  impl_ = std::make_shared<Impl>();
  uint32_t id = g_nextId.fetch_add(1);
  if (id == 0) id = g_nextId.fetch_add(1);
  id_ = id;
  priority_.store(priorityIndex, std::memory_order_relaxed);
  std::shared_ptr<Impl> impl = impl_;
  try {
    impl->thread = std::thread([impl, id, priorityIndex, body = std::move(body)]() mutable {
      t_currentId = id;
      impl->tid.store(static_cast<pid_t>(syscall(SYS_gettid)));
      setpriority(PRIO_PROCESS, static_cast<id_t>(impl->tid.load()), NiceFor(priorityIndex));
      body();
      {
        std::lock_guard<std::mutex> g(impl->lock);
        impl->done = true;
        impl->ended.notify_all();
      }
      impl.reset();
    });
  } catch (...) {
    impl_.reset();
    id_ = 0;
    return false;
  }
  return true;
}

bool Thread::Join(uint32_t timeoutMs) {
  if (!impl_) return true;
  if (!impl_->thread.joinable()) return true;
  if (impl_->thread.get_id() == std::this_thread::get_id()) return false;
  {
    std::unique_lock<std::mutex> g(impl_->lock);
    auto done = [&] { return impl_->done; };
    if (timeoutMs == 0xFFFFFFFFu) {
      impl_->ended.wait(g, done);
    } else if (!impl_->ended.wait_for(g, std::chrono::milliseconds(timeoutMs), done)) {
      return false;
    }
  }
  impl_->thread.join();
  return true;
}

bool Thread::Running() const {
  if (!impl_ || !impl_->thread.joinable()) return false;
  std::lock_guard<std::mutex> g(impl_->lock);
  return !impl_->done;
}

bool Thread::SetPriority(int priorityIndex) {
  priority_.store(priorityIndex, std::memory_order_relaxed);
  if (!impl_) return false;
  const pid_t tid = impl_->tid.load();
  if (tid == 0) return true;
  // A refused raise leaves the thread where it was; the index is kept.
  setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceFor(priorityIndex));
  return true;
}

uint32_t CurrentThreadId() { return t_currentId; }

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace ov
