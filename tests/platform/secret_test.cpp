#include "platform/secret.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ov {
namespace {

class SecretTest : public ::testing::Test {
 protected:
#ifndef _WIN32
  testing::TempFolder config_;
  testing::ScopedEnv env_{"XDG_CONFIG_HOME", config_.path().c_str()};
#endif
};

TEST_F(SecretTest, ProtectedDataOpensAgainAndShowsNothing) {
  for (const std::string& plain : {std::string("Correct-Horse-Battery-Staple"), std::string()}) {
    std::string blob;
    ASSERT_TRUE(ProtectSecret(plain.data(), plain.size(), &blob));
    EXPECT_GT(blob.size(), plain.size());
    if (!plain.empty()) {
      EXPECT_EQ(blob.find(plain), std::string::npos);
    }
    std::string back = "junk";
    ASSERT_TRUE(UnprotectSecret(blob.data(), blob.size(), &back));
    EXPECT_EQ(back, plain);
#ifndef _WIN32
    // Every change of a byte is noticed.  (The platform's service on
    // Windows leaves some header fields of its blob unchecked under Wine.)
    for (size_t i = 0; i < blob.size(); i += 7) {
      std::string tampered = blob;
      tampered[i] = static_cast<char>(tampered[i] ^ 0x20);
      EXPECT_FALSE(UnprotectSecret(tampered.data(), tampered.size(), &back)) << i;
    }
#endif
  }
  const std::string garbage(200, 'g');
  std::string out;
  EXPECT_FALSE(UnprotectSecret(garbage.data(), garbage.size(), &out));
  std::string back;
  EXPECT_FALSE(UnprotectSecret("short", 5, &back));
}

#ifndef _WIN32
TEST_F(SecretTest, KeyIsMadeOnceForThisUserOnly) {
  std::string blob;
  ASSERT_TRUE(ProtectSecret("pw", 2, &blob));
  const std::string key = config_.Sub("ottervane/secret.key");
  struct stat st;
  ASSERT_EQ(::stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  ASSERT_EQ(::stat(config_.Sub("ottervane").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::string before;
  ASSERT_TRUE(testing::ReadWholeFile(key, &before));
  std::string second;
  ASSERT_TRUE(ProtectSecret("pw", 2, &second));
  std::string after;
  ASSERT_TRUE(testing::ReadWholeFile(key, &after));
  EXPECT_EQ(after, before);
  EXPECT_NE(second, blob);  // a new nonce every time

  // Another user's key does not open it, and opening makes no key.
  testing::TempFolder other;
  testing::ScopedEnv env("XDG_CONFIG_HOME", other.path().c_str());
  std::string back;
  EXPECT_FALSE(UnprotectSecret(blob.data(), blob.size(), &back));
  EXPECT_NE(::access(other.Sub("ottervane/secret.key").c_str(), F_OK), 0);
  ASSERT_TRUE(ProtectSecret("x", 1, &back));
  EXPECT_FALSE(UnprotectSecret(blob.data(), blob.size(), &back));
}

TEST_F(SecretTest, KeyBehindALinkIsRefused) {
  testing::TempFolder elsewhere;
  ASSERT_TRUE(testing::WriteTextFile(elsewhere.Sub("planted"), std::string(32, 'k')));
  ASSERT_EQ(::mkdir(config_.Sub("ottervane").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(elsewhere.Sub("planted").c_str(), config_.Sub("ottervane/secret.key").c_str()), 0);
  std::string blob;
  EXPECT_FALSE(ProtectSecret("pw", 2, &blob));
}
#endif

}  // namespace
}  // namespace ov
