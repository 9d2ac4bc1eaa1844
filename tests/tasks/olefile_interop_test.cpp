// Files we write, as an independent reader (Debian's python3-olefile) sees
// them: the same storages, streams and bytes.
#ifndef _WIN32

#include <gtest/gtest.h>
#include <sodium.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/text_helpers.h"
#include "tasks/settings_file.h"
#include "tests/tasks/settings_fixture.h"

namespace ov {
namespace {

using testing::DiskImage;
using testing::ListCompoundFile;
using testing::ListedElement;
using testing::SettingsTest;

// Two readers each reduce one compound file to sorted text lines, a storage as its path and a
// stream as path, size and SHA-256, so a single vector comparison covers structure and content.
// The test first builds the file in one batch, then grows some logs over five flushed rounds, and
// closes it before either reader opens it. Hashing relies on sodium_init, which the test calls
// first.
std::string Sha256(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

// When popen fails, *status stays as the caller set it, so the caller must preset a nonzero value.
// Standard error is merged in, so a Python error message comes back as lines the test can print.
std::vector<std::string> ListWithOlefile(const std::string& path, int* status) {
  const std::string command = std::string(OV_PYTHON3) + " " + OV_TESTS_DIR "/olefile_list.py '" + path + "' 2>&1";
  std::vector<std::string> lines;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  std::string line;
  // c is an int so that a byte of 0xFF is not taken for EOF.
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  *status = ::pclose(pipe);
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> ListOurselves(const std::string& path) {
  DiskImage image;
  EXPECT_EQ(image.Load(path), CfLoadResult::kOk);
  std::vector<std::string> lines;
  for (const ListedElement& e : ListCompoundFile(image.cf)) {
    if (e.isStorage)
      lines.push_back("storage\t" + e.path);
    else
      lines.push_back("stream\t" + e.path + "\t" + std::to_string(e.bytes.size()) + "\t" + Sha256(e.bytes));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST_F(SettingsTest, OlefileReadsTheSettingsFileAsWeDo) {
  if (sodium_init() < 0) GTEST_SKIP() << "no libsodium";
  {
    auto file = Open();
    std::vector<std::string> names;
    SettingsFile::UpdateScope once(file.get());
    TaskSettings defaults = FreshDefaultSettings();
    EXPECT_TRUE(file->SaveTaskSettings(&defaults, kDefaultConfigName));
    for (int i = 0; i < 40; ++i) {
      TaskSettings t = testing::TaskFor(("http://host" + std::to_string(i) + ".example/").c_str());
      CopyField(t.password, "pw");
      EXPECT_TRUE(file->SaveTaskSettings(&t));
      EXPECT_TRUE(file->AddToHistory(t));
      // Logs on both sides of the mini-stream cutoff, one past the DIFAT.
      const int lines = i == 0 ? 190000 : i % 3 == 0 ? 200 : 20;
      // A line takes 41 bytes with its CR LF: 20 lines make 820 bytes, below the 4096-byte cutoff,
      // 200 make 8200, above it, and 190000 make 7,790,000.
      for (int k = 0; k < lines; ++k) file->AppendLogLine("Stored http://host/page.htm as page.htm", t.storageName);
      names.push_back(t.storageName);
    }
    // The literal is split because a hex escape takes every hex digit that follows: "\xe2che1"
    // would swallow the c.
    file->AppendLogLine("accent", "caf\xe9-t\xe2" "che1");
    EXPECT_TRUE(once.End());
    // Lines for the large logs afterwards are written in place.
    for (int round = 0; round < 5; ++round) {
      // Steps of 3 pick just the tasks with 200 lines or more; they gain 1 line in round 0 and 29
      // in round 4.
      for (int i = 0; i < 40; i += 3)
        for (int k = 0; k <= round * 7; ++k) file->AppendLogLine("Later line", names[static_cast<size_t>(i)].c_str());
      // The largest log passes its bound once and is written anew.
      if (round == 2)
        for (int k = 0; k < 12000; ++k) file->AppendLogLine("Later line", names[0].c_str());
      EXPECT_TRUE(file->Flush());
    }
    // In place while the spare allocation entries last, else replaced.
    EXPECT_GT(file->appendCount(), 0u);
  }
  int status = -1;
  const std::vector<std::string> theirs = ListWithOlefile(Path(), &status);
  ASSERT_EQ(status, 0) << (theirs.empty() ? "" : theirs.front());
  const std::vector<std::string> ours = ListOurselves(Path());
  // 40 tasks and 40 history entries with 37 streams each give 2960, so two equally empty lists
  // cannot pass.
  EXPECT_GT(ours.size(), 40u * 2 * 37);
  EXPECT_EQ(theirs, ours);
  EXPECT_NE(std::find(ours.begin(), ours.end(), "storage\tcaf\u00e9-t\u00e2che1"), ours.end());
}

}  // namespace
}  // namespace ov

#endif  // _WIN32
