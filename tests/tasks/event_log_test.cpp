// The event log: "LogRecords" lines and their export.
#include <gtest/gtest.h>

#include <string>

#include "platform/atomic_file.h"
#include "tasks/settings_file.h"
#include "tests/tasks/settings_fixture.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace ov {
namespace {

using testing::ReadWholeFile;
using testing::SettingsTest;
using testing::WriteWholeFile;

TEST_F(SettingsTest, FirstEventCreatesTheStorageAndItsLog) {
  auto file = Open();
  file->AppendLogLine("Connected", "never.saved7");
  file->AppendLogLine("", "never.saved7");  // an empty text is still a line
  file->AppendLogLine(nullptr, "never.saved7");
  file->AppendLogLine("no task", nullptr);
  file->AppendLogLine("no task", "");
  file.reset();
  EXPECT_EQ(StreamOnDisk({u"never.saved7", u"LogRecords"}), "Connected\r\n\r\n");
  EXPECT_EQ(OnDisk().size(), 2u);
  // Lines add up across runs.
  Open()->AppendLogLine("Next run", "never.saved7");
  EXPECT_EQ(StreamOnDisk({u"never.saved7", u"LogRecords"}), "Connected\r\n\r\nNext run\r\n");
}

TEST_F(SettingsTest, ExportWritesTheLogExactlyInBlocks) {
  struct Case {
    size_t lines;  // of 62 characters plus "\r\n"
  };
  // 256 lines are 16384 bytes: one full block, then the empty read.
  for (const Case& c : {Case{1}, Case{256}, Case{513}}) {
    auto file = Open();
    EXPECT_TRUE(file->ClearLog("t1"));
    std::string expected;
    for (size_t i = 0; i < c.lines; ++i) {
      std::string line(62, static_cast<char>('a' + i % 26));
      file->AppendLogLine(line.c_str(), "t1");
      expected += line + "\r\n";
    }
    opened().clear();
    std::string path;
    EXPECT_EQ(file->ShowLog("t1", &path), ShowLogResult::kShown);
    EXPECT_EQ(path, folder_.File(kExportedLogName));
    ASSERT_EQ(opened(), std::vector<std::string>{path});
    std::string exported;
    ASSERT_TRUE(ReadWholeFile(path, &exported));
    EXPECT_EQ(exported.size(), c.lines * 64);
    EXPECT_EQ(exported, expected);
    // Shown means on the disk too.
    EXPECT_EQ(StreamOnDisk({u"t1", u"LogRecords"}), expected);
  }
}

TEST_F(SettingsTest, NoLogExportsNothingAndKeepsAnEarlierExport) {
  auto file = Open();
  const std::string path = folder_.File(kExportedLogName);
  ASSERT_TRUE(WriteWholeFile(path, "earlier export"));
  TaskSettings t = testing::TaskFor("http://a/");
  EXPECT_TRUE(file->SaveTaskSettings(&t, "a1"));
  EXPECT_EQ(file->ShowLog("a1"), ShowLogResult::kNoLog);      // a task that never logged
  EXPECT_EQ(file->ShowLog("absent"), ShowLogResult::kNoLog);  // no storage at all
  file->AppendLogLine("event", "a1");
  EXPECT_TRUE(file->ClearLog("a1"));
  EXPECT_EQ(file->ShowLog("a1"), ShowLogResult::kNoLog);  // cleared
  EXPECT_TRUE(opened().empty());
  std::string kept;
  ASSERT_TRUE(ReadWholeFile(path, &kept));
  EXPECT_EQ(kept, "earlier export");
  // The next event starts a new log.
  file->AppendLogLine("again", "a1");
  ASSERT_EQ(file->ShowLog("a1"), ShowLogResult::kShown);
  ASSERT_TRUE(ReadWholeFile(path, &kept));
  EXPECT_EQ(kept, "again\r\n");
  // Clearing a task without a log or without a storage changes nothing.
  const uint64_t before = file->replaceCount();
  EXPECT_TRUE(file->ClearLog("absent"));
  EXPECT_EQ(file->replaceCount(), before);
}

TEST_F(SettingsTest, ExportWithoutViewerSaysWhereTheFileIs) {
  viewerResult() = OpenDocumentResult::kNoViewer;
  auto file = Open();
  file->AppendLogLine("event", "a1");
  std::string path;
  EXPECT_EQ(file->ShowLog("a1", &path), ShowLogResult::kExported);
  EXPECT_EQ(path, folder_.File(kExportedLogName));
  viewerResult() = OpenDocumentResult::kFailed;
  EXPECT_EQ(file->ShowLog("a1", &path), ShowLogResult::kFailed);
  // The export stays until the file is closed.
  EXPECT_TRUE(FileExistsAt(path));
  file.reset();
  EXPECT_FALSE(FileExistsAt(path));
}

#ifndef _WIN32
TEST_F(SettingsTest, ExportNeverWritesThroughALink) {
  testing::ScratchFolder elsewhere;
  const std::string target = elsewhere.File("victim");
  ASSERT_TRUE(WriteWholeFile(target, "precious"));
  ASSERT_EQ(::symlink(target.c_str(), folder_.File(kExportedLogName).c_str()), 0);
  auto file = Open();
  file->AppendLogLine("event", "a1");
  EXPECT_EQ(file->ShowLog("a1"), ShowLogResult::kFailed);
  EXPECT_TRUE(opened().empty());
  std::string kept;
  ASSERT_TRUE(ReadWholeFile(target, &kept));
  EXPECT_EQ(kept, "precious");
}
#endif

}  // namespace
}  // namespace ov
