// The report queue in front of a real window: sends of the queued kinds
// return at once while the window is busy, and the window handles them in
// the order they came, in batches, on its own thread.
#ifdef _WIN32
#include "platform/win32/queued_window_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/thread.h"

namespace ov {
namespace {

constexpr UINT kQueued = WM_APP + 10;
constexpr UINT kPlain = WM_APP + 11;
constexpr UINT kWake = WM_APP + 12;

bool IsQueued(uint32_t message) {
  return message == kQueued;
}

// A window on a thread of its own whose wake message delivers the queue;
// the first delivered message can be held until the test lets it go.
class QueueWindow {
 public:
  explicit QueueWindow(size_t capacity, uint32_t budgetMs = 20, uint32_t handleMs = 0, uint32_t paceMs = 10)
      : capacity_(capacity), budgetMs_(budgetMs), handleMs_(handleMs), paceMs_(paceMs) {
    thread_ = std::thread([this] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = Proc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "OvQueuedTargetTest";
      RegisterClassA(&wc);
      hwnd_ = CreateWindowA("OvQueuedTargetTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                            nullptr);
      SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      target_ = std::make_unique<QueuedWindowTarget>(hwnd_, kWake, IsQueued, capacity_, budgetMs_, paceMs_);
      ready_.Set();
      MSG m;
      while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
      DestroyWindow(hwnd_);
    });
    ready_.Wait(10000);
  }
  ~QueueWindow() {
    release_.Set();
    PostMessageA(hwnd_, WM_QUIT, 0, 0);
    thread_.join();
  }

  QueuedWindowTarget& target() { return *target_; }
  void HoldFirst() { holdFirst_ = true; }
  void Release() { release_.Set(); }
  // Waits until the window holds the first message.
  bool WaitHolding() { return holding_.Wait(10000); }
  // Waits until n messages were handled.
  bool WaitHandled(size_t n) {
    for (int i = 0; i < 1000; ++i) {
      {
        std::lock_guard<std::mutex> hold(lock_);
        if (handled_.size() >= n) return true;
      }
      SleepMs(10);
    }
    return false;
  }
  std::vector<intptr_t> handled() {
    std::lock_guard<std::mutex> hold(lock_);
    return handled_;
  }
  int wakes() const { return wakes_.load(); }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    auto* self = reinterpret_cast<QueueWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self && msg == kWake) {
      ++self->wakes_;
      self->target_->Deliver([self](uint32_t, uintptr_t, intptr_t l) {
        if (self->holdFirst_.exchange(false)) {
          self->holding_.Set();
          (void)self->release_.Wait(10000);
        }
        if (self->handleMs_) SleepMs(self->handleMs_);
        std::lock_guard<std::mutex> hold(self->lock_);
        self->handled_.push_back(l);
      });
      return 0;
    }
    if (self && msg == kPlain) {
      if (wParam == 2) {  // the window's own send of a queued kind
        intptr_t answer = 0;
        return self->target_->Send(kQueued, 0, 7, 1000, &answer) == SendStatus::Delivered ? answer : -1;
      }
      if (wParam == 3) {  // posted: noted among the delivered ones
        std::lock_guard<std::mutex> hold(self->lock_);
        self->handled_.push_back(-lParam);
        return 0;
      }
      return lParam + 1;
    }
    if (self && msg == kQueued) return 100 + lParam;  // only reached by a send of the window's own
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }

  const size_t capacity_;
  const uint32_t budgetMs_;
  const uint32_t handleMs_;
  const uint32_t paceMs_;
  std::thread thread_;
  HWND hwnd_ = nullptr;
  std::unique_ptr<QueuedWindowTarget> target_;
  Event ready_{EventReset::Manual};
  Event release_{EventReset::Manual};
  Event holding_{EventReset::Manual};
  std::atomic<bool> holdFirst_{false};
  std::atomic<int> wakes_{0};
  std::mutex lock_;
  std::vector<intptr_t> handled_;  // guarded by lock_
};

TEST(QueuedWindowTarget, SendsReturnWhileTheWindowIsBusyAndArriveInOrderInOneBatch) {
  QueueWindow w(512);
  w.HoldFirst();
  EXPECT_EQ(w.target().Send(kQueued, 0, 0, 5000, nullptr), SendStatus::TimedOut);
  ASSERT_TRUE(w.WaitHolding());
  // The window holds the first message; three threads queue theirs meanwhile.
  std::vector<std::thread> senders;
  for (int t = 1; t <= 3; ++t)
    senders.emplace_back([&w, t] {
      for (int i = 0; i < 40; ++i)
        EXPECT_EQ(w.target().Send(kQueued, 0, t * 1000 + i, 5000, nullptr), SendStatus::TimedOut);
    });
  for (auto& s : senders) s.join();  // none waited for the window
  EXPECT_TRUE(w.handled().empty());
  w.Release();
  ASSERT_TRUE(w.WaitHandled(121));
  const std::vector<intptr_t> got = w.handled();
  ASSERT_EQ(got.size(), 121u);
  EXPECT_EQ(got[0], 0);
  int next[4] = {0, 0, 0, 0};
  for (size_t i = 1; i < got.size(); ++i) {
    const int t = static_cast<int>(got[i] / 1000);
    ASSERT_TRUE(t >= 1 && t <= 3) << got[i];
    EXPECT_EQ(got[i] % 1000, next[t]++) << "thread " << t << " out of order";
  }
  // The held message's wake, and one for everything queued behind it.
  EXPECT_EQ(w.wakes(), 2);
}

TEST(QueuedWindowTarget, ALongBatchLetsPostedMessagesIn) {
  // Each message takes 30 ms against a budget of 10: after the first of a
  // batch the rest waits behind what was posted meanwhile.
  QueueWindow w(16, 10, 30);
  w.HoldFirst();
  EXPECT_EQ(w.target().Send(kQueued, 0, 1, 5000, nullptr), SendStatus::TimedOut);
  ASSERT_TRUE(w.WaitHolding());
  for (int i = 2; i <= 4; ++i) EXPECT_EQ(w.target().Send(kQueued, 0, i, 5000, nullptr), SendStatus::TimedOut);
  w.Release();
  ASSERT_TRUE(w.WaitHandled(2));
  EXPECT_TRUE(w.target().Post(kPlain, 3, 9));
  ASSERT_TRUE(w.WaitHandled(5));
  const std::vector<intptr_t> got = w.handled();
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0], 1);
  EXPECT_EQ(got[1], 2);
  EXPECT_EQ(got.back(), 4) << "the posted message came after the whole batch";
  EXPECT_EQ(std::count(got.begin(), got.end(), -9), 1);
}

// A thread that reports without pause wakes the window about once a pace,
// not once a report; once nothing comes the window is left alone, and the
// next report wakes it by itself.
TEST(QueuedWindowTarget, ReportsThatKeepComingWakeTheWindowOnceAPace) {
  QueueWindow w(512, 20, 0, 50);
  std::thread sender([&w] {
    for (int i = 0; i < 100; ++i) {
      EXPECT_EQ(w.target().Send(kQueued, 0, i, 5000, nullptr), SendStatus::TimedOut);
      SleepMs(2);
    }
  });
  sender.join();
  ASSERT_TRUE(w.WaitHandled(100));
  std::vector<intptr_t> inOrder(100);
  for (int i = 0; i < 100; ++i) inOrder[static_cast<size_t>(i)] = i;
  EXPECT_EQ(w.handled(), inOrder);
  EXPECT_LT(w.wakes(), 25) << "a wake for nearly every report";

  SleepMs(200);
  const int quiet = w.wakes();
  SleepMs(200);
  EXPECT_EQ(w.wakes(), quiet) << "woken with nothing to deliver";
  EXPECT_EQ(w.target().Send(kQueued, 0, 100, 5000, nullptr), SendStatus::TimedOut);
  ASSERT_TRUE(w.WaitHandled(101));
  SleepMs(200);
  EXPECT_EQ(w.wakes(), quiet + 1);
}

TEST(QueuedWindowTarget, AFullQueueHoldsTheSenderUntilTheWindowTakesIt) {
  QueueWindow w(4);
  w.HoldFirst();
  std::atomic<int> returned{0};
  std::thread sender([&] {
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(w.target().Send(kQueued, 0, i, 10000, nullptr), SendStatus::TimedOut);
      ++returned;
    }
  });
  // The first is taken and held; four more fill the queue; the sixth waits.
  ASSERT_TRUE(w.WaitHolding());
  for (int i = 0; i < 500 && returned.load() < 5; ++i) SleepMs(10);
  SleepMs(100);
  EXPECT_EQ(returned.load(), 5);
  w.Release();
  sender.join();
  ASSERT_TRUE(w.WaitHandled(6));
  EXPECT_EQ(w.handled(), (std::vector<intptr_t>{0, 1, 2, 3, 4, 5}));
}

TEST(QueuedWindowTarget, WhileHeldSendersWaitAndGoOnWhenLetGo) {
  QueueWindow w(16);
  w.target().Hold(true);
  std::atomic<bool> returned{false};
  std::thread sender([&] {
    EXPECT_EQ(w.target().Send(kQueued, 0, 5, 10000, nullptr), SendStatus::TimedOut);
    returned = true;
  });
  SleepMs(100);
  EXPECT_FALSE(returned.load());
  EXPECT_TRUE(w.handled().empty());
  w.target().Hold(false);
  sender.join();
  ASSERT_TRUE(w.WaitHandled(1));
  EXPECT_EQ(w.handled(), (std::vector<intptr_t>{5}));
}

TEST(QueuedWindowTarget, OtherMessagesAndTheWindowsOwnSendsAreHandledAtOnce) {
  QueueWindow w(16);
  intptr_t answer = 0;
  EXPECT_EQ(w.target().Send(kPlain, 0, 41, 5000, &answer), SendStatus::Delivered);
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(w.target().Send(kPlain, 2, 0, 5000, &answer), SendStatus::Delivered);
  EXPECT_EQ(answer, 107);
  EXPECT_EQ(w.wakes(), 0);
}

TEST(QueuedWindowTarget, ClosingDropsWhatIsQueuedAndLaterSendsFail) {
  QueueWindow w(16);
  w.HoldFirst();
  EXPECT_EQ(w.target().Send(kQueued, 0, 1, 5000, nullptr), SendStatus::TimedOut);
  ASSERT_TRUE(w.WaitHolding());
  EXPECT_EQ(w.target().Send(kQueued, 0, 2, 5000, nullptr), SendStatus::TimedOut);
  EXPECT_EQ(w.target().Send(kQueued, 0, 3, 5000, nullptr), SendStatus::TimedOut);
  // The window holds 1; 2 and 3 wait and go to the close's drop.
  std::vector<intptr_t> dropped;
  w.target().Close([&](uint32_t, uintptr_t, intptr_t l) { dropped.push_back(l); });
  EXPECT_EQ(dropped, (std::vector<intptr_t>{2, 3}));
  EXPECT_EQ(w.target().Send(kQueued, 0, 4, 5000, nullptr), SendStatus::Failed);
  w.Release();
  ASSERT_TRUE(w.WaitHandled(1));
  SleepMs(50);
  EXPECT_EQ(w.handled(), (std::vector<intptr_t>{1}));
}

TEST(QueuedWindowTarget, ASendToAGoneWindowFailsAndIsNotQueued) {
  HWND gone;
  {
    QueueWindow w(16);
    gone = w.target().window();
  }
  QueuedWindowTarget target(gone, kWake, IsQueued);
  EXPECT_EQ(target.Send(kQueued, 0, 1, 100, nullptr), SendStatus::Failed);
  std::vector<intptr_t> dropped;
  target.Close([&](uint32_t, uintptr_t, intptr_t l) { dropped.push_back(l); });
  EXPECT_TRUE(dropped.empty());
  EXPECT_EQ(target.Send(kPlain, 0, 1, 100, nullptr), SendStatus::Failed);
}

}  // namespace
}  // namespace ov
#endif
