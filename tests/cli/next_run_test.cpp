#include "cli/next_run.h"

#include <gtest/gtest.h>

#include "cli/schedule_option.h"
#include "tests/support/fake_clock.h"

namespace ov::cli {
namespace {

TEST(NextRun, TheSchedulersOwnDueTimeAtThePresentMoment) {
  testing::FakeClock clock(60);
  clock.SetLocal(SYSTEMTIME{2026, 12, 3, 16, 9, 0, 0, 0});  // Wednesday 09:00
  FILETIME succeeded;
  ASSERT_TRUE(SystemTimeToFileTime(SYSTEMTIME{2026, 12, 3, 16, 7, 0, 0, 0}, &succeeded));
  struct Case {
    const char* schedule;
    bool ranBefore;
    const char* next;
  };
  const Case cases[] = {
      {"none", false, "-"},
      {"startup", true, "daemon start"},
      {"once", false, "daemon start"},
      {"once", true, "-"},  // done: removed after its run
      {"at=2026-12-20T08:30", false, "2026-12-20 08:30"},
      // A date that passed without a run is made up for at the daemon's start.
      {"at=2026-12-16T08:59", false, "daemon start (late)"},  // passed a minute ago
      {"at=2020-01-01", false, "daemon start (late)"},
      {"at=2026-12-16T06:00", true, "-"},            // the run after it was the one
      {"at=2026-12-16", false, "2026-12-16 09:00"},  // today, without a time: at once
      {"daily=08:00", false, "2026-12-17 08:00"},
      {"daily=10:00", false, "2026-12-16 10:00"},
      {"daily", true, "-"},  // already ran today
      {"weekly=mon@08:00", false, "2026-12-21 08:00"},
      {"monthly=10@07:15", false, "2027-01-10 07:15"},  // the 10th of the next month
  };
  for (const Case& c : cases) {
    ScheduleOption option;
    std::string error;
    ASSERT_TRUE(ParseSchedule(c.schedule, &option, &error)) << error;
    TaskSettings s;
    s.scheduleFlags = option.flags;
    s.scheduleTime = option.time;
    s.scheduleDate = option.date;
    s.scheduleWeekday = option.weekday;
    s.scheduleMonthDay = option.monthDay;
    s.lastSuccessTime = c.ranBefore ? clock.LocalToUtc(succeeded) : FILETIME{};
    EXPECT_EQ(NextRunText(s, clock), c.next) << c.schedule << (c.ranBefore ? " after a run" : "");
  }
}

}  // namespace
}  // namespace ov::cli
