// When a task starts by itself: the two pure steps from a task's schedule
// settings to a due time.
//
//   ScheduleStart start;
//   if (ComputeScheduleStart(task->settings(), clock, &start)) {
//     DueTime due;
//     if (ComputeDueTime(start.time, start.kind, clock.NowLocal(), &due)) ...
//   }
//
// ComputeScheduleStart reads the kind bits of scheduleFlags and the "already
// ran" rules and gives a calendar time with a kind; ComputeDueTime turns that
// into the first local due time and the repeat interval.  The Scheduler runs
// them in ScheduleTask and AddEntry; they are apart so that every rule can be
// checked at a chosen moment.
//
// All times are local.  Spans are plain numbers added to a file time; a
// month goes by the calendar: a monthly day that a month does not have (the
// 31st in April) is that month's last day, and no month is skipped.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/time_types.h"
#include "tasks/task_settings.h"

namespace ov {

// How a given calendar time becomes the first due time.
enum class ScheduleKind {
  Now,      // due at once, fires once
  At,       // at the given date, hour and minute; none when that has passed
  Daily,    // at the given hour and minute, today or tomorrow
  Weekly,   // on the given day of the week (wDayOfWeek) at hour and minute
  Monthly,  // on the given day of the month (wDay) at hour and minute
};

// The spans of the schedule, in 100-ns units.
constexpr uint64_t kSpanSecond = kFileTimeSecond;
constexpr uint64_t kSpanMinute = kFileTimeMinute;
constexpr uint64_t kSpanHour = kFileTimeHour;
constexpr uint64_t kSpanDay = kFileTimeDay;
constexpr uint64_t kSpanWeek = 7 * kSpanDay;

// What ScheduleTask hands to AddEntry.
struct ScheduleStart {
  SYSTEMTIME time;  // local; which fields count depends on the kind
  ScheduleKind kind = ScheduleKind::Now;
  // A once-only date that passed while nothing ran the task, made up for
  // now (kind Now): the local time it was planned for.  Zero otherwise.
  SYSTEMTIME missed{};
  bool late = false;
};

// Whether a once-only date that has passed is made up for.  Tasks loaded
// from the settings file at a start are: their date passed while neither
// the program nor the daemon ran, and a user expects the start late rather
// than never.  A task made or changed now keeps the plain rule (no entry),
// so that a date given in the past is said to be past.
enum class MissedStart { Skip, CatchUp };

// From the schedule settings at the clock's present moment.  False when the
// settings ask for no start now: no kind bit, a once-only task that already
// succeeded, or a daily, weekly or monthly task that already ran in this
// day, week or month.  With MissedStart::CatchUp a once-only date that has
// passed, without a success since, gives kind Now and `late`.
[[nodiscard]] bool ComputeScheduleStart(const TaskSettings& settings, Clock& clock, ScheduleStart* out,
                                        MissedStart missed = MissedStart::Skip);

struct DueTime {
  uint64_t due = 0;       // local file time
  uint64_t interval = 0;  // daily and weekly: the span to the next time
  uint16_t monthDay = 0;  // monthly: the day of the month it comes back on (1..31)
  bool Repeats() const { return interval != 0 || monthDay != 0; }
};

// The same time of day in the month after `due`'s, on `monthDay` or that
// month's last day when it is shorter.
uint64_t NextMonthlyDue(uint64_t due, uint16_t monthDay);


// The first due time of `given` and `kind`, computed at local time `now`.
// False when there is none: an `At` time that has passed, a calendar time
// that does not exist (month 0, hour 24, ...), or a weekday or month day out
// of range.
[[nodiscard]] bool ComputeDueTime(const SYSTEMTIME& given, ScheduleKind kind, const FILETIME& now,
                                  DueTime* out);

}  // namespace ov
