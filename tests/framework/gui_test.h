// What the framework tests share: the application set up once, a fixture
// that skips when there is no display and checks that a test leaves no
// window object behind, and helpers that run the message queue.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <ostream>
#include <string>

#include "framework/window.h"

// Rectangles compare and print in the tests (found through the global
// namespace, where RECT lives).
inline bool operator==(const RECT& a, const RECT& b) {
  return EqualRect(&a, &b) != 0;
}
inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace ov::testing {

// Under Wine a window needs an X display; the Windows run of scripts/test
// starts one.  Without DISPLAY the tests that draw are skipped.
bool DisplayAvailable();

// Registers the window class once; the module is also the resource module.
void EnsureApplication();

// Handles every message waiting, WM_QUIT included (a destroyed frame posts
// one that would end the next modal loop).
void PumpMessages();
// Pumps until `done` holds or `timeoutMs` pass; whether it held.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 3000);

// Skips without a display; fails a test that leaves window objects behind.
class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  int registeredBefore_ = 0;
  bool skipped_ = false;
};

// A visible top-level window of the library's class, used as the parent of
// what a test creates.
class TestHost : public VWindow {
 public:
  TestHost() : VWindow(kKindChild) {}
  bool Open(int width = 400, int height = 300, DWORD style = WS_POPUP | WS_VISIBLE);
};

// The pixel of a window's client area (from the window's own DC).
COLORREF ClientPixel(HWND hwnd, int x, int y);

std::string WindowText(HWND hwnd);

}  // namespace ov::testing
