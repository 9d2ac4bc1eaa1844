// Task settings in the settings file: the Param1..Param48 layout, reading
// limits, names and what a save keeps.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/text_helpers.h"
#include "tasks/settings_file.h"
#include "tests/tasks/settings_fixture.h"

namespace ov {
namespace {

using testing::ExpectSameSettings;
using testing::ReadWholeFile;
using testing::SettingsTest;
using testing::TaskFor;

TaskSettings EveryFieldSet() {
  TaskSettings t;
  CopyField(t.login, "user");
  CopyField(t.password, "p4ss-word");
  t.useProxy = 1;
  CopyField(t.proxyServer, "proxy:8080");
  CopyField(t.startUrl, "http://example.com/start/");
  CopyField(t.storeFolder, "mirror/");
  t.redialEnabled = 1;
  t.redialIntervalSec = 30;
  t.connectTimeLimitEnabled = 1;
  t.connectTimeLimitMin = 45;
  t.connectIfOffline = 1;
  t.hangUpWhenDone = 1;
  CopyField(t.topUrl, "http://example.com/");
  t.scheduleFlags = kScheduleWeekly | kScheduleTimeGiven | kScheduleOnWeekday;
  t.scheduleTime.wHour = 13;
  t.scheduleTime.wMinute = 45;
  t.scheduleDate = SYSTEMTIME{2025, 12, 3, 24, 0, 0, 0, 0};
  t.scheduleWeekday = 3;
  t.scheduleMonthDay = 31;
  t.lastSuccessTime = FILETIME{0x89ABCDEF, 0x01D9ABCD};
  t.filterFlags = 0xFFF;
  t.maxFileSizeMb = 5;
  t.maxDepth = -1;
  t.maxFileCount = 1000;
  t.maxMirrorSizeMb = 200;
  CopyField(t.keywords, "alpha, beta");
  CopyField(t.titleWords, "title");
  CopyField(t.textWords, "text words");
  CopyField(t.urlWords, "cgi");
  CopyField(t.alwaysDownloadExts, "zip");
  CopyField(t.alwaysSkipExts, "exe;com");
  t.threadCount = 2;
  t.threadPriority = 4;
  t.queueTopEnabled = 1;
  CopyField(t.queueTopExts, "htm");
  t.queueBottomEnabled = 1;
  CopyField(t.queueBottomExts, std::string(1023, 'z'));
  t.logLimitBytes = 4096;
  t.politeness.obeyRobots = 1;
  t.politeness.retries = 5;
  t.politeness.waitSec = 3;
  t.politeness.rateLimitBytes = 200 * 1024;
  t.politeness.timeoutSec = 15;
  CopyField(t.politeness.userAgent, "ExampleBot/2.1 (+https://bot.example/)");
  CopyField(t.politeness.caCertificateFile, "certs/private-ca.pem");
  t.politeness.cookiesEnabled = 1;
  CopyField(t.politeness.cookiesFile, "cookies.txt");
  CopyField(t.politeness.includePatterns, "/docs/*\n*.html");
  CopyField(t.politeness.excludePatterns, "*?print=*\n/private/*");
  return t;
}

TEST_F(SettingsTest, EveryFieldRoundTripsInItsOwnStream) {
  const TaskSettings written = EveryFieldSet();
  {
    auto file = Open();
    TaskSettings copy = written;
    ASSERT_TRUE(file->SaveTaskSettings(&copy, "example.com5"));
  }
  // The stored widths: texts with one NUL, integers 4 bytes, times 16 and 8.
  EXPECT_EQ(StreamOnDisk({u"example.com5", u"Param1"}), std::string("http://example.com/start/\0", 26));
  EXPECT_EQ(StreamOnDisk({u"example.com5", u"Param8"}), std::string("\x1e\0\0\0", 4));
  EXPECT_EQ(StreamOnDisk({u"example.com5", u"Param22"}), std::string("\xff\xff\xff\xff", 4));
  EXPECT_EQ(StreamOnDisk({u"example.com5", u"Param15"}),
            std::string("\0\0\0\0\0\0\0\0\x0d\0\x2d\0\0\0\0\0", 16));
  EXPECT_EQ(StreamOnDisk({u"example.com5", u"Param16"}), std::string("\xe9\x07\x0c\0\x03\0\x18\0\0\0\0\0\0\0\0\0", 16));
  EXPECT_EQ(StreamOnDisk({u"example.com5", u"Param19"}), std::string("\xef\xcd\xab\x89\xcd\xab\xd9\x01", 8));
  EXPECT_EQ(StreamOnDisk({u"example.com5", u"Param36"}).size(), 1024u);
  EXPECT_EQ(StreamOnDisk({u"example.com5", u"Param37"}), std::string("\0\x10\0\0", 4));  // the log bound
  EXPECT_EQ(StreamOnDisk({u"example.com5", u"Param38"}), std::string("\x01\0\0\0", 4));  // robots.txt
  EXPECT_EQ(StreamOnDisk({u"example.com5", u"Param41"}), std::string("\0\x20\x03\0", 4));  // bytes/s
  EXPECT_EQ(StreamOnDisk({u"example.com5", u"Param42"}), std::string("\x0f\0\0\0", 4));  // time-out
  EXPECT_EQ(StreamOnDisk({u"example.com5", u"Param43"}), std::string("ExampleBot/2.1 (+https://bot.example/)\0", 39));
  EXPECT_EQ(StreamOnDisk({u"example.com5", u"Param47"}), std::string("/docs/*\n*.html\0", 15));
  EXPECT_EQ(StreamOnDisk({u"example.com5", u"Param48"}), std::string("*?print=*\n/private/*\0", 21));
  EXPECT_EQ(OnDisk().size(), 49u);

  auto file = Open();
  TaskSettings read;
  ASSERT_TRUE(file->LoadTaskSettings(&read, "example.com5"));
  ExpectSameSettings(read, written);
  EXPECT_STREQ(read.storageName, "");  // the caller sets it when it wants to

  // Saved again, every stream but the protected password is the same bytes.
  ASSERT_TRUE(file->SaveTaskSettings(&read, "again1"));
  for (int i = 1; i <= 48; ++i) {
    if (i == 6) continue;
    std::string name = "Param" + std::to_string(i);
    const std::u16string wide(name.begin(), name.end());
    SCOPED_TRACE(name);
    EXPECT_EQ(StreamOnDisk({u"again1", wide}), StreamOnDisk({u"example.com5", wide}));
  }
}

// A record stored before the politeness streams existed behaves as it
// always did; a fresh default record is polite.
TEST_F(SettingsTest, PolitenessOfOldAndFreshRecords) {
  {
    auto file = Open();
    ElementOwner<StorageNode> s = file->OpenStorage("before1", true);
    ASSERT_NE(s, nullptr);
    s->WriteTextStream("Param1", "http://old/");
    s->Close();
  }
  auto file = Open();
  std::vector<TaskSettings> mission;
  ASSERT_EQ(file->LoadMission(&mission), 1);
  const Politeness& old = mission[0].politeness;
  EXPECT_EQ(old.obeyRobots, 0);
  EXPECT_EQ(old.retries, 0);
  EXPECT_EQ(old.waitSec, 0);
  EXPECT_EQ(old.rateLimitBytes, 0);
  EXPECT_EQ(old.timeoutSec, 60);
  EXPECT_STREQ(old.userAgent, "");  // the built-in agent
  EXPECT_STREQ(old.caCertificateFile, "");
  EXPECT_EQ(old.cookiesEnabled, 0);
  EXPECT_STREQ(old.cookiesFile, "");
  EXPECT_STREQ(old.includePatterns, "");
  EXPECT_STREQ(old.excludePatterns, "");

  const Politeness fresh = FreshDefaultSettings().politeness;
  EXPECT_EQ(fresh.obeyRobots, 1);
  EXPECT_EQ(fresh.retries, 2);
  EXPECT_EQ(fresh.waitSec, 0);
  EXPECT_EQ(fresh.rateLimitBytes, 0);
  EXPECT_EQ(fresh.timeoutSec, 60);
  EXPECT_EQ(fresh.cookiesEnabled, 1);
  EXPECT_STREQ(fresh.caCertificateFile, "");
  EXPECT_STREQ(fresh.cookiesFile, "");
  EXPECT_STREQ(fresh.includePatterns, "");
  EXPECT_STREQ(fresh.excludePatterns, "");
  const std::string agent = fresh.userAgent;
  EXPECT_EQ(agent.rfind("Ottervane/", 0), 0u) << agent;
  EXPECT_NE(agent.find(" (+https://"), std::string::npos) << agent;
  EXPECT_EQ(agent.back(), ')') << agent;
}

// Counts out of range in a stored record are not taken.
TEST_F(SettingsTest, PolitenessCountsOutOfRangeAreRefused) {
  struct Case {
    const char* stream;
    int32_t Politeness::*field;
    int32_t value;
    bool taken;
  };
  const Case cases[] = {
      {"Param39", &Politeness::retries, 20, true},
      {"Param39", &Politeness::retries, 21, false},
      {"Param39", &Politeness::retries, -1, false},
      {"Param40", &Politeness::waitSec, 3600, true},
      {"Param40", &Politeness::waitSec, -2, false},
      {"Param41", &Politeness::rateLimitBytes, 0x7FFFFFFF, true},
      {"Param41", &Politeness::rateLimitBytes, -1, false},
      {"Param42", &Politeness::timeoutSec, 1, true},
      {"Param42", &Politeness::timeoutSec, 0, false},
      {"Param42", &Politeness::timeoutSec, 3601, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stream) + "=" + std::to_string(c.value));
    auto file = Open();
    ElementOwner<StorageNode> s = file->OpenStorage("range1", true);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->WriteStream(c.stream, &c.value, 4));
    s->Close();
    TaskSettings loaded;
    loaded.politeness.*c.field = 7;
    ASSERT_TRUE(file->LoadTaskSettings(&loaded, "range1"));
    EXPECT_EQ(loaded.politeness.*c.field, c.taken ? c.value : 7);
  }
}

TEST_F(SettingsTest, MissingStreamsKeepWhatTheRecordHad) {
  {
    auto file = Open();
    ElementOwner<StorageNode> s = file->OpenStorage("old1", true);
    ASSERT_NE(s, nullptr);
    s->WriteTextStream("Param1", "http://old/");
    const int32_t depth = 7;
    s->WriteStream("Param22", &depth, 4);
    s->Close();
  }
  auto file = Open();
  TaskSettings read;
  ASSERT_TRUE(file->LoadTaskSettings(&read, "old1"));
  TaskSettings expected;
  CopyField(expected.startUrl, "http://old/");
  expected.maxDepth = 7;
  ExpectSameSettings(read, expected);
  // A missing storage leaves the record untouched.
  TaskSettings untouched = EveryFieldSet();
  EXPECT_FALSE(file->LoadTaskSettings(&untouched, "absent"));
  ExpectSameSettings(untouched, EveryFieldSet());
}

// A weekly or monthly day out of range is refused when it is loaded and
// when it is set: the field keeps what it had.
TEST_F(SettingsTest, ScheduleDaysOutOfRangeAreRefused) {
  struct Case {
    int32_t weekday, monthDay;
    bool weekdayTaken, monthDayTaken;
  };
  const Case cases[] = {
      {0, 1, true, true}, {6, 31, true, true}, {9, 32, false, false}, {-1, 0, false, false}, {7, -5, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.weekday) + "/" + std::to_string(c.monthDay));
    TaskSettings set;
    set.scheduleWeekday = 3;
    set.scheduleMonthDay = 15;
    EXPECT_EQ(set.SetScheduleWeekday(c.weekday), c.weekdayTaken);
    EXPECT_EQ(set.SetScheduleMonthDay(c.monthDay), c.monthDayTaken);
    EXPECT_EQ(set.scheduleWeekday, c.weekdayTaken ? c.weekday : 3);
    EXPECT_EQ(set.scheduleMonthDay, c.monthDayTaken ? c.monthDay : 15);

    auto file = Open();
    ElementOwner<StorageNode> s = file->OpenStorage("days1", true);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->WriteStream("Param17", &c.weekday, 4));
    EXPECT_TRUE(s->WriteStream("Param18", &c.monthDay, 4));
    s->Close();
    TaskSettings loaded;
    loaded.scheduleWeekday = 3;
    loaded.scheduleMonthDay = 15;
    ASSERT_TRUE(file->LoadTaskSettings(&loaded, "days1"));
    EXPECT_EQ(loaded.scheduleWeekday, c.weekdayTaken ? c.weekday : 3);
    EXPECT_EQ(loaded.scheduleMonthDay, c.monthDayTaken ? c.monthDay : 15);
  }
}

TEST_F(SettingsTest, LongTextsAreCutToTheirField) {
  auto file = Open();
  ElementOwner<StorageNode> s = file->OpenStorage("long1", true);
  ASSERT_NE(s, nullptr);
  const std::string a300(300, 'a'), b100(100, 'b'), c2000(2000, 'c');
  s->WriteStream("Param1", a300.data(), a300.size());   // startUrl, 256
  s->WriteStream("Param5", b100.data(), b100.size());   // login, 64
  s->WriteStream("Param25", c2000.data(), c2000.size());  // keywords, 1024
  s->WriteStream("Param6", b100.data(), b100.size());   // a plain password, too long
  s->WriteTextStream("Param13", "http://short/");
  s->Close();
  TaskSettings read;
  ASSERT_TRUE(file->LoadTaskSettings(&read, "long1"));
  EXPECT_EQ(std::string(read.startUrl), std::string(255, 'a'));
  EXPECT_EQ(std::string(read.login), std::string(63, 'b'));
  EXPECT_EQ(std::string(read.keywords), std::string(1023, 'c'));
  EXPECT_EQ(std::string(read.password), std::string(63, 'b'));
  EXPECT_STREQ(read.topUrl, "http://short/");
}

TEST_F(SettingsTest, PlainPasswordOfOldFilesStillLoads) {
  auto file = Open();
  ElementOwner<StorageNode> s = file->OpenStorage("plain1", true);
  ASSERT_NE(s, nullptr);
  s->WriteTextStream("Param6", "letmein");
  s->Close();
  TaskSettings read;
  ASSERT_TRUE(file->LoadTaskSettings(&read, "plain1"));
  EXPECT_STREQ(read.password, "letmein");
  // Saved again, it no longer is plain text.
  ASSERT_TRUE(file->SaveTaskSettings(&read, "plain1"));
  std::string disk;
  ASSERT_TRUE(ReadWholeFile(Path(), &disk));
  EXPECT_EQ(disk.find("letmein"), std::string::npos);
}

TEST_F(SettingsTest, PasswordIsNeverOnTheDiskAsText) {
  const char* secret = "Correct-Horse-Battery";
  {
    auto file = Open();
    TaskSettings t = TaskFor("http://a/");
    CopyField(t.password, secret);
    ASSERT_TRUE(file->SaveTaskSettings(&t, "a1"));
    file->AppendLogLine("Connected to a", "a1");
    ASSERT_EQ(file->ShowLog("a1"), ShowLogResult::kShown);
    std::string exported;
    ASSERT_TRUE(ReadWholeFile(file->ExportedLogPath(), &exported));
    EXPECT_EQ(exported.find(secret), std::string::npos);
  }
  std::string disk;
  ASSERT_TRUE(ReadWholeFile(Path(), &disk));
  EXPECT_EQ(disk.find(secret), std::string::npos);
  const std::string param6 = StreamOnDisk({u"a1", u"Param6"});
  EXPECT_EQ(param6.substr(0, 4), std::string("\0OVP", 4));

  auto file = Open();
  TaskSettings read;
  ASSERT_TRUE(file->LoadTaskSettings(&read, "a1"));
  EXPECT_STREQ(read.password, secret);
  // No password: nothing to protect, one NUL.
  read.password[0] = '\0';
  ASSERT_TRUE(file->SaveTaskSettings(&read, "a1"));
  EXPECT_EQ(StreamOnDisk({u"a1", u"Param6"}), std::string(1, '\0'));
}

// A save of everything leaves what the file already holds as it is; any
// change, or a password still in plain text, is written.  A save of one
// task (its settings confirmed) writes even when nothing changed.
TEST_F(SettingsTest, SavingUnchangedSettingsIfChangedWritesNothing) {
  auto file = Open();
  TaskSettings t = TaskFor("http://a/");
  CopyField(t.password, "Correct-Horse-Battery");
  ASSERT_TRUE(file->SaveTaskSettings(&t, "a1"));
  file->AppendLogLine("run 1", "a1");
  ASSERT_TRUE(file->Flush());
  const uint64_t written = file->replaceCount();
  TaskSettings same;
  ASSERT_TRUE(file->LoadTaskSettings(&same, "a1"));
  ASSERT_TRUE(file->SaveTaskSettingsIfChanged(&same, "a1"));
  {
    SettingsFile::UpdateScope shutdown(file.get());
    ASSERT_TRUE(file->SaveTaskSettingsIfChanged(&same, "a1"));
  }
  EXPECT_EQ(file->replaceCount(), written);
  ASSERT_TRUE(file->SaveTaskSettings(&same, "a1"));
  EXPECT_EQ(file->replaceCount(), written + 1);

  struct Change {
    const char* what;
    void (*apply)(TaskSettings*);
  };
  const Change changes[] = {
      {"a number", [](TaskSettings* s) { s->maxDepth += 1; }},
      {"a text", [](TaskSettings* s) { CopyField(s->keywords, "new words"); }},
      {"the password", [](TaskSettings* s) { CopyField(s->password, "Other-Horse"); }},
      {"no password", [](TaskSettings* s) { s->password[0] = '\0'; }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    TaskSettings changed = same;
    c.apply(&changed);
    const uint64_t before = file->replaceCount();
    ASSERT_TRUE(file->SaveTaskSettingsIfChanged(&changed, "a1"));
    EXPECT_EQ(file->replaceCount(), before + 1);
    TaskSettings read;
    ASSERT_TRUE(file->LoadTaskSettings(&read, "a1"));
    EXPECT_EQ(read.maxDepth, changed.maxDepth);
    EXPECT_STREQ(read.keywords, changed.keywords);
    EXPECT_STREQ(read.password, changed.password);
    same = changed;
  }
  EXPECT_EQ(StreamOnDisk({u"a1", u"LogRecords"}), "run 1\r\n");

  // Every stream in place, the password as plain text of old: saved again.
  CopyField(same.password, "letmein");
  ElementOwner<StorageNode> s = file->OpenStorage("a1", false);
  ASSERT_NE(s, nullptr);
  s->WriteTextStream("Param6", "letmein");
  s->Close();
  ASSERT_TRUE(file->Flush());
  const uint64_t before = file->replaceCount();
  ASSERT_TRUE(file->SaveTaskSettingsIfChanged(&same, "a1"));
  EXPECT_EQ(file->replaceCount(), before + 1);
  std::string disk;
  ASSERT_TRUE(ReadWholeFile(Path(), &disk));
  EXPECT_EQ(disk.find("letmein"), std::string::npos);
}

// Saving a task over its element rewrites its settings and keeps its log.
TEST_F(SettingsTest, SaveKeepsTheLogAndReplacesEveryParam) {
  auto file = Open();
  TaskSettings t = TaskFor("http://a/");
  CopyField(t.keywords, "old words");
  ASSERT_TRUE(file->SaveTaskSettings(&t));
  const std::string name = t.storageName;
  file->AppendLogLine("run 1", name.c_str());
  ElementOwner<StorageNode> s = file->OpenStorage(name.c_str(), false);
  ASSERT_NE(s, nullptr);
  s->WriteTextStream("Stale", "left by someone");
  s->Close();

  CopyField(t.keywords, "");
  t.maxDepth = 9;
  ASSERT_TRUE(file->SaveTaskSettings(&t));
  EXPECT_EQ(std::string(t.storageName), name);
  ASSERT_TRUE(file->Flush());
  EXPECT_EQ(StreamOnDisk({ElementNameFromText(name), u"LogRecords"}), "run 1\r\n");
  EXPECT_EQ(StreamOnDisk({ElementNameFromText(name), u"Stale"}), "<missing>");
  EXPECT_EQ(StreamOnDisk({ElementNameFromText(name), u"Param25"}), std::string(1, '\0'));
  EXPECT_EQ(OnDisk().size(), 1u + 48 + 1);

  // Removing the task removes both.
  ASSERT_TRUE(file->RemoveTask(t));
  EXPECT_TRUE(OnDisk().empty());
}

TEST_F(SettingsTest, TaskWithoutNameIsSavedUnderANewUniqueOne) {
  auto file = Open();
  clock_.SetTick(4242);
  // Same host, same millisecond, differing case: still different elements.
  TaskSettings a = TaskFor("http://Example.com/a/");
  TaskSettings b = TaskFor("http://example.com/b/");
  TaskSettings c = TaskFor("http://example.com/c/");
  ASSERT_TRUE(file->SaveTaskSettings(&a));
  ASSERT_TRUE(file->SaveTaskSettings(&b));
  // Named but not saved yet: a later name still differs.
  ASSERT_TRUE(file->MakeUniqueName(&c));
  TaskSettings d = TaskFor("http://example.com/d/");
  ASSERT_TRUE(file->SaveTaskSettings(&d));
  EXPECT_STREQ(a.storageName, "Example.com4242");
  const std::set<std::string> names = {a.storageName, b.storageName, c.storageName, d.storageName};
  EXPECT_EQ(names.size(), 4u);
  for (const std::string& n : names) EXPECT_EQ(FoldedCopy(n).rfind("example.com", 0), 0u) << n;

  std::vector<TaskSettings> mission;
  ASSERT_EQ(file->LoadMission(&mission), 3);
  std::set<std::string> urls;
  for (const TaskSettings& t : mission) urls.insert(t.startUrl);
  EXPECT_EQ(urls, (std::set<std::string>{"http://Example.com/a/", "http://example.com/b/", "http://example.com/d/"}));

  // Without a host the name begins with "unknown"; names stay within 31.
  TaskSettings e = TaskFor("http://");
  ASSERT_TRUE(file->SaveTaskSettings(&e));
  EXPECT_EQ(std::string(e.storageName).rfind("unknown", 0), 0u);
  TaskSettings f = TaskFor("http://a-very-long-host-name-for-testing.example.com/");
  clock_.SetTick(0x80000000u);
  ASSERT_TRUE(file->SaveTaskSettings(&f));
  EXPECT_LE(std::strlen(f.storageName), 31u);
}

TEST_F(SettingsTest, NameTheFileRefusesWritesNothing) {
  auto file = Open();
  const uint64_t before = file->replaceCount();
  TaskSettings t = TaskFor("http://a/");
  EXPECT_FALSE(file->SaveTaskSettings(&t, std::string(32, 'n').c_str()));
  EXPECT_FALSE(file->SaveTaskSettings(&t, "bad:name"));
  EXPECT_EQ(file->replaceCount(), before);
  EXPECT_TRUE(OnDisk().empty());
}

TEST_F(SettingsTest, MissionIsEveryTaskStorageInTheFilesOrder) {
  auto file = Open();
  TaskSettings defaults;
  EXPECT_TRUE(file->SaveTaskSettings(&defaults, kDefaultConfigName));
  TaskSettings entry = TaskFor("http://history/");
  EXPECT_TRUE(file->AddToHistory(entry));
  ElementOwner<StorageNode> other = file->OpenStorage("*Other", true);
  other->Close();
  file->WriteTextStream("RootStream", "not a task");
  for (const char* name : {"zz1", "b22", "a333"}) {
    TaskSettings t = TaskFor((std::string("http://") + name + "/").c_str());
    EXPECT_TRUE(file->SaveTaskSettings(&t, name));
  }
  // Only the log of a task that was never saved: still a task of the mission.
  file->AppendLogLine("first event", "c4444");
  EXPECT_TRUE(file->Flush());

  std::vector<TaskSettings> mission;
  ASSERT_EQ(file->LoadMission(&mission), 4);
  std::vector<std::string> names;
  for (const TaskSettings& t : mission) names.push_back(t.storageName);
  EXPECT_EQ(names, (std::vector<std::string>{"b22", "zz1", "a333", "c4444"}));
  EXPECT_STREQ(mission[0].startUrl, "http://b22/");
  EXPECT_STREQ(mission[3].startUrl, "http://");  // defaults
}

}  // namespace
}  // namespace ov
