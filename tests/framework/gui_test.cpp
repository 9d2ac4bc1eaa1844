/*
 * Sets up the shared application, runs the message queue for tests that have no loop of their own,
 * and reads back window text and pixels. The fixture notes the number of registered window objects
 * before a test and compares it afterwards, once the queue is empty.
 */
#include "tests/framework/gui_test.h"

#include <cstdlib>

#include "framework/application.h"

namespace ov::testing {
bool DisplayAvailable() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

void EnsureApplication() {
  static bool done = false;
  if (done) return;
  // Set before registering, so a failure is reported once and not tried again.
  done = true;
  VApplication* app = VApplication::Instance();
  app->SetAppName("Ottervane test");
  ASSERT_TRUE(
      app->Register(GetModuleHandleA(nullptr), SW_SHOWNORMAL, 0, GetSysColorBrush(COLOR_BTNFACE), nullptr));
}

void PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    PumpMessages();
    if (done()) return true;
    // Unsigned subtraction stays right when the tick count wraps around.
    if (GetTickCount() - start > static_cast<DWORD>(timeoutMs)) return false;
    // Waits at most 5 ms, so a condition that changes without a message is still noticed.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

void GuiTest::SetUp() {
  if (!DisplayAvailable()) {
    // TearDown runs after a skipped SetUp too, and has no count to compare then.
    skipped_ = true;
    GTEST_SKIP() << "no DISPLAY: the window tests need an X display (scripts/test starts Xvfb)";
  }
  EnsureApplication();
  PumpMessages();
  registeredBefore_ = VWindowList::Instance().count();
}

void GuiTest::TearDown() {
  if (skipped_) return;
  PumpMessages();
  EXPECT_EQ(VWindowList::Instance().count(), registeredBefore_) << "a window object outlived its test";
}

bool TestHost::Open(int width, int height, DWORD style) {
  const RECT r{40, 40, 40 + width, 40 + height};
  if (!Create(nullptr, &r, style, nullptr, "test host", nullptr)) return false;
  UpdateWindow(hwnd_);
  return true;
}

COLORREF ClientPixel(HWND hwnd, int x, int y) {
  HDC dc = GetDC(hwnd);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(hwnd, dc);
  return c;
}

std::string WindowText(HWND hwnd) {
  char text[512] = {};
  GetWindowTextA(hwnd, text, sizeof(text));
  return text;
}

}  // namespace ov::testing
