#include "platform/files.h"

#include <gtest/gtest.h>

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
  ASSERT_TRUE(f.OpenForWriting(missing.c_str()));
  f.Close();
  EXPECT_TRUE(LocalPathExists(missing.c_str()));
  EXPECT_TRUE(DeleteLocalFile(missing.c_str()));
  EXPECT_FALSE(LocalPathExists(missing.c_str()));
}

}  // namespace
}  // namespace ov
