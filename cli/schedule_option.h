// The --schedule option of `ottervane add`: the schedule kinds in words,
// turned into the settings record's scheduleFlags and the fields they use,
// and back.
//
//   ScheduleOption s;
//   if (ParseSchedule("weekly=mon@08:30", &s, &error)) ...
//   // s.flags == kScheduleWeekly | kScheduleOnWeekday | kScheduleTimeGiven
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/time_types.h"
#include "tasks/task_settings.h"

namespace ov::cli {

// A schedule in the terms of the settings record.
struct ScheduleOption {
  int32_t flags = kScheduleOnceThisRun;
  SYSTEMTIME time = {};  // hour and minute, with kScheduleTimeGiven
  SYSTEMTIME date = {};  // year, month and day, for kScheduleOnceAtDate
  int32_t weekday = 0;   // 0 = Sunday, with kScheduleOnWeekday
  int32_t monthDay = 0;  // 1..31, with kScheduleOnMonthDay
};

// The kinds: startup, once, at=YYYY-MM-DD[THH:MM], daily[=HH:MM],
// weekly[=DAY[@HH:MM]] (DAY: sun..sat, sunday..saturday or 0-6),
// monthly[=N[@HH:MM]] (N: 1-31), none.  False with a message for anything
// else, and for a date or time that does not exist.
[[nodiscard]] bool ParseSchedule(std::string_view text, ScheduleOption* out, std::string* error);

// The schedule of a record in the same words ("daily=08:30", "none").
std::string DescribeSchedule(const TaskSettings& settings);

// A decimal number of at most nine digits, without sign.
[[nodiscard]] bool ParseDecimal(std::string_view text, int32_t* out);

}  // namespace ov::cli
