#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/file_lock.h"
#include "platform/random_access_file.h"
#include "tests/support/temp_folder.h"

namespace ov {
namespace {

using testing::ReadWholeFile;
using testing::TempFolder;
using testing::WriteTextFile;

std::string Contents(const std::string& path) {
  std::string s;
  return ReadWholeFile(path, &s) ? s : "<missing>";
}

std::vector<std::pair<AtomicFileStage, uint64_t>>& Stages() {
  static std::vector<std::pair<AtomicFileStage, uint64_t>> stages;
  return stages;
}
void Record(AtomicFileStage stage, uint64_t written) { Stages().emplace_back(stage, written); }

TEST(AtomicFile, ReplacesTheTargetOnlyWhenCommitted) {
  TempFolder folder;
  const std::string target = folder.Sub("data");
  ASSERT_TRUE(WriteTextFile(target, "old"));
  ASSERT_TRUE(WriteTextFile(target + ".new", "leftover of a crash"));
  {
    AtomicFileWriter w;
    ASSERT_TRUE(w.Begin(target));
    ASSERT_TRUE(w.Write("half", 4));
    EXPECT_EQ(Contents(target), "old");
  }  // given up without Commit
  EXPECT_EQ(Contents(target), "old");
  EXPECT_FALSE(FileExistsAt(target + ".new"));

  Stages().clear();
  SetAtomicFileHookForTesting(&Record);
  AtomicFileWriter w;
  ASSERT_TRUE(w.Begin(target));
  ASSERT_TRUE(w.Write("new ", 4));
  ASSERT_TRUE(w.Write("content", 7));
  ASSERT_TRUE(w.Finish());
  EXPECT_EQ(Contents(target), "old");
  // The finished file can be read while it takes the target's place.
  RandomAccessFile reader;
  ASSERT_TRUE(reader.Open(w.tempPath()));
  ASSERT_TRUE(w.Commit());
  SetAtomicFileHookForTesting(nullptr);
  EXPECT_EQ(Contents(target), "new content");
  EXPECT_FALSE(FileExistsAt(target + ".new"));
  char buffer[7];
  ASSERT_TRUE(reader.ReadAt(4, buffer, 7));
  EXPECT_EQ(std::string(buffer, 7), "content");
  EXPECT_FALSE(reader.ReadAt(8, buffer, 7));  // past the end
  EXPECT_EQ(reader.Size(), 11u);

  const std::vector<std::pair<AtomicFileStage, uint64_t>> expected = {
      {AtomicFileStage::kWriting, 4},
      {AtomicFileStage::kWriting, 11},
      {AtomicFileStage::kBeforeRename, 11},
      {AtomicFileStage::kAfterRename, 11}};
  EXPECT_EQ(Stages(), expected);
}

#ifdef _WIN32
// Another program that holds the target open (a virus scanner, an indexer)
// makes the rename fail for as long as it does: a moment is waited out, a
// hold that lasts is a failure that leaves the old content.
TEST(AtomicFile, ReplaceWaitsOutAMomentaryHoldOnTheTarget) {
  struct Case {
    DWORD holdMs;
    bool replaced;
  };
  for (const Case& c : {Case{300, true}, Case{2000, false}}) {
    SCOPED_TRACE(c.holdMs);
    TempFolder folder;
    const std::string target = folder.Sub("data");
    ASSERT_TRUE(WriteTextFile(target, "old"));
    HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread release([&] {
      Sleep(c.holdMs);
      CloseHandle(held);
    });
    AtomicFileWriter w;
    const bool committed = w.Begin(target) && w.Write("new", 3) && w.Finish() && w.Commit();
    release.join();
    EXPECT_EQ(committed, c.replaced);
    EXPECT_EQ(Contents(target), c.replaced ? "new" : "old");
  }
}
#endif

TEST(AtomicFile, PlainFileOperations) {
  TempFolder folder;
  const std::string a = folder.Sub("a"), b = folder.Sub("b");
  ASSERT_TRUE(WriteTextFile(a, "A"));
  ASSERT_TRUE(WriteTextFile(b, "B"));
  EXPECT_FALSE(RenameFileNoReplace(a, b));
  EXPECT_EQ(Contents(b), "B");
  ASSERT_TRUE(DeleteFileAt(b));
  EXPECT_TRUE(DeleteFileAt(b));  // already gone
  ASSERT_TRUE(RenameFileNoReplace(a, b));
  EXPECT_FALSE(FileExistsAt(a));
  EXPECT_EQ(Contents(b), "A");
}

TEST(FileLock, SecondHolderIsRefusedEvenAcrossReplaces) {
  TempFolder folder;
  const std::string guarded = folder.Sub("data");
  FileLock first, second;
  ASSERT_EQ(first.TryLock(guarded + ".lock"), FileLockResult::kAcquired);
  EXPECT_EQ(second.TryLock(guarded + ".lock"), FileLockResult::kHeldElsewhere);
  // Replacing the guarded file does not touch the lock.
  AtomicFileWriter w;
  ASSERT_TRUE(w.Begin(guarded) && w.Write("x", 1) && w.Finish() && w.Commit());
  EXPECT_EQ(second.TryLock(guarded + ".lock"), FileLockResult::kHeldElsewhere);
  first.Unlock();
  EXPECT_EQ(second.TryLock(guarded + ".lock"), FileLockResult::kAcquired);
  EXPECT_TRUE(second.IsLocked());

  FileLock nowhere;
  EXPECT_EQ(nowhere.TryLock(folder.Sub("missing/data.lock")), FileLockResult::kFailed);
}

}  // namespace
}  // namespace ov
