/*
 * Checks when the splash window appears, what it shows and how it goes away. A table of command
 * lines is run through HasNoLogoSwitch without making a window. The other tests call Show, which
 * takes the same argument count and array, and which returns false and leaves no window or bitmap
 * when the switch is given or the resource is missing. The successful case compares style, place
 * and pixels with the loaded bitmap.
 */
#include "framework/splash_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/framework/gui_test.h"
#include "tests/framework/test_resources.h"

namespace ov::testing {
namespace {

TEST(SplashSwitch, NologoInAnyCaseWithOrWithoutOneLeadingCharacterAfterTheProgramName) {
  const struct {
    std::vector<const char*> args;
    bool suppressed;
  } cases[] = {
      {{"ottervane.exe", "nologo"}, true},
      {{"ottervane.exe", "/NoLogo"}, true},
      {{"ottervane.exe", "-NOLOGO"}, true},
      {{"ottervane.exe", "NOLOGO"}, true},
      {{"ottervane.exe", "task.cfg", "/nologo"}, true},  // any argument counts
      {{"ottervane.exe", "+nologo"}, true},              // any one leading character
      {{"ottervane.exe", "--nologo"}, false},
      {{"ottervane.exe", "NOLOGO2"}, false},
      {{"ottervane.exe", "nolog"}, false},
      {{"ottervane.exe", ""}, false},
      {{"NOLOGO"}, false},  // the program name is not an argument
      {{"ottervane.exe"}, false},
  };
  for (const auto& c : cases) {
    // Names the failing row by its last argument. back() needs a non-empty list, which holds
    // because each row has at least the program name.
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(HasNoLogoSwitch(static_cast<int>(c.args.size()), c.args.data()), c.suppressed);
  }
}

class SplashTest : public GuiTest {};

TEST_F(SplashTest, TheBitmapShowsCentredInAPopupOfItsOwnSize) {
  const char* args[] = {"ottervane.exe"};
  // On the heap, so that the test can end the object's life midway and then look at the window.
  auto splash = std::make_unique<VSplashWindow>();
  ASSERT_TRUE(splash->Show(IDB_SPLASH, nullptr, 0, 1, args));
  HWND hwnd = splash->hwnd();
  ASSERT_TRUE(IsWindowVisible(hwnd));
  // The system adds WS_CLIPSIBLINGS to popups by itself, so it is masked out.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & ~WS_CLIPSIBLINGS, WS_POPUP | WS_VISIBLE);
  EXPECT_EQ(GetParent(hwnd), nullptr);
  const int w = splash->bitmap()->info().bmWidth;
  const int h = splash->bitmap()->info().bmHeight;
  EXPECT_EQ(w, 247);
  EXPECT_EQ(h, 179);
  RECT r;
  GetWindowRect(hwnd, &r);
  // Each half is rounded down separately. On a screen 1024 wide this gives 512 - 123 = 389, where
  // (1024 - 247) / 2 would give 388.
  const int x = GetSystemMetrics(SM_CXSCREEN) / 2 - w / 2;
  const int y = GetSystemMetrics(SM_CYSCREEN) / 2 - h / 2;
  EXPECT_EQ(r, (RECT{x, y, x + w, y + h}));

  // What the window shows is the bitmap.
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, splash->bitmap()->handle());
  // The last point is the bottom right pixel of the 247 by 179 bitmap.
  for (POINT p : {POINT{5, 5}, POINT{30, 30}, POINT{70, 89}, POINT{150, 66}, POINT{246, 178}})
    EXPECT_EQ(ClientPixel(hwnd, p.x, p.y), GetPixel(memory, p.x, p.y)) << p.x << "," << p.y;
  // A bitmap cannot be deleted while it is selected into a DC, so it is taken out before its owner
  // goes.
  SelectObject(memory, old);
  DeleteDC(memory);

  // Deleting the object removes the window; so does destroying the window.
  {
    VSplashWindow second;
    ASSERT_TRUE(second.Show(IDB_SPLASH, nullptr, 0, 1, args));
    DestroyWindow(second.hwnd());
    EXPECT_EQ(second.bitmap(), nullptr);
  }
  splash.reset();
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(SplashTest, NoWindowWithTheSwitchOrWithoutTheBitmap) {
  const char* quiet[] = {"ottervane.exe", "/nologo"};
  const char* plain[] = {"ottervane.exe"};
  VSplashWindow suppressed;
  EXPECT_FALSE(suppressed.Show(IDB_SPLASH, nullptr, 0, 2, quiet));
  EXPECT_EQ(suppressed.hwnd(), nullptr);
  EXPECT_EQ(suppressed.bitmap(), nullptr);
  VSplashWindow missing;
  // The arguments hold no switch here, so only the missing bitmap can be the cause.
  EXPECT_FALSE(missing.Show(IDB_MISSING, nullptr, 0, 1, plain));
  EXPECT_EQ(missing.hwnd(), nullptr);
  EXPECT_EQ(missing.bitmap(), nullptr);
}

}  // namespace
}  // namespace ov::testing
