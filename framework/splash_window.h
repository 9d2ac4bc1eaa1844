// VSplashWindow: the borderless picture in the middle of the screen while
// the program starts.  The command-line switch "NOLOGO" (also "/NOLOGO" or
// "-NOLOGO", in any case) suppresses it.
//
//   VSplashWindow splash;
//   splash.Show(1008, nullptr, 0);  // false with NOLOGO or without the bitmap
//   ...                             // deleting it removes the window
#pragma once

#include <windows.h>

#include <memory>

#include "framework/gdi.h"
#include "framework/window.h"

namespace ov {

// Whether an argument after the program name (argv[0]) is the switch.
bool HasNoLogoSwitch(int argc, const char* const* argv);

// A window the program does not own (the desktop); never destroyed by it.
class VForeignWindow : public VWindow {
 public:
  explicit VForeignWindow(HWND hwnd);
  ~VForeignWindow() override;
};

class VSplashWindow : public VWindow {
 public:
  VSplashWindow();
  ~VSplashWindow() override;

  // Copies the bitmap to the window; false.
  bool OnPaint(VDC& dc) override;
  // Lets the bitmap go with the window.
  void OnNcDestroy() override;

  // Shows the bitmap (instance null: the application's resource instance)
  // centred on the screen and, for seconds > 0, keeps the thread busy that
  // long.  False with the switch, without the bitmap or without a window.
  bool Show(int bitmapId, HINSTANCE instance, int seconds);
  // The same with the arguments given.
  bool Show(int bitmapId, HINSTANCE instance, int seconds, int argc, const char* const* argv);

  const VBitmap* bitmap() const { return bitmap_.get(); }

 private:
  std::unique_ptr<VBitmap> bitmap_;
};

}  // namespace ov
