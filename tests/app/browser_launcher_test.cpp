#include "app/browser_launcher.h"

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"

namespace ov {
namespace {

#ifndef _WIN32
TEST(BrowserLauncher, WithoutADesktopNoBrowserIsReached) {
  testing::ScopedEnv noX("DISPLAY", nullptr);
  testing::ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
  BrowserLauncher launcher;
  EXPECT_EQ(launcher.Open("/tmp/mirror/index.htm"), BrowserLauncher::kNoBrowser);
  EXPECT_EQ(launcher.Open(""), BrowserLauncher::kNoBrowser);
}
#endif

}  // namespace
}  // namespace ov
