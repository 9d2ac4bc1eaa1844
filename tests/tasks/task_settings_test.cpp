#include "tasks/task_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/text_helpers.h"
#include "engine/task.h"

namespace ov {
namespace {

TEST(TaskSettings, FreshTaskHasTheDefaults) {
  Task task;
  const TaskSettings& s = task.settings();
  EXPECT_STREQ(s.storageName, "");
  EXPECT_STREQ(s.startUrl, "http://");
  EXPECT_STREQ(s.topUrl, "http://");
  EXPECT_STREQ(s.storeFolder, kDefaultStoreFolder);
  EXPECT_EQ(s.threadCount, 4);
  EXPECT_STREQ(PriorityName(s.threadPriority), "normal");
  EXPECT_EQ(s.scheduleFlags, kScheduleOnceThisRun);
  EXPECT_EQ(s.filterFlags, kFilterRangePictures);
  EXPECT_EQ(s.maxDepth, 0);
  EXPECT_FALSE(s.HasSucceeded());
  EXPECT_EQ(task.state.load(), kStateIdle);
  EXPECT_EQ(task.priorityValue.load(), 2);
  EXPECT_EQ(task.task, &task);
  const TaskSettings fresh = FreshDefaultSettings();
  EXPECT_EQ(fresh.redialEnabled, 0);
  EXPECT_EQ(fresh.redialIntervalSec, 60);
  EXPECT_EQ(fresh.connectTimeLimitEnabled, 0);
  EXPECT_EQ(fresh.connectTimeLimitMin, 0);
  EXPECT_EQ(fresh.connectIfOffline, 0);
  EXPECT_EQ(fresh.hangUpWhenDone, 0);
  // A fresh default record names files for the browser and fetches what
  // pages need; a task record starts without either, as one stored before
  // they existed reads.
  EXPECT_EQ(fresh.filterFlags, kFilterRangePictures | kFilterBrowserNames | kFilterPageRequisites);
}

TEST(TaskSettings, CopyNeverTakesStorageNameOrLastSuccess) {
  TaskSettings defaults;
  CopyField(defaults.storageName, "DefaultConfig");
  CopyField(defaults.startUrl, "http://example.com/");
  defaults.lastSuccessTime = FILETIME{123, 4};
  defaults.maxDepth = 3;
  defaults.redialEnabled = 1;

  Task task;
  task.EditSettings([](TaskSettings& s, RunTexts&) { CopyField(s.storageName, "mine17"); });
  task.CopySettingsFrom(defaults);
  EXPECT_STREQ(task.settings().storageName, "mine17");
  EXPECT_STREQ(task.settings().startUrl, "http://example.com/");
  EXPECT_EQ(task.settings().maxDepth, 3);
  EXPECT_EQ(task.settings().redialEnabled, 1);
  EXPECT_FALSE(task.settings().HasSucceeded());

  // Between tasks the run texts travel along; entry ids do not.
  Task other;
  other.EditSettings([](TaskSettings&, RunTexts& t) { CopyField(t.hostName, "example.com"); });
  other.scheduleEntryId = 9;
  task.CopySettingsFrom(other);
  EXPECT_STREQ(task.texts().hostName, "example.com");
  EXPECT_EQ(task.scheduleEntryId, 0u);
}

TEST(TaskSettings, IsDoneOnceOnlyForOnceKindsThatSucceeded) {
  struct Case {
    int32_t flags;
    uint32_t low;
    bool doneOnce;
  };
  const Case cases[] = {
      {kScheduleOnceThisRun, 1, true},
      {kScheduleOnceAtDate | kScheduleTimeGiven, 5, true},
      {kScheduleOnceThisRun, 0, false},
      {kScheduleDaily, 1, false},
      {kScheduleAtStartup, 1, false},
      {0, 1, false},
  };
  for (const Case& c : cases) {
    TaskSettings s;
    s.scheduleFlags = c.flags;
    s.lastSuccessTime = FILETIME{c.low, 77};  // the high word alone never counts
    EXPECT_EQ(s.IsDoneOnce(), c.doneOnce) << c.flags << " " << c.low;
  }
}

TEST(TaskSettings, StorageNamesFitACompoundFileElementName) {
  struct Case {
    const char* url;
    uint32_t tick;
    const char* name;
  };
  const Case cases[] = {
      {"http://www.example.com/x", 1234, "www.example.com1234"},
      {"http://", 55, "unknown55"},
      {"not a url", 55, "unknown55"},
      // 26 characters of the host at most...
      {"http://abcdefghijklmnopqrstuvwxyz0123.com/", 7, "abcdefghijklmnopqrstuvwxyz7"},
      // ...and fewer when the tick count is long, so the name stays at 31.
      {"http://abcdefghijklmnopqrstuvwxyz0123.com/", 4000000000u, "abcdefghijklmnopqrstu-294967296"},
      {"http://abcdefghijklmnopqrstuvwxyz0123.com/", 2147483647u, "abcdefghijklmnopqrstu2147483647"},
  };
  for (const Case& c : cases) {
    TaskSettings s;
    CopyField(s.startUrl, c.url);
    MakeStorageName(&s, c.tick);
    EXPECT_STREQ(s.storageName, c.name) << c.url;
    EXPECT_LE(std::strlen(s.storageName), 31u);
  }
}

}  // namespace
}  // namespace ov
