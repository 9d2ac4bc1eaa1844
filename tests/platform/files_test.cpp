#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "tests/support/temp_folder.h"

namespace ov {
namespace {

using testing::ReadTextFile;
using testing::TempFolder;
using testing::WriteTextFile;

TEST(LocalFile, AnOpenFileIsNotSharedWithAnyOtherOpener) {
  TempFolder tmp;
  const std::string path = tmp.Sub("held.bin");
  LocalFile writer;
  ASSERT_TRUE(writer.OpenForWriting(path.c_str()));
  LocalFile other;
  EXPECT_FALSE(other.OpenForWriting(path.c_str()));
  EXPECT_FALSE(other.OpenForReading(path.c_str()));
  std::string text;
  EXPECT_FALSE(ReadWholeFile(path.c_str(), &text));
  writer.Close();
  EXPECT_TRUE(other.OpenForWriting(path.c_str()));
}

TEST(LocalFile, WritingKeepsContentAndSeeksAndTruncates) {
  TempFolder tmp;
  const std::string path = tmp.Sub("f.txt");
  ASSERT_TRUE(WriteTextFile(path, "0123456789"));
  {
    LocalFile f;
    ASSERT_TRUE(f.OpenForWriting(path.c_str()));
    uint64_t size = 0;
    ASSERT_TRUE(f.Size(&size));
    EXPECT_EQ(size, 10u);  // opened without losing the content
    ASSERT_TRUE(f.Seek(4));
    ASSERT_TRUE(f.Write("ab", 2));
    ASSERT_TRUE(f.TruncateHere());
  }
  EXPECT_EQ(ReadTextFile(path), "0123ab");
  std::string text;
  ASSERT_TRUE(ReadWholeFile(path.c_str(), &text));
  EXPECT_EQ(text, "0123ab");
}

TEST(LocalFile, TheSizeAndPositionFollowTheFilesOwnWritesSeeksAndTruncations) {
  TempFolder tmp;
  const std::string path = tmp.Sub("steps.bin");
  ASSERT_TRUE(WriteTextFile(path, "0123456789"));
  constexpr uint64_t kHere = ~uint64_t{0};  // no seek: where the last step left it
  const struct {
    uint64_t seek;
    const char* write;
    bool truncate;
    uint64_t size;  // the size after the step
  } steps[] = {
      {0, "ab", false, 10},     // ab23456789
      {8, "xyz", false, 11},    // ab234567xyz
      {13, "q", false, 14},     // ab234567xyz..q
      {5, "", true, 5},         // ab234
      {kHere, "cd", false, 7},  // ab234cd
      {1, "E", false, 7},       // aE234cd
      {kHere, "F", false, 7},   // aEF34cd
      {3, "G", false, 7},       // aEFG4cd (a seek to where it is)
      {7, "", true, 7},         // a truncation at the end
      {0, "", false, 7},
  };
  LocalFile f;
  ASSERT_TRUE(f.OpenForWriting(path.c_str()));
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    const auto& s = steps[i];
    if (s.seek != kHere) {
      ASSERT_TRUE(f.Seek(s.seek));
    }
    ASSERT_TRUE(f.Write(s.write, static_cast<uint32_t>(std::strlen(s.write))));
    if (s.truncate) {
      ASSERT_TRUE(f.TruncateHere());
    }
    uint64_t size = 0;
    ASSERT_TRUE(f.Size(&size));
    EXPECT_EQ(size, s.size);
  }
  f.Close();
  EXPECT_EQ(ReadTextFile(path), "aEFG4cd");
  ASSERT_TRUE(f.OpenForReading(path.c_str()));
  uint64_t size = 0;
  ASSERT_TRUE(f.Size(&size));
  EXPECT_EQ(size, 7u);
  char buf[4];
  uint32_t n = 0;
  ASSERT_TRUE(f.Read(buf, 3, &n));
  ASSERT_TRUE(f.Seek(0));  // back from where the read left it
  ASSERT_TRUE(f.Read(buf, 4, &n));
  EXPECT_EQ(std::string(buf, n), "aEFG");
}

TEST(LocalFile, AWriteChangesTheLastWriteTimeSeenAtOpen) {
  TempFolder tmp;
  const std::string path = tmp.Sub("w.txt");
  const FILETIME old = UnixSecondsToFileTime(1'000'000'000);
  LocalFile f;
  ASSERT_TRUE(f.OpenForWriting(path.c_str()));
  ASSERT_TRUE(f.SetLastWriteTime(old));
  f.Close();
  ASSERT_TRUE(f.OpenForWriting(path.c_str()));
  FILETIME seen;
  ASSERT_TRUE(f.LastWriteTime(&seen));
  EXPECT_EQ(FileTimeToU64(seen), FileTimeToU64(old));
  ASSERT_TRUE(f.Write("x", 1));
  ASSERT_TRUE(f.LastWriteTime(&seen));
  EXPECT_GT(FileTimeToU64(seen), FileTimeToU64(old) + kFileTimeDay);
}

TEST(LocalFile, LastWriteTimeCanBeSetAndReadBack) {
  TempFolder tmp;
  const std::string path = tmp.Sub("t.txt");
  LocalFile f;
  ASSERT_TRUE(f.OpenForWriting(path.c_str()));
  const FILETIME when = UnixSecondsToFileTime(1'000'000'000);  // 2001-09-09 01:46:40 UTC
  ASSERT_TRUE(f.SetLastWriteTime(when));
  f.Close();
  ASSERT_TRUE(f.OpenForReading(path.c_str()));
  FILETIME back;
  ASSERT_TRUE(f.LastWriteTime(&back));
  EXPECT_EQ(FileTimeToU64(back), FileTimeToU64(when));
}

TEST(LocalFile, MissingFilesAndFolders) {
  TempFolder tmp;
  const std::string missing = tmp.Sub("none/x.txt");
  LocalFile f;
  EXPECT_FALSE(f.OpenForReading(tmp.Sub("nothing.txt").c_str()));
  EXPECT_FALSE(f.OpenForWriting(missing.c_str()));  // its folder does not exist
  EXPECT_FALSE(f.IsOpen());
  EXPECT_FALSE(DeleteLocalFile(missing.c_str()));

  EXPECT_EQ(CreateFolder(tmp.Sub("none").c_str()), FolderResult::Created);
  EXPECT_EQ(CreateFolder(tmp.Sub("none").c_str()), FolderResult::AlreadyExists);
  EXPECT_EQ(CreateFolder(tmp.Sub("a/b").c_str()), FolderResult::Failed);
  EXPECT_FALSE(f.OpenForReading(tmp.Sub("none").c_str()));  // a folder is no file
  EXPECT_FALSE(f.OpenForWriting(tmp.Sub("none").c_str()));
  ASSERT_TRUE(f.OpenForWriting(missing.c_str()));
  f.Close();
  EXPECT_TRUE(LocalPathExists(missing.c_str()));
  EXPECT_TRUE(DeleteLocalFile(missing.c_str()));
  EXPECT_FALSE(LocalPathExists(missing.c_str()));
}

TEST(LocalFile, ANewFileHoldsThePiecesInOrder) {
  TempFolder tmp;
  const std::string path = tmp.Sub("new.htm");
  std::vector<std::string> many;  // more pieces than one system call takes
  for (int i = 0; i < 3000; ++i) many.push_back(i % 7 == 0 ? std::string() : std::to_string(i) + ",");
  const std::string large(200 * 1024, 'L');  // larger than any buffer on the way
  const struct {
    const char* name;
    std::vector<std::string> pieces;
  } cases[] = {
      {"nothing", {}},
      {"one piece", {"<a>x</a>"}},
      {"empty pieces between", {"", "a", "", "", std::string("b\0c", 3), ""}},
      {"many small pieces", many},
      {"small, large, small", {"<p>", large, "</p>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteTextFile(path, std::string(300 * 1024, 'o')));  // longer than any case
    std::vector<std::string_view> views(c.pieces.begin(), c.pieces.end());
    std::string whole;
    for (const std::string& piece : c.pieces) whole += piece;
    ASSERT_TRUE(WriteNewFile(path.c_str(), views.data(), views.size()));
    EXPECT_EQ(ReadTextFile(path), whole);
  }
  EXPECT_FALSE(WriteNewFile(tmp.Sub("none/new.htm").c_str(), nullptr, 0));  // no such folder
}

}  // namespace
}  // namespace ov
