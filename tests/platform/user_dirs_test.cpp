// The per-user folders (Linux rules).
#ifndef _WIN32

#include "platform/user_dirs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace ov {
namespace {

using testing::TempFolder;

class UserDirsTest : public ::testing::Test {
 protected:
  std::string Fallback() const { return tmp_.Sub("ottervane-" + std::to_string(::getuid())); }
  TempFolder tmp_;
  testing::ScopedEnv tmpdir_{"TMPDIR", tmp_.path().c_str()};
  testing::ScopedEnv runtime_{"XDG_RUNTIME_DIR", nullptr};
};

TEST_F(UserDirsTest, PrivateRuntimeFolderIsTaken) {
  TempFolder runtime;
  ASSERT_EQ(::chmod(runtime.path().c_str(), 0700), 0);
  testing::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
  std::string folder;
  ASSERT_TRUE(PrivateTempFolder(&folder));
  EXPECT_EQ(folder, runtime.path());
}

TEST_F(UserDirsTest, OpenRuntimeFolderGivesWayToAPrivateTemporaryOne) {
  TempFolder runtime;
  ASSERT_EQ(::chmod(runtime.path().c_str(), 0777), 0);
  testing::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().c_str());
  std::string folder;
  ASSERT_TRUE(PrivateTempFolder(&folder));
  EXPECT_EQ(folder, Fallback() + "/");
  struct stat st;
  ASSERT_EQ(::lstat(Fallback().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Ours but opened up later: closed again.
  ASSERT_EQ(::chmod(Fallback().c_str(), 0755), 0);
  ASSERT_TRUE(PrivateTempFolder(&folder));
  ASSERT_EQ(::lstat(Fallback().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(UserDirsTest, PlantedLinkIsRefused) {
  TempFolder elsewhere;
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), Fallback().c_str()), 0);
  std::string folder;
  EXPECT_FALSE(PrivateTempFolder(&folder));
}

TEST_F(UserDirsTest, ConfigFolderFollowsXdgThenHome) {
  std::string folder;
  {
    testing::ScopedEnv xdg("XDG_CONFIG_HOME", "/x/config");
    ASSERT_TRUE(UserConfigFolder(&folder));
    EXPECT_EQ(folder, "/x/config/");
  }
  testing::ScopedEnv xdg("XDG_CONFIG_HOME", "relative");  // ignored, as the rules say
  testing::ScopedEnv home("HOME", "/home/someone");
  ASSERT_TRUE(UserConfigFolder(&folder));
  EXPECT_EQ(folder, "/home/someone/.config/");
}

}  // namespace
}  // namespace ov

#endif  // _WIN32
