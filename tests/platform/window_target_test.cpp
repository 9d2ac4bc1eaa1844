// The Windows message seam: a real window receives the same sends and posts
// as the portable pump.
#ifdef _WIN32
#include "platform/win32/window_target.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/event.h"
#include "platform/thread.h"

namespace ov {
namespace {

std::atomic<int> g_handled{0};
std::atomic<int> g_lastLParam{0};

LRESULT CALLBACK TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  if (msg == WM_APP + 1) {
    ++g_handled;
    g_lastLParam = static_cast<int>(lParam);
    return lParam + 1;
  }
  if (msg == WM_APP + 2) {
    SleepMs(800);
    ++g_handled;
    g_lastLParam = static_cast<int>(lParam);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A message-only window with its own message loop on a thread.
class WindowThread {
 public:
  WindowThread() {
    thread_ = std::thread([this] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = TestProc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "OvWindowTargetTest";
      RegisterClassA(&wc);
      hwnd_ = CreateWindowA("OvWindowTargetTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
      ready_.Set();
      MSG m;
      while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
      DestroyWindow(hwnd_);
    });
    ready_.Wait(10000);
  }
  ~WindowThread() {
    PostMessageA(hwnd_, WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }

 private:
  std::thread thread_;
  HWND hwnd_ = nullptr;
  Event ready_{EventReset::Manual};
};

TEST(WindowTarget, SendsAnswerPostsArriveAndSlowSendsAreHandledLater) {
  WindowThread w;
  ASSERT_NE(w.hwnd(), nullptr);
  WindowTarget target(w.hwnd());
  g_handled = 0;

  intptr_t answer = 0;
  EXPECT_EQ(target.Send(WM_APP + 1, 0, 41, 5000, &answer), SendStatus::Delivered);
  EXPECT_EQ(answer, 42);

  EXPECT_TRUE(target.Post(WM_APP + 1, 0, 7));
  for (int i = 0; i < 200 && g_handled < 2; ++i) SleepMs(10);
  EXPECT_EQ(g_handled.load(), 2);
  EXPECT_EQ(g_lastLParam.load(), 7);

  // The handler takes 800 ms: the send times out but the window still
  // handles the message later.
  EXPECT_EQ(target.Send(WM_APP + 2, 0, 99, 100, &answer), SendStatus::TimedOut);
  for (int i = 0; i < 300 && g_handled < 3; ++i) SleepMs(10);
  EXPECT_EQ(g_handled.load(), 3);
  EXPECT_EQ(g_lastLParam.load(), 99);
}

TEST(WindowTarget, SendToAGoneWindowFails) {
  HWND gone;
  {
    WindowThread w;
    gone = w.hwnd();
  }
  WindowTarget target(gone);
  EXPECT_EQ(target.Send(WM_APP + 1, 0, 1, 100, nullptr), SendStatus::Failed);
  EXPECT_FALSE(target.Post(WM_APP + 1, 0, 1));
}

}  // namespace
}  // namespace ov
#endif
