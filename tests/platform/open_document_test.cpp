// Showing a file on Linux: xdg-open in a desktop session, else nothing.
#ifndef _WIN32

#include "platform/open_document.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace ov {
namespace {

using testing::TempFolder;

TEST(OpenDocument, WithoutADesktopSessionNothingStarts) {
  testing::ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  {
    testing::ScopedEnv display("DISPLAY", nullptr);
    EXPECT_EQ(OpenDocument("/tmp/x.txt"), OpenDocumentResult::kNoViewer);
  }
  // A session without xdg-open: the same.
  TempFolder empty;
  testing::ScopedEnv display("DISPLAY", ":99");
  testing::ScopedEnv path("PATH", empty.path().c_str());
  EXPECT_EQ(OpenDocument("/tmp/x.txt"), OpenDocumentResult::kNoViewer);
}

TEST(OpenDocument, InADesktopSessionXdgOpenGetsThePath) {
  TempFolder bin;
  const std::string marker = bin.Sub("opened");
  const std::string script = "#!/bin/sh\nprintf '%s' \"$1\" > '" + marker + ".tmp' && mv '" + marker + ".tmp' '" +
                             marker + "'\n";
  ASSERT_TRUE(testing::WriteTextFile(bin.Sub("xdg-open"), script));
  ASSERT_EQ(::chmod(bin.Sub("xdg-open").c_str(), 0755), 0);
  testing::ScopedEnv display("DISPLAY", nullptr);
  testing::ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-0");
  testing::ScopedEnv path("PATH", (bin.path() + ":/usr/bin:/bin").c_str());
  const std::string document = "/tmp/a file with spaces & 'quotes'.txt";
  EXPECT_EQ(OpenDocument(document.c_str()), OpenDocumentResult::kOpened);
  // The viewer runs on its own; wait for it briefly.
  std::string seen;
  for (int i = 0; i < 500 && !testing::ReadWholeFile(marker, &seen); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(seen, document);
}

}  // namespace
}  // namespace ov

#endif  // _WIN32
