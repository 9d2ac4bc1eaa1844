// The event log: "LogRecords" lines and their export.
#include <gtest/gtest.h>

#include <string>

#include "platform/atomic_file.h"
#include "tasks/element_name.h"
#include "tasks/settings_file.h"
#include "tests/tasks/settings_fixture.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace ov {
namespace {

using testing::ReadWholeFile;
using testing::SettingsTest;
using testing::WriteTextFile;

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

// A log keeps at most its task's bound: the oldest whole lines go first,
// down to seven eighths of it, and what is left is the newest lines in
// their order.
TEST_F(SettingsTest, LogKeepsItsBoundByDroppingTheOldestWholeLines) {
  struct Case {
    const char* what;
    int32_t limit;  // saved with the task; -1: the task was never saved
    size_t lines, lineLength;
    size_t keptAtMost;
  };
  const Case cases[] = {
      {"a bound of 1000", 1000, 200, 20, 1000},
      {"the default bound of a task never saved", -1, 40000, 40, kDefaultLogLimitBytes},
      {"no bound", 0, 2000, 20, 2000 * 22},
      {"a line longer than the bound stays alone", 50, 3, 80, 82},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto file = Open();
    const std::string name = "bounded" + std::to_string(c.limit + 1);
    if (c.limit >= 0) {
      TaskSettings t = testing::TaskFor("http://a/");
      t.logLimitBytes = c.limit;
      ASSERT_TRUE(file->SaveTaskSettings(&t, name.c_str()));
    }
    std::string all;
    for (size_t i = 0; i < c.lines; ++i) {
      std::string line = std::to_string(i) + ":";
      line.resize(c.lineLength, static_cast<char>('a' + i % 26));
      file->AppendLogLine(line.c_str(), name.c_str());
      all += line + "\r\n";
    }
    ASSERT_TRUE(file->Flush());
    const std::string log = StreamOnDisk({ElementNameFromText(name), u"LogRecords"});
    EXPECT_LE(log.size(), c.keptAtMost);
    EXPECT_GE(log.size() + c.lineLength + 2, c.keptAtMost * 7 / 8);
    // The newest lines, whole and in order.
    EXPECT_EQ(all.substr(all.size() - log.size()), log);
    EXPECT_TRUE(log.size() == all.size() || all[all.size() - log.size() - 1] == '\n');  // begins a line
  }
}

// The bound changes neither ShowLog nor ClearLog: the export shows what the
// log holds, a cleared log shows nothing, and the next event starts anew.
TEST_F(SettingsTest, ShowAndClearOfABoundedLog) {
  auto file = Open();
  TaskSettings t = testing::TaskFor("http://a/");
  t.logLimitBytes = 100;
  ASSERT_TRUE(file->SaveTaskSettings(&t, "b1"));
  for (int i = 0; i < 20; ++i) file->AppendLogLine(("event " + std::to_string(i)).c_str(), "b1");
  std::string path;
  ASSERT_EQ(file->ShowLog("b1", &path), ShowLogResult::kShown);
  std::string shown;
  ASSERT_TRUE(ReadWholeFile(path, &shown));
  EXPECT_EQ(shown, StreamOnDisk({u"b1", u"LogRecords"}));
  EXPECT_EQ(shown.rfind("event 19\r\n"), shown.size() - 10);
  EXPECT_EQ(shown.find("event 0\r\n"), std::string::npos);
  EXPECT_TRUE(file->ClearLog("b1"));
  EXPECT_EQ(file->ShowLog("b1"), ShowLogResult::kNoLog);
  file->AppendLogLine("after", "b1");
  ASSERT_TRUE(file->Flush());
  EXPECT_EQ(StreamOnDisk({u"b1", u"LogRecords"}), "after\r\n");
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
    EXPECT_EQ(path, folder_.Sub(kExportedLogName));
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
  const std::string path = folder_.Sub(kExportedLogName);
  ASSERT_TRUE(WriteTextFile(path, "earlier export"));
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
  EXPECT_EQ(path, folder_.Sub(kExportedLogName));
  viewerResult() = OpenDocumentResult::kFailed;
  EXPECT_EQ(file->ShowLog("a1", &path), ShowLogResult::kFailed);
  // The export stays until the file is closed.
  EXPECT_TRUE(FileExistsAt(path));
  file.reset();
  EXPECT_FALSE(FileExistsAt(path));
}

#ifndef _WIN32
TEST_F(SettingsTest, ExportNeverWritesThroughALink) {
  testing::TempFolder elsewhere;
  const std::string target = elsewhere.Sub("victim");
  ASSERT_TRUE(WriteTextFile(target, "precious"));
  ASSERT_EQ(::symlink(target.c_str(), folder_.Sub(kExportedLogName).c_str()), 0);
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
