// The first scheduled start of a task: ScheduleTask at a chosen moment,
// through AddEntry into the scheduler's list.
#include <gtest/gtest.h>

#include "engine/task.h"
#include "scheduler/scheduler.h"
#include "tests/scheduler/local_times.h"
#include "tests/support/fake_clock.h"

namespace ov {
namespace {

using testing::CentralEuropeanClock;
using testing::FakeClock;
using testing::FileTimeOf;
using testing::Local;
using testing::TimeText;

// 2026-03-08 is a Sunday; the 11th a Wednesday.
const SYSTEMTIME kWed10 = Local(2026, 3, 11, 10, 0, 0);
const SYSTEMTIME kNoTime = {};  // wYear 0: never succeeded / no entry expected

struct NextRunCase {
  const char* name;
  SYSTEMTIME now;  // local
  int32_t flags;
  uint16_t hour = 0, minute = 0;  // scheduleTime
  SYSTEMTIME date = {};           // scheduleDate
  int32_t weekday = 0;            // scheduleWeekday
  int32_t monthDay = 0;           // scheduleMonthDay
  SYSTEMTIME last = kNoTime;      // last success, local
  SYSTEMTIME due = kNoTime;       // the entry's due time; none when wYear is 0
  uint64_t interval = 0;
  uint16_t repeatDay = 0;         // a monthly entry's day
  bool europe = false;            // central European time with its changes, else UTC + 1 h all year
  MissedStart missed = MissedStart::Skip;  // CatchUp: the task was loaded at a start
  bool late = false;                       // the entry makes up for a missed date
};

constexpr int32_t kWeekdayAt = kScheduleWeekly | kScheduleOnWeekday | kScheduleTimeGiven;
constexpr int32_t kMonthDayAt = kScheduleMonthly | kScheduleOnMonthDay | kScheduleTimeGiven;

// clang-format off
const NextRunCase kCases[] = {
    // Once on this run, and the order in which the kind bits are tested.
    {.name = "once on this run, never succeeded: at once", .now = kWed10, .flags = kScheduleOnceThisRun,
     .due = kWed10},
    {.name = "once on this run after a success: none", .now = kWed10, .flags = kScheduleOnceThisRun,
     .last = Local(2026, 3, 10, 15)},
    {.name = "every program start, also after a success", .now = kWed10, .flags = kScheduleAtStartup,
     .last = Local(2026, 3, 10, 15), .due = kWed10},
    {.name = "once on this run is tested before daily", .now = kWed10,
     .flags = kScheduleOnceThisRun | kScheduleDaily | kScheduleTimeGiven, .hour = 8,
     .last = Local(2026, 3, 10, 15)},
    {.name = "no kind bit: none", .now = kWed10, .flags = kScheduleTimeGiven | kScheduleOnWeekday},

    // Once at a date.
    {.name = "once at a date in the past: none", .now = kWed10, .flags = kScheduleOnceAtDate | kScheduleTimeGiven,
     .hour = 8, .date = Local(2026, 3, 10)},
    {.name = "once at a later date and time", .now = kWed10, .flags = kScheduleOnceAtDate | kScheduleTimeGiven,
     .hour = 8, .minute = 30, .date = Local(2026, 4, 2), .due = Local(2026, 4, 2, 8, 30)},
    {.name = "once at today's date without a time: two seconds from now", .now = kWed10,
     .flags = kScheduleOnceAtDate, .date = Local(2026, 3, 11), .due = Local(2026, 3, 11, 10, 0, 2)},
    {.name = "once at a date that was never set: none", .now = kWed10, .flags = kScheduleOnceAtDate},
    // A date missed while nothing ran is made up for once, at a start.
    {.name = "a missed date, loaded at a start: at once, late", .now = kWed10,
     .flags = kScheduleOnceAtDate | kScheduleTimeGiven, .hour = 8, .date = Local(2026, 3, 10), .due = kWed10,
     .missed = MissedStart::CatchUp, .late = true},
    {.name = "a missed date with a success before it: at once, late", .now = kWed10,
     .flags = kScheduleOnceAtDate | kScheduleTimeGiven, .hour = 8, .date = Local(2026, 3, 10),
     .last = Local(2026, 3, 9, 12), .due = kWed10, .missed = MissedStart::CatchUp, .late = true},
    {.name = "a missed date that was made up for (a success after it): none", .now = kWed10,
     .flags = kScheduleOnceAtDate | kScheduleTimeGiven, .hour = 8, .date = Local(2026, 3, 10),
     .last = Local(2026, 3, 10, 9), .missed = MissedStart::CatchUp},
    {.name = "a later date, loaded at a start: at its time, not late", .now = kWed10,
     .flags = kScheduleOnceAtDate | kScheduleTimeGiven, .hour = 8, .minute = 30, .date = Local(2026, 4, 2),
     .due = Local(2026, 4, 2, 8, 30), .missed = MissedStart::CatchUp},

    // Daily.
    {.name = "daily 08:00 computed at 09:00: tomorrow 08:00:00", .now = Local(2026, 3, 11, 9, 0, 30),
     .flags = kScheduleDaily | kScheduleTimeGiven, .hour = 8, .due = Local(2026, 3, 12, 8), .interval = kSpanDay},
    {.name = "daily 08:00 computed at 07:59:59: today 08:00:00", .now = Local(2026, 3, 11, 7, 59, 59),
     .flags = kScheduleDaily | kScheduleTimeGiven, .hour = 8, .due = Local(2026, 3, 11, 8), .interval = kSpanDay},
    // 00:30 here is still the day before by UTC: the success is compared in local time.
    {.name = "daily at any time after a success today: none", .now = kWed10, .flags = kScheduleDaily,
     .last = Local(2026, 3, 11, 0, 30)},
    {.name = "daily at any time after a success yesterday: two seconds from now, every day", .now = kWed10,
     .flags = kScheduleDaily, .last = Local(2026, 3, 10, 22), .due = Local(2026, 3, 11, 10, 0, 2),
     .interval = kSpanDay},

    // Weekly on a day of the week.
    {.name = "weekly on Monday from Wednesday: in 5 days", .now = Local(2026, 3, 11, 9), .flags = kWeekdayAt,
     .hour = 8, .weekday = 1, .due = Local(2026, 3, 16, 8), .interval = kSpanWeek},
    {.name = "weekly on Monday from Saturday: in 2 days", .now = Local(2026, 3, 14, 9), .flags = kWeekdayAt,
     .hour = 8, .weekday = 1, .due = Local(2026, 3, 16, 8), .interval = kSpanWeek},
    {.name = "weekly on Monday, on Monday before the time: today", .now = Local(2026, 3, 9, 7),
     .flags = kWeekdayAt, .hour = 8, .weekday = 1, .due = Local(2026, 3, 9, 8), .interval = kSpanWeek},
    {.name = "weekly on Monday, on Monday after the time: next Monday", .now = Local(2026, 3, 9, 9),
     .flags = kWeekdayAt, .hour = 8, .weekday = 1, .due = Local(2026, 3, 16, 8), .interval = kSpanWeek},
    {.name = "weekly on Friday without a time: Friday at this time", .now = kWed10,
     .flags = kScheduleWeekly | kScheduleOnWeekday, .weekday = 5, .due = Local(2026, 3, 13, 10, 0, 2),
     .interval = kSpanWeek},

    // Weekly at any day: the week counts from Sunday.
    {.name = "weekly at any day, success this Sunday, today Wednesday: none", .now = kWed10,
     .flags = kScheduleWeekly, .last = Local(2026, 3, 8, 12)},
    {.name = "weekly at any day, success 5 days ago, today Tuesday: two seconds from now, every week",
     .now = Local(2026, 3, 10, 10), .flags = kScheduleWeekly, .last = Local(2026, 3, 5, 10),
     .due = Local(2026, 3, 10, 10, 0, 2), .interval = kSpanWeek},
    {.name = "weekly at any day, success late last Saturday, today early Wednesday: due",
     .now = Local(2026, 3, 11, 1), .flags = kScheduleWeekly, .last = Local(2026, 3, 7, 23),
     .due = Local(2026, 3, 11, 1, 0, 2), .interval = kSpanWeek},
    {.name = "weekly at any day, clock set back within the success's week: none", .now = Local(2026, 3, 9, 10),
     .flags = kScheduleWeekly, .last = kWed10},
    {.name = "weekly at any day, clock set back to the week before: due", .now = Local(2026, 3, 6, 10),
     .flags = kScheduleWeekly, .last = Local(2026, 3, 9, 10), .due = Local(2026, 3, 6, 10, 0, 2),
     .interval = kSpanWeek},

    // Monthly: by the calendar.
    {.name = "monthly on day 10 from day 25: the 10th of next month", .now = Local(2026, 3, 25, 9),
     .flags = kMonthDayAt, .hour = 8, .monthDay = 10, .due = Local(2026, 4, 10, 8), .repeatDay = 10},
    {.name = "monthly on day 10 from day 3: in 7 days", .now = Local(2026, 3, 3, 9), .flags = kMonthDayAt,
     .hour = 8, .monthDay = 10, .due = Local(2026, 3, 10, 8), .repeatDay = 10},
    {.name = "monthly on day 10, on day 10 after the time: next month's 10th", .now = Local(2026, 3, 10, 9),
     .flags = kMonthDayAt, .hour = 8, .monthDay = 10, .due = Local(2026, 4, 10, 8), .repeatDay = 10},
    {.name = "monthly on day 5 from December: January of the next year", .now = Local(2026, 12, 20, 9),
     .flags = kMonthDayAt, .hour = 8, .monthDay = 5, .due = Local(2027, 1, 5, 8), .repeatDay = 5},
    {.name = "monthly at any day after a success this month: none", .now = Local(2026, 3, 25, 10),
     .flags = kScheduleMonthly, .last = Local(2026, 3, 1, 8)},
    {.name = "monthly at any day after a success last month: two seconds from now, every month on that day",
     .now = Local(2026, 3, 25, 10), .flags = kScheduleMonthly, .last = Local(2026, 2, 28, 8),
     .due = Local(2026, 3, 25, 10, 0, 2), .repeatDay = 25},

    // Month ends and leap years: a day the month does not have is its last day.
    {.name = "monthly on the 31st from 25 February: 28 February", .now = Local(2026, 2, 25, 9),
     .flags = kMonthDayAt, .hour = 8, .monthDay = 31, .due = Local(2026, 2, 28, 8), .repeatDay = 31},
    {.name = "monthly on the 31st from 31 January after the time: 28 February, not March",
     .now = Local(2026, 1, 31, 9), .flags = kMonthDayAt, .hour = 8, .monthDay = 31, .due = Local(2026, 2, 28, 8),
     .repeatDay = 31},
    {.name = "monthly on the 31st from 15 April: 30 April", .now = Local(2026, 4, 15, 9), .flags = kMonthDayAt,
     .hour = 8, .monthDay = 31, .due = Local(2026, 4, 30, 8), .repeatDay = 31},
    {.name = "monthly on the 30th in a leap February: the 29th", .now = Local(2028, 2, 10, 9),
     .flags = kMonthDayAt, .hour = 8, .monthDay = 30, .due = Local(2028, 2, 29, 8), .repeatDay = 30},
    {.name = "monthly on the 29th from 29 February after the time: 29 March", .now = Local(2028, 2, 29, 9),
     .flags = kMonthDayAt, .hour = 8, .monthDay = 29, .due = Local(2028, 3, 29, 8), .repeatDay = 29},

    // Days out of range are refused.
    {.name = "weekly on weekday 9: none", .now = kWed10, .flags = kWeekdayAt, .hour = 8, .weekday = 9},
    {.name = "weekly on weekday -1: none", .now = kWed10, .flags = kWeekdayAt, .hour = 8, .weekday = -1},
    {.name = "monthly on day 32: none", .now = kWed10, .flags = kMonthDayAt, .hour = 8, .monthDay = 32},
    {.name = "monthly on day 0: none", .now = kWed10, .flags = kMonthDayAt, .hour = 8, .monthDay = 0},

    // Across the changes of summer time (29 March and 25 October 2026): the
    // last success is in local time by the rules of its own moment.
    {.name = "daily at any time, success late yesterday in winter time, today in summer time: due",
     .now = Local(2026, 3, 29, 10), .flags = kScheduleDaily, .last = Local(2026, 3, 28, 23, 30),
     .due = Local(2026, 3, 29, 10, 0, 2), .interval = kSpanDay, .europe = true},
    {.name = "daily at any time, success early today in summer time, now in winter time: none",
     .now = Local(2026, 10, 25, 10), .flags = kScheduleDaily, .last = Local(2026, 10, 25, 0, 30), .europe = true},
    {.name = "weekly at any day, success late last Saturday in winter time, today Sunday in summer time: due",
     .now = Local(2026, 3, 29, 12), .flags = kScheduleWeekly, .last = Local(2026, 3, 28, 23, 30),
     .due = Local(2026, 3, 29, 12, 0, 2), .interval = kSpanWeek, .europe = true},
    {.name = "daily at 08:00 the evening before the spring change: 08:00 on the clock after it",
     .now = Local(2026, 3, 28, 21), .flags = kScheduleDaily | kScheduleTimeGiven, .hour = 8,
     .due = Local(2026, 3, 29, 8), .interval = kSpanDay, .europe = true},
};
// clang-format on

TEST(ScheduleTask, NextRunTable) {
  for (const NextRunCase& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeClock fixed(60);  // local time is UTC + 1 h
    CentralEuropeanClock europe;
    Clock& clock = c.europe ? static_cast<Clock&>(europe) : fixed;
    if (c.europe) {
      europe.SetLocal(c.now);
    } else {
      fixed.SetLocal(c.now);
    }
    Scheduler scheduler(clock);
    Task task;
    task.EditSettings([&](TaskSettings& s, RunTexts&) {
      s.scheduleFlags = c.flags;
      s.scheduleTime.wHour = c.hour;
      s.scheduleTime.wMinute = c.minute;
      s.scheduleTime.wSecond = 45;  // never used
      s.scheduleDate = c.date;
      s.scheduleWeekday = c.weekday;
      s.scheduleMonthDay = c.monthDay;
      if (c.last.wYear != 0) s.lastSuccessTime = clock.LocalToUtc(U64ToFileTime(FileTimeOf(c.last)));
    });
    ASSERT_EQ(task.settings().HasSucceeded(), c.last.wYear != 0);
    task.scheduleEntryId = 77;  // left from an earlier schedule

    const uint32_t id = scheduler.ScheduleTask(&task, c.missed);
    EXPECT_EQ(task.scheduleEntryId, id);
    EXPECT_EQ(task.missedStart.has_value(), c.late);
    const std::vector<ScheduleEntry> entries = scheduler.Entries();
    if (c.due.wYear == 0) {
      EXPECT_EQ(id, 0u);
      EXPECT_TRUE(entries.empty());
      continue;
    }
    ASSERT_NE(id, 0u);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, id);
    EXPECT_EQ(entries[0].reason, ScheduleReason::ScheduledStart);
    EXPECT_EQ(TimeText(entries[0].dueTime), TimeText(FileTimeOf(c.due)));
    EXPECT_EQ(entries[0].interval, c.interval);
    EXPECT_EQ(entries[0].monthDay, c.repeatDay);
  }
}

// A monthly entry comes back on its day every month, on the last day of a
// month that is shorter, and never skips a month.
TEST(ScheduleTask, MonthlyEntryComesBackEveryMonth) {
  SYSTEMTIME at = Local(2027, 12, 31, 8);
  uint64_t due = FileTimeOf(at);
  const char* const expected[] = {"2028-01-31", "2028-02-29", "2028-03-31", "2028-04-30", "2028-05-31",
                                  "2028-06-30", "2028-07-31", "2028-08-31", "2028-09-30", "2028-10-31",
                                  "2028-11-30", "2028-12-31", "2029-01-31", "2029-02-28"};
  for (const char* day : expected) {
    due = NextMonthlyDue(due, 31);
    EXPECT_EQ(TimeText(due).substr(4, 10), day);
    EXPECT_EQ(TimeText(due).substr(15), "08:00:00.000");
  }
}

}  // namespace
}  // namespace ov
