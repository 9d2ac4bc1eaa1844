/*
 * Show does the whole start-up sequence: it checks the switch, loads the bitmap, creates a window
 * of that size, centres it and paints it. The bitmap belongs to the splash object and must stay
 * until the window has finished painting, so it is released when the window goes or when Show
 * fails.
 */
#include "framework/splash_window.h"

#include <cstdlib>

#include "common/text_helpers.h"
#include "framework/application.h"

namespace ov {

bool HasNoLogoSwitch(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!arg || !*arg) continue;
    // The second test skips whatever the first character is, so it is not limited to a slash or
    // dash. The check above for empty arguments keeps arg + 1 inside the string.
    if (EqualsNoCase(arg, "NOLOGO") || EqualsNoCase(arg + 1, "NOLOGO")) return true;
  }
  return false;
}

VForeignWindow::VForeignWindow(HWND hwnd) : VWindow(kKindChild) {
  hwnd_ = hwnd;
}

VForeignWindow::~VForeignWindow() {
  // Dropped before the VWindow destructor runs, so that destructor finds no handle to act on.
  hwnd_ = nullptr;
}

VSplashWindow::VSplashWindow() : VWindow(kKindSplash) {
  flags |= kWindowPaintsItself;
}

VSplashWindow::~VSplashWindow() {
  bitmap_.reset();
  // The window is destroyed in this body, while virtual calls still reach this class; the second
  // reset in OnNcDestroy then finds an empty pointer.
  if (IsWindowAlive()) DestroyWindow(hwnd_);
}

bool VSplashWindow::OnPaint(VDC& dc) {
  if (!bitmap_ || !*bitmap_) return false;
  VDC memory(CreateCompatibleDC(dc.dc()), true);
  if (!memory) return false;
  // Declared after the memory DC and so destroyed before it.
  VSelection picture(memory.dc(), bitmap_->handle());
  BitBlt(dc.dc(), 0, 0, bitmap_->info().bmWidth, bitmap_->info().bmHeight, memory.dc(), 0, 0, SRCCOPY);
  return false;
}

void VSplashWindow::OnNcDestroy() {
  bitmap_.reset();
}

bool VSplashWindow::Show(int bitmapId, HINSTANCE instance, int seconds) {
  return Show(bitmapId, instance, seconds, __argc, __argv);
}

bool VSplashWindow::Show(int bitmapId, HINSTANCE instance, int seconds, int argc, const char* const* argv) {
  // 1. The switch.
  if (HasNoLogoSwitch(argc, argv)) return false;
  // 2. The picture.
  bitmap_ = std::make_unique<VBitmap>();
  const bool loaded = bitmap_->Load(instance ? instance : AppResourceInstance(), bitmapId);
  // 3. A pop-up of its size, centred.
  if (loaded) {
    VForeignWindow desktop(GetDesktopWindow());
    const int w = bitmap_->info().bmWidth;
    const int h = bitmap_->info().bmHeight;
    const RECT rect{0, 0, w, h};
    if (Create(&desktop, &rect, WS_POPUP, nullptr, nullptr, nullptr)) {
      // On a screen 1920 wide, a picture 400 wide starts at 960 - 200 = 760.
      const int x = GetSystemMetrics(SM_CXSCREEN) / 2 - w / 2;
      const int y = GetSystemMetrics(SM_CYSCREEN) / 2 - h / 2;
      SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      ShowWindow(hwnd_, SW_SHOWNORMAL);
      // The picture has to be painted now, because no messages are dispatched during the wait
      // below.
      UpdateWindow(hwnd_);
      if (seconds > 0) {
        const DWORD startTick = GetTickCount();
        // The thread stays here, without a message loop, as long as asked.
        while (GetTickCount() - startTick < static_cast<DWORD>(seconds) * 1000u) Sleep(10);
      }
      return true;
    }
  }
  // 4. No picture or no window.
  bitmap_.reset();
  return false;
}

}  // namespace ov
