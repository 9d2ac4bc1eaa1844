#include "tasks/settings_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#ifdef _WIN32
#include <windows.h>
#endif

#include "common/text_helpers.h"
#include "platform/atomic_file.h"
#include "tests/tasks/settings_fixture.h"

namespace ov {
namespace {

using testing::ReadWholeFile;
using testing::SettingsTest;
using testing::TaskFor;
using testing::WriteTextFile;

TEST_F(SettingsTest, FreshStartCreatesAnEmptyFile) {
  auto file = Open();
  EXPECT_EQ(file->openResult(), SettingsOpenResult::kCreated);
  ASSERT_TRUE(file->IsOpen());
  EXPECT_TRUE(OnDisk().empty());
  std::vector<TaskSettings> mission;
  EXPECT_EQ(file->LoadMission(&mission), 0);
  // No "DefaultConfig" yet: the default record keeps its defaults.
  TaskSettings defaults = FreshDefaultSettings();
  EXPECT_FALSE(file->LoadTaskSettings(&defaults, kDefaultConfigName));
  testing::ExpectSameSettings(defaults, FreshDefaultSettings());
}

TEST_F(SettingsTest, WhatIsSavedIsThereAfterARestart) {
  {
    auto file = Open();
    TaskSettings defaults = FreshDefaultSettings();
    defaults.maxDepth = 3;
    ASSERT_TRUE(file->SaveTaskSettings(&defaults, kDefaultConfigName));
    TaskSettings task = TaskFor("http://example.com/");
    ASSERT_TRUE(file->SaveTaskSettings(&task, "example.com10"));
  }
  auto file = Open();
  EXPECT_EQ(file->openResult(), SettingsOpenResult::kOpened);
  TaskSettings defaults = FreshDefaultSettings();
  ASSERT_TRUE(file->LoadTaskSettings(&defaults, kDefaultConfigName));
  EXPECT_EQ(defaults.maxDepth, 3);
  std::vector<TaskSettings> mission;
  ASSERT_EQ(file->LoadMission(&mission), 1);
  EXPECT_STREQ(mission[0].storageName, "example.com10");
  EXPECT_STREQ(mission[0].startUrl, "http://example.com/");
}

// A damaged file is never overwritten: it is kept beside, and work goes on
// with a new empty file.
TEST_F(SettingsTest, DamagedFileIsMovedAsideAndANewOneStarted) {
  std::string valid;
  {
    auto file = Open();
    TaskSettings t = TaskFor("http://a/");
    EXPECT_TRUE(file->SaveTaskSettings(&t, "a1"));
  }
  ASSERT_TRUE(ReadWholeFile(Path(), &valid));
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string truncated = valid.substr(0, valid.size() / 2);
  // The directory's sector chains to itself.
  std::string looping = valid;
  const unsigned char dir = static_cast<unsigned char>(valid[48]);
  looping[512 + dir * 4] = static_cast<char>(dir);
  looping[513 + dir * 4] = looping[514 + dir * 4] = looping[515 + dir * 4] = 0;
  const Case cases[] = {
      {"empty", ""}, {"text", "not a compound file at all"}, {"truncated", truncated}, {"looping", looping}};
  SYSTEMTIME now = {};
  now.wYear = 2024;
  now.wMonth = 2;
  now.wDay = 29;
  now.wHour = 23;
  now.wMinute = 5;
  now.wSecond = 9;
  clock_.SetLocal(now);
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteTextFile(Path(), c.bytes));
    auto file = Open();
    EXPECT_EQ(file->openResult(), SettingsOpenResult::kReplacedDamaged) << c.what;
    EXPECT_TRUE(file->IsOpen()) << c.what;
    std::string kept;
    ASSERT_TRUE(ReadWholeFile(file->damagedPath(), &kept)) << c.what;
    EXPECT_EQ(kept, c.bytes) << c.what;
    EXPECT_TRUE(OnDisk().empty()) << c.what;
  }
  // Within one second the names are numbered.
  EXPECT_TRUE(FileExistsAt(Path() + ".damaged-20240229-230509"));
  EXPECT_TRUE(FileExistsAt(Path() + ".damaged-20240229-230509-2"));
  EXPECT_TRUE(FileExistsAt(Path() + ".damaged-20240229-230509-4"));
}

TEST_F(SettingsTest, SecondInstanceStaysClosedAndWritesNothing) {
  auto first = Open();
  TaskSettings t = TaskFor("http://a/");
  ASSERT_TRUE(first->SaveTaskSettings(&t, "a1"));
  std::string before;
  ASSERT_TRUE(ReadWholeFile(Path(), &before));

  auto second = Open();
  EXPECT_EQ(second->openResult(), SettingsOpenResult::kLocked);
  EXPECT_FALSE(second->IsOpen());
  std::vector<TaskSettings> mission;
  EXPECT_EQ(second->LoadMission(&mission), 0);
  TaskSettings other = TaskFor("http://b/");
  EXPECT_FALSE(second->SaveTaskSettings(&other, "b1"));
  EXPECT_FALSE(second->LoadTaskSettings(&other, "a1"));
  second->AppendLogLine("line", "a1");
  EXPECT_FALSE(second->AddToHistory(other));
  EXPECT_FALSE(second->RemoveTask(t));
  second.reset();
  std::string after;
  ASSERT_TRUE(ReadWholeFile(Path(), &after));
  EXPECT_EQ(after, before);

  // The lock outlives the replaces of the file.
  ASSERT_TRUE(first->SaveTaskSettings(&other, "b1"));
  EXPECT_EQ(Open()->openResult(), SettingsOpenResult::kLocked);
  first.reset();
  auto third = Open();
  EXPECT_EQ(third->openResult(), SettingsOpenResult::kOpened);
  EXPECT_EQ(third->LoadMission(&mission), 2);
}

TEST_F(SettingsTest, FileThatCannotBeMadeStaysClosed) {
  SettingsFile file(folder_.Sub("no such folder/storage.cfg").c_str(), options_);
  EXPECT_EQ(file.openResult(), SettingsOpenResult::kFailed);
  EXPECT_FALSE(file.IsOpen());
  TaskSettings t = TaskFor("http://a/");
  EXPECT_FALSE(file.SaveTaskSettings(&t));
  EXPECT_STREQ(t.storageName, "");
  EXPECT_EQ(file.ShowLog("a1"), ShowLogResult::kNoLog);
  EXPECT_TRUE(opened().empty());
}

// Every operation reaches the disk by itself, and a batch in one replace.
TEST_F(SettingsTest, ChangesReachTheDiskOneReplaceEach) {
  auto file = Open();
  const uint64_t start = file->replaceCount();
  TaskSettings t = TaskFor("http://a/");
  CopyField(t.storageName, "a1");
  ASSERT_TRUE(file->SaveTaskSettings(&t));
  EXPECT_EQ(file->replaceCount(), start + 1);
  EXPECT_EQ(StreamOnDisk({u"a1", u"Param1"}), std::string("http://a/\0", 10));
  // Loads write nothing.
  TaskSettings loaded;
  file->LoadTaskSettings(&loaded, "a1");
  EXPECT_EQ(file->replaceCount(), start + 1);

  // Shutdown: the defaults and fifty tasks, one of them removed, in one replace.
  {
    SettingsFile::UpdateScope shutdown(file.get());
    TaskSettings defaults;
    EXPECT_TRUE(file->SaveTaskSettings(&defaults, kDefaultConfigName));
    for (int i = 0; i < 50; ++i) {
      TaskSettings task = TaskFor(("http://host" + std::to_string(i) + "/").c_str());
      EXPECT_TRUE(file->SaveTaskSettings(&task));
    }
    EXPECT_TRUE(file->RemoveTask(t));
    EXPECT_EQ(file->replaceCount(), start + 1);
  }
  EXPECT_EQ(file->replaceCount(), start + 2);
  EXPECT_EQ(OnDisk().size(), 51u * 49);
}

TEST_F(SettingsTest, LogLinesReachTheDiskWithinTheDelay) {
  auto file = Open();
  TaskSettings t = TaskFor("http://a/");
  ASSERT_TRUE(file->SaveTaskSettings(&t, "a1"));
  const uint64_t saved = file->replaceCount();

  // Lines that come sooner than the delay after a write wait; appending
  // never rewrites the file more than once per delay.
  for (int i = 0; i < 1000; ++i) file->AppendLogLine("x", "a1");
  clock_.Advance(600);
  file->AppendLogLine("y", "a1");
  EXPECT_FALSE(file->FlushIfDue());
  EXPECT_TRUE(file->HasPendingChanges());
  EXPECT_EQ(file->replaceCount(), saved);
  EXPECT_EQ(StreamOnDisk({u"a1", u"LogRecords"}), "<missing>");

  clock_.Advance(400);
  EXPECT_TRUE(file->FlushIfDue());
  EXPECT_FALSE(file->HasPendingChanges());
  EXPECT_EQ(file->replaceCount(), saved + 1);
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += "x\r\n";
  expected += "y\r\n";
  EXPECT_EQ(StreamOnDisk({u"a1", u"LogRecords"}), expected);

  // After a quiet second a line is written at once.
  clock_.Advance(1500);
  file->AppendLogLine("z", "a1");
  EXPECT_EQ(file->replaceCount(), saved + 2);
  // A line that waits is written when the file closes.
  file->AppendLogLine("last", "a1");
  EXPECT_EQ(file->replaceCount(), saved + 2);
  file.reset();
  EXPECT_EQ(StreamOnDisk({u"a1", u"LogRecords"}), expected + "z\r\nlast\r\n");
}

// Opening counts as a write: the lines of the first moments after it wait
// for the delay like any others, so a run that starts at once does not
// rewrite the whole file for its first line.
TEST_F(SettingsTest, LogLinesRightAfterOpeningWaitForTheDelay) {
  {
    auto file = Open();
    TaskSettings t = TaskFor("http://a/");
    ASSERT_TRUE(file->SaveTaskSettings(&t, "a1"));
  }
  clock_.Advance(5000);
  auto file = Open();
  const uint64_t opened = file->replaceCount() + file->appendCount();
  file->AppendLogLine("started", "a1");
  EXPECT_EQ(file->replaceCount() + file->appendCount(), opened);
  EXPECT_EQ(StreamOnDisk({u"a1", u"LogRecords"}), "<missing>");
  clock_.Advance(1000);
  EXPECT_TRUE(file->FlushIfDue());
  EXPECT_EQ(StreamOnDisk({u"a1", u"LogRecords"}), "started\r\n");
}

// A write that cannot reach the disk says so, every way in, and keeps the
// change: once the disk takes writes again it is written, and a restart
// finds it.
TEST_F(SettingsTest, WriteThatFailsIsReportedAndKept) {
  struct Case {
    const char* what;
    std::function<bool(SettingsFile*)> change;
    std::function<void(SettingsFile*)> check;  // after the restart
  };
  const Case cases[] = {
      {"save",
       [](SettingsFile* f) {
         TaskSettings t = TaskFor("http://new/");
         return f->SaveTaskSettings(&t, "new1");
       },
       [](SettingsFile* f) {
         TaskSettings t;
         EXPECT_TRUE(f->LoadTaskSettings(&t, "new1"));
         EXPECT_STREQ(t.startUrl, "http://new/");
       }},
      {"save in an update",
       [](SettingsFile* f) {
         SettingsFile::UpdateScope all(f);
         TaskSettings t = TaskFor("http://new/");
         const bool saved = f->SaveTaskSettings(&t, "new1");  // held for the end
         EXPECT_TRUE(saved);
         return all.End();
       },
       [](SettingsFile* f) { EXPECT_TRUE(f->HasElement("new1")); }},
      {"remove",
       [](SettingsFile* f) {
         TaskSettings a = TaskFor("http://a/");
         CopyField(a.storageName, "a1");
         return f->RemoveTask(a);
       },
       [](SettingsFile* f) { EXPECT_FALSE(f->HasElement("a1")); }},
      {"history", [](SettingsFile* f) { return f->AddToHistory(TaskFor("http://h/")); },
       [](SettingsFile* f) {
         std::vector<TaskSettings> h;
         EXPECT_EQ(f->LoadHistory(&h), 1);
       }},
      {"clear log", [](SettingsFile* f) { return f->ClearLog("a1"); },
       [](SettingsFile* f) { EXPECT_EQ(f->ShowLog("a1"), ShowLogResult::kNoLog); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Path());
    {
      auto file = Open();
      TaskSettings a = TaskFor("http://a/");
      ASSERT_TRUE(file->SaveTaskSettings(&a, "a1"));
      clock_.Advance(5000);
      file->AppendLogLine("line", "a1");
      ASSERT_TRUE(file->Flush());
      // The new file cannot be made beside the old one.
      std::filesystem::create_directory(Path() + ".new");
      EXPECT_FALSE(c.change(file.get()));
      EXPECT_TRUE(file->IsOpen());
      EXPECT_TRUE(file->writeFailed());
      EXPECT_NE(file->writeError().find("storage.cfg.new"), std::string::npos) << file->writeError();
      EXPECT_TRUE(file->HasPendingChanges());
      EXPECT_FALSE(file->Flush());
      std::filesystem::remove(Path() + ".new");
      EXPECT_TRUE(file->Flush());
      EXPECT_FALSE(file->writeFailed());
    }
    auto file = Open();
    TaskSettings a;
    if (std::string(c.what) != "remove") {
      EXPECT_TRUE(file->LoadTaskSettings(&a, "a1"));
    }
    c.check(file.get());
  }
}

// The rename over the old file fails (natively: the old file is gone and a
// folder has its name; on Windows: another program holds it open): the
// content is kept in memory, the file stays open, and the next write that
// can be made holds everything, what was on the disk before included.
TEST_F(SettingsTest, FailedReplaceKeepsTheFileOpenAndEverythingInIt) {
  auto file = Open();
  for (const char* name : {"a1", "b1"}) {
    TaskSettings t = TaskFor((std::string("http://") + name + "/").c_str());
    ASSERT_TRUE(file->SaveTaskSettings(&t, name));
  }
#ifdef _WIN32
  // Shared for reading and writing (this file has it open so), not for
  // deleting: a rename over it fails while it is held.
  HANDLE held = CreateFileA(Path().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  auto release = [&] { CloseHandle(held); };
#else
  ASSERT_TRUE(std::filesystem::remove(Path()));
  std::filesystem::create_directories(Path() + "/in the way");
  auto release = [&] { std::filesystem::remove_all(Path()); };
#endif
  TaskSettings c = TaskFor("http://c/");
  EXPECT_FALSE(file->SaveTaskSettings(&c, "c1"));
  EXPECT_TRUE(file->IsOpen());
  EXPECT_TRUE(file->writeFailed());
  EXPECT_NE(file->writeError().find("replace"), std::string::npos) << file->writeError();
  std::vector<TaskSettings> mission;
  EXPECT_EQ(file->LoadMission(&mission), 3);
  release();
  EXPECT_TRUE(file->Flush());
  EXPECT_FALSE(file->writeFailed());
  file.reset();
  EXPECT_EQ(Open()->LoadMission(&mission), 3);
}

// A task storage with an empty name (which no save makes) is never loaded
// as a task: restarts and saves do not multiply it.
TEST_F(SettingsTest, TaskWithANameNoSaveGivesIsNotLoadedNorMultiplied) {
  {
    auto file = Open();
    for (const char* name : {"good1", "zzzz9"}) {
      TaskSettings t = TaskFor("http://a/");
      ASSERT_TRUE(file->SaveTaskSettings(&t, name));
    }
  }
  // "zzzz9" becomes the empty name in the file's directory.
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(Path(), &bytes));
  const std::string utf16("z\0z\0z\0z\0" "9\0\0\0", 12);
  const size_t at = bytes.find(utf16);
  ASSERT_NE(at, std::string::npos);
  std::memset(&bytes[at], 0, 12);
  bytes[at + 64] = 2;
  ASSERT_TRUE(WriteTextFile(Path(), bytes));

  for (int start = 0; start < 3; ++start) {
    auto file = Open();
    ASSERT_EQ(file->openResult(), SettingsOpenResult::kOpened);
    std::vector<TaskSettings> mission;
    ASSERT_EQ(file->LoadMission(&mission), 1);
    EXPECT_STREQ(mission[0].storageName, "good1");
    SettingsFile::UpdateScope shutdown(file.get());
    for (TaskSettings& t : mission) EXPECT_TRUE(file->SaveTaskSettings(&t));
    EXPECT_TRUE(shutdown.End());
  }
}

// An element object lives as long as its owner holds it: opening other
// elements never frees it, and closing (or destroying) what it was opened
// through only closes it.
TEST_F(SettingsTest, ElementObjectsLiveAsLongAsTheirOwnersHoldThem) {
  auto file = Open();
  ElementOwner<StorageNode> s = file->OpenStorage("s", true);
  ASSERT_TRUE(s);
  ElementOwner<StreamNode> closed = s->OpenStream("x", true);
  ElementOwner<StreamNode> open = s->OpenStream("y", true);
  ASSERT_TRUE(closed && open);
  closed->Close();
  for (int i = 0; i < 3; ++i) {
    ElementOwner<StreamNode> other = s->OpenStream(("o" + std::to_string(i)).c_str(), true);
    ASSERT_TRUE(other);
  }
  EXPECT_FALSE(closed->IsOpen());
  EXPECT_EQ(closed->parent(), s.get());
  EXPECT_FALSE(closed->Write("a", 1));
  EXPECT_TRUE(open->Write("b", 1));

  s->Close();
  EXPECT_FALSE(open->IsOpen());
  EXPECT_EQ(open->parent(), nullptr);
  EXPECT_FALSE(open->Write("c", 1));

  ElementOwner<StorageNode> kept = file->OpenStorage("s", false);
  ASSERT_TRUE(kept);
  file.reset();  // the owner outlives the file
  EXPECT_FALSE(kept->IsOpen());
  EXPECT_FALSE(kept->HasElement("y"));
  EXPECT_EQ(kept->OpenStream("y", false), nullptr);
}

TEST_F(SettingsTest, ElementLayerKeepsModesAndClosesChildrenWithTheParent) {
  auto file = Open();
  EXPECT_EQ(file->mode(), kModeReadWrite | kModeShareExclusive);
  ElementOwner<StorageNode> created = file->OpenStorage("s", true);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->mode(), kModeReadWrite | kModeShareExclusive | kModeCreate);
  EXPECT_EQ(created->parent(), file.get());
  ElementOwner<StreamNode> stream = created->OpenStream("data", true);
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(stream->Write("hello", 5));
  created->Close();  // closes the stream with it
  EXPECT_FALSE(created->IsOpen());

  ElementOwner<StorageNode> opened = file->OpenStorage("s", false);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->mode(), kModeReadWrite | kModeShareExclusive);
  char buffer[8] = "-------";
  size_t got = 0;
  EXPECT_TRUE(opened->ReadStream("data", buffer, 3, &got));
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(std::string(buffer), "hel----");
  // A missing stream leaves the buffer as it was.
  EXPECT_FALSE(opened->ReadStream("none", buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), "hel----");
  // A stream is not a storage, and the other way round.
  EXPECT_EQ(opened->OpenStorage("data", false), nullptr);
  EXPECT_EQ(file->OpenStream("s", false), nullptr);
  opened->Close();
  opened->Close();  // a second Close does nothing
  ASSERT_TRUE(file->Flush());
  EXPECT_EQ(StreamOnDisk({u"s", u"data"}), "hello");
}

}  // namespace
}  // namespace ov
