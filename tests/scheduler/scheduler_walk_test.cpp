// The scheduler thread's walk, one wake-up at a time, with the clock moved
// by hand between wake-ups; and the choice of entry ids.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/task.h"
#include "scheduler/scheduler.h"
#include "tests/scheduler/local_times.h"
#include "tests/scheduler/post_recorder.h"
#include "tests/support/fake_clock.h"

namespace ov {
namespace {

using testing::FakeClock;
using testing::Local;
using testing::PostRecorder;

// A fake clock whose tick count moves on by a fixed step at every reading,
// so that a walk appears to take that long.
class SteppingClock final : public Clock {
 public:
  explicit SteppingClock(uint32_t stepMs) : stepMs_(stepMs) {}
  uint32_t TickCount() override {
    const uint32_t tick = fake.TickCount();
    fake.SetTick(tick + stepMs_);
    return tick;
  }
  FILETIME NowUtc() override { return fake.NowUtc(); }
  FILETIME UtcToLocal(const FILETIME& utc) override { return fake.UtcToLocal(utc); }
  FILETIME LocalToUtc(const FILETIME& local) override { return fake.LocalToUtc(local); }

  FakeClock fake;

 private:
  const uint32_t stepMs_;
};

constexpr uint32_t kForever = kWaitInfinite;
constexpr uint32_t kCap = kSchedulerMaxWaitMs;
constexpr uint32_t kDayMs = 24 * 3600 * 1000;

// One entry to add, named by a letter.
struct EntryToAdd {
  char name;
  ScheduleKind kind = ScheduleKind::Now;
  int32_t offsetSec = 0;          // At: this many seconds from now
  uint16_t hour = 0, minute = 0;  // Daily
  ScheduleReason reason = ScheduleReason::ScheduledStart;
  int32_t taskFlags = 0;  // not 0: a task with these schedule flags, through ScheduleTask
};

// One wake-up: entries added and removed first, then the clock moves on,
// then the walk.  `posted` and `left` name entries by their letters, `left`
// from the head of the list.
struct WalkStep {
  std::vector<EntryToAdd> adds = {};
  const char* remove = "";
  uint32_t advanceMs = 0;
  const char* posted = "";
  uint32_t wait = 0;
  const char* left = "";
};

struct WalkCase {
  const char* name;
  std::vector<WalkStep> steps;
  uint32_t walkMs = 0;  // how long each walk appears to take
};

SYSTEMTIME GivenTime(const EntryToAdd& a, Clock& clock) {
  SYSTEMTIME st;
  const uint64_t at = FileTimeToU64(clock.NowLocal()) + static_cast<uint64_t>(a.offsetSec) * kSpanSecond;
  EXPECT_TRUE(FileTimeToSystemTime(U64ToFileTime(at), &st));
  if (a.kind == ScheduleKind::Daily) {
    st.wHour = a.hour;
    st.wMinute = a.minute;
    st.wSecond = 0;
    st.wMilliseconds = 0;
  }
  return st;
}

// clang-format off
const WalkCase kWalkCases[] = {
    {"an empty list waits forever until an entry is added",
     {{.posted = "", .wait = kForever, .left = ""},
      {.adds = {{'a'}}, .posted = "a", .wait = kForever, .left = ""}}},

    {"startup tasks scheduled at one tick count get different ids and are all posted in one wake-up",
     {{.adds = {{.name = 'a', .taskFlags = kScheduleAtStartup},
                {.name = 'b', .taskFlags = kScheduleAtStartup},
                {.name = 'c', .taskFlags = kScheduleAtStartup}},
       .posted = "cba", .wait = kForever, .left = ""}}},

    {"two one-time entries due together are both posted in one wake-up, reasons unchanged",
     {{.adds = {{.name = 'a', .kind = ScheduleKind::At, .reason = ScheduleReason::ConnectionTimeLimit},
                {.name = 'b', .reason = ScheduleReason::ReconnectRetry},
                {.name = 'c', .kind = ScheduleKind::At, .offsetSec = 20}},
       .posted = "ba", .wait = 20000, .left = "c"}}},

    {"a one-time entry behind the head is posted and removed, the others kept and waited for",
     {{.adds = {{.name = 'a', .kind = ScheduleKind::At, .offsetSec = 60},
                {.name = 'b', .kind = ScheduleKind::At, .offsetSec = 0},
                {.name = 'c', .kind = ScheduleKind::At, .offsetSec = 120}},
       .posted = "b", .wait = kCap, .left = "ca"},
      {.advanceMs = 60000, .posted = "a", .wait = kCap, .left = "c"},
      {.advanceMs = 60000, .posted = "c", .wait = kForever, .left = ""}}},

    {"RemoveEntry in the middle of the list keeps the others",
     {{.adds = {{.name = 'a', .kind = ScheduleKind::At, .offsetSec = 10},
                {.name = 'b', .kind = ScheduleKind::At, .offsetSec = 20},
                {.name = 'c', .kind = ScheduleKind::At, .offsetSec = 30}},
       .remove = "b", .posted = "", .wait = 10000, .left = "ca"},
      {.advanceMs = 10000, .posted = "a", .wait = 20000, .left = "c"},
      {.advanceMs = 20000, .posted = "c", .wait = kForever, .left = ""}}},

    // Daily at 09:00 from Wednesday 10:00 is due Thursday; the machine then
    // sleeps until Saturday 10:00.
    {"a repeating entry several intervals in the past is posted once per wake-up, at most 30 s apart",
     {{.adds = {{.name = 'a', .kind = ScheduleKind::Daily, .hour = 9}}, .posted = "", .wait = kCap, .left = "a"},
      {.advanceMs = 3 * kDayMs, .posted = "a", .wait = kCap, .left = "a"},  // Thursday's
      {.advanceMs = kCap, .posted = "a", .wait = kCap, .left = "a"},        // Friday's
      {.advanceMs = kCap, .posted = "a", .wait = kCap, .left = "a"},        // Saturday's; next is Sunday
      {.advanceMs = kCap, .posted = "", .wait = kCap, .left = "a"}}},

    {"a repeating entry comes back one interval later",
     {{.adds = {{.name = 'a', .kind = ScheduleKind::Daily, .hour = 10}}, .posted = "a", .wait = kCap, .left = "a"},
      {.advanceMs = kDayMs - 1, .posted = "", .wait = 1, .left = "a"},
      {.advanceMs = 1, .posted = "a", .wait = kCap, .left = "a"}}},

    {"the wait runs to the soonest due time less the walk's own time, and not below 0",
     {{.adds = {{.name = 'a', .kind = ScheduleKind::At, .offsetSec = 10},
                {.name = 'b', .kind = ScheduleKind::At, .offsetSec = 20}},
       .posted = "", .wait = 9993, .left = "ba"},
      {.advanceMs = 9995, .posted = "", .wait = 0, .left = "ba"},
      {.advanceMs = 5, .posted = "a", .wait = 9993, .left = "b"}},
     7},
};
// clang-format on

TEST(SchedulerWalk, WalkTable) {
  for (const WalkCase& c : kWalkCases) {
    SCOPED_TRACE(c.name);
    SteppingClock clock(c.walkMs);
    clock.fake.SetLocal(Local(2026, 3, 11, 10));  // a Wednesday
    Scheduler scheduler(clock);
    PostRecorder window(clock);
    scheduler.SetTarget(&window);

    std::map<char, uint32_t> ids;
    std::map<uint32_t, char> names;
    std::map<char, ScheduleReason> reasons;
    std::vector<std::unique_ptr<Task>> tasks;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("wake-up " + std::to_string(i + 1));
      const WalkStep& step = c.steps[i];
      for (const EntryToAdd& a : step.adds) {
        uint32_t id = 0;
        if (a.taskFlags != 0) {
          tasks.push_back(std::make_unique<Task>());
          tasks.back()->EditSettings([&](TaskSettings& s, RunTexts&) { s.scheduleFlags = a.taskFlags; });
          id = scheduler.ScheduleTask(tasks.back().get());
          EXPECT_EQ(tasks.back()->scheduleEntryId, id);
        } else {
          id = scheduler.AddEntry(GivenTime(a, clock), a.kind, a.reason);
        }
        ASSERT_NE(id, 0u) << a.name;
        ASSERT_EQ(names.count(id), 0u) << a.name << " repeats id " << id;
        ids[a.name] = id;
        names[id] = a.name;
        reasons[a.name] = a.reason;
      }
      for (const char* r = step.remove; *r; ++r) EXPECT_TRUE(scheduler.RemoveEntry(ids[*r]));
      clock.fake.Advance(step.advanceMs);

      EXPECT_EQ(scheduler.RunOnce(), step.wait);

      std::string posted;
      for (const PostRecorder::Posted& p : window.Take()) {
        EXPECT_EQ(p.message, WM_SCHEDULE_DUE);
        const char name =
            names.count(static_cast<uint32_t>(p.wParam)) ? names[static_cast<uint32_t>(p.wParam)] : '?';
        posted += name;
        EXPECT_EQ(p.lParam, static_cast<intptr_t>(reasons[name])) << name;
      }
      EXPECT_EQ(posted, step.posted);
      std::string left;
      for (const ScheduleEntry& e : scheduler.Entries()) left += names.count(e.id) ? names[e.id] : '?';
      EXPECT_EQ(left, step.left);
    }
  }
}

// The id is the tick count when it is free; otherwise the next value above
// it that is not 0 and was not given out before in this run, also when the
// earlier entry has fired and is gone.
TEST(SchedulerIds, NeverZeroAndNeverRepeated) {
  FakeClock clock;
  clock.SetLocal(Local(2026, 3, 11, 10));
  Scheduler scheduler(clock);
  PostRecorder window(clock);
  scheduler.SetTarget(&window);
  const SYSTEMTIME now = clock.LocalSystemTime();

  struct IdCase {
    uint32_t tick;
    bool fireAll;  // let every entry fire before this one is added
    uint32_t id;
  };
  // clang-format off
  const IdCase kIds[] = {
      {1000,        false, 1000},         // the tick count itself
      {1000,        false, 1001},         // the same tick count again
      {1001,        false, 1002},         // a tick count that an earlier entry took
      {1000,        true,  1003},         // the earlier entries have fired and are gone
      {0,           false, 1},            // never 0
      {0,           true,  2},
      {0xFFFFFFFFu, false, 0xFFFFFFFFu},
      {0xFFFFFFFFu, false, 3},            // past the top, around to the free values
      {1002,        true,  1004},
  };
  // clang-format on
  for (const IdCase& c : kIds) {
    SCOPED_TRACE(c.tick);
    if (c.fireAll)
      while (!scheduler.Entries().empty()) scheduler.RunOnce();
    clock.SetTick(c.tick);
    EXPECT_EQ(scheduler.AddEntry(now, ScheduleKind::Now, ScheduleReason::ScheduledStart), c.id);
  }
  // An entry that is not made takes no id.
  clock.SetTick(5000);
  SYSTEMTIME past = now;
  past.wYear = 2025;
  EXPECT_EQ(scheduler.AddEntry(past, ScheduleKind::At, ScheduleReason::ScheduledStart), 0u);
  EXPECT_EQ(scheduler.AddEntry(now, ScheduleKind::Now, ScheduleReason::ScheduledStart), 5000u);
  EXPECT_FALSE(scheduler.RemoveEntry(4999));
}

}  // namespace
}  // namespace ov
