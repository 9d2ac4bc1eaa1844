#include "scheduler/schedule_time.h"

#include <algorithm>

namespace ov {

namespace {

int64_t DayNumber(const SYSTEMTIME& st) {
  return DaysFromCivil(st.wYear, st.wMonth, st.wDay);
}

bool SameDay(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

bool SameMonth(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth;
}

// Whether `last` and `soon` fall in the same week, counted from Sunday.  The
// days between them are counted by calendar date, so that a success late on
// last week's Saturday is not taken for one of this week because fewer than
// 24-hour spans have passed since.  When `last` is after `soon` the clock
// was set back; the week is then the one of `last`.
bool SameWeek(const SYSTEMTIME& last, const SYSTEMTIME& soon) {
  const int64_t lastDay = DayNumber(last);
  const int64_t soonDay = DayNumber(soon);
  if (lastDay <= soonDay) return soonDay - lastDay <= soon.wDayOfWeek;
  return lastDay - soonDay <= last.wDayOfWeek;
}

}  // namespace

bool ComputeScheduleStart(const TaskSettings& settings, Clock& clock, ScheduleStart* out,
                          MissedStart missed) {
  const int32_t flags = settings.scheduleFlags;
  const bool succeeded = settings.HasSucceeded();

  // 1. The last success, in local time.
  SYSTEMTIME last;
  if (succeeded && !FileTimeToSystemTime(clock.UtcToLocal(settings.lastSuccessTime), &last))
    last = SYSTEMTIME{};

  // 2. "Soon": two seconds from now.  Every start time begins as a copy.
  SYSTEMTIME soon;
  if (!FileTimeToSystemTime(U64ToFileTime(FileTimeToU64(clock.NowLocal()) + 2 * kSpanSecond), &soon))
    return false;
  ScheduleStart start;
  start.time = soon;
  auto takeTimeOfDay = [&] {
    if (flags & kScheduleTimeGiven) {
      start.time.wHour = settings.scheduleTime.wHour;
      start.time.wMinute = settings.scheduleTime.wMinute;
      start.time.wSecond = 0;
    }
  };

  // 3. The first kind bit that is set decides.
  if (flags & kScheduleAtStartup) {
    start.kind = ScheduleKind::Now;
  } else if (flags & kScheduleOnceThisRun) {
    if (succeeded) return false;
    start.kind = ScheduleKind::Now;
  } else if (flags & kScheduleOnceAtDate) {
    start.kind = ScheduleKind::At;
    start.time.wYear = settings.scheduleDate.wYear;
    start.time.wMonth = settings.scheduleDate.wMonth;
    start.time.wDay = settings.scheduleDate.wDay;
    takeTimeOfDay();
    FILETIME planned;
    const FILETIME now = clock.NowLocal();
    if (missed == MissedStart::CatchUp && SystemTimeToFileTime(start.time, &planned) &&
        FileTimeToU64(planned) < FileTimeToU64(now)) {
      // Made up for once: a success after the planned time means it ran.
      FILETIME lastLocal = succeeded ? clock.UtcToLocal(settings.lastSuccessTime) : FILETIME{};
      if (succeeded && FileTimeToU64(lastLocal) >= FileTimeToU64(planned)) return false;
      start.missed = start.time;
      start.late = true;
      start.time = soon;
      start.kind = ScheduleKind::Now;
    }
  } else if (flags & kScheduleDaily) {
    start.kind = ScheduleKind::Daily;
    if (flags & kScheduleTimeGiven) {
      takeTimeOfDay();
    } else if (succeeded && SameDay(last, soon)) {
      return false;  // already ran today
    }
  } else if (flags & kScheduleWeekly) {
    start.kind = ScheduleKind::Weekly;
    if (flags & kScheduleOnWeekday) {
      if (!IsValidScheduleWeekday(settings.scheduleWeekday)) return false;
      start.time.wDayOfWeek = static_cast<uint16_t>(settings.scheduleWeekday);
      takeTimeOfDay();
    } else if (succeeded && SameWeek(last, soon)) {
      return false;  // already ran this week
    }
  } else if (flags & kScheduleMonthly) {
    start.kind = ScheduleKind::Monthly;
    if (flags & kScheduleOnMonthDay) {
      if (!IsValidScheduleMonthDay(settings.scheduleMonthDay)) return false;
      start.time.wDay = static_cast<uint16_t>(settings.scheduleMonthDay);
      takeTimeOfDay();
    } else if (succeeded && SameMonth(last, soon)) {
      return false;  // already ran this month
    }
  } else {
    return false;  // no schedule
  }
  *out = start;
  return true;
}

namespace {

uint64_t AtDay(SYSTEMTIME st, int year, int month, uint16_t monthDay) {
  st.wYear = static_cast<uint16_t>(year);
  st.wMonth = static_cast<uint16_t>(month);
  st.wDay = static_cast<uint16_t>(std::min<int>(monthDay, DaysInMonth(year, month)));
  FILETIME ft;
  return SystemTimeToFileTime(st, &ft) ? FileTimeToU64(ft) : 0;
}

}  // namespace

uint64_t NextMonthlyDue(uint64_t due, uint16_t monthDay) {
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(U64ToFileTime(due), &st)) return due;
  const int month = st.wMonth == 12 ? 1 : st.wMonth + 1;
  const int year = st.wMonth == 12 ? st.wYear + 1 : st.wYear;
  const uint64_t next = AtDay(st, year, month, monthDay);
  return next > due ? next : due;
}

bool ComputeDueTime(const SYSTEMTIME& given, ScheduleKind kind, const FILETIME& now, DueTime* out) {
  const uint64_t nowValue = FileTimeToU64(now);
  if (kind == ScheduleKind::Now) {
    *out = DueTime{nowValue, 0, 0};
    return true;
  }
  if (kind == ScheduleKind::Weekly && !IsValidScheduleWeekday(given.wDayOfWeek)) return false;
  if (kind == ScheduleKind::Monthly && !IsValidScheduleMonthDay(given.wDay)) return false;
  SYSTEMTIME today;
  if (!FileTimeToSystemTime(now, &today)) return false;

  // Today at the given hour and minute, with the given second; `At` also
  // takes the given date.
  SYSTEMTIME work = today;
  work.wSecond = given.wSecond;
  work.wMilliseconds = given.wMilliseconds;
  work.wHour = given.wHour;
  work.wMinute = given.wMinute;
  if (kind == ScheduleKind::At) {
    work.wYear = given.wYear;
    work.wMonth = given.wMonth;
    work.wDay = given.wDay;
  }
  FILETIME workTime;
  if (!SystemTimeToFileTime(work, &workTime)) return false;
  uint64_t due = FileTimeToU64(workTime);

  DueTime result;
  switch (kind) {
    case ScheduleKind::At:
      if (nowValue > due) return false;
      break;
    case ScheduleKind::Daily:
      if (due < nowValue) due += kSpanDay;
      result.interval = kSpanDay;
      break;
    case ScheduleKind::Weekly: {
      // Forward to the next day with that weekday, or by a week when it is
      // today and the time has passed.
      const int wanted = given.wDayOfWeek, current = today.wDayOfWeek;
      if (wanted == current) {
        if (due < nowValue) due += kSpanWeek;
      } else {
        const int days = wanted > current ? wanted - current : 7 - (current - wanted);
        due += static_cast<uint64_t>(days) * kSpanDay;
      }
      result.interval = kSpanWeek;
      break;
    }
    case ScheduleKind::Monthly:
      // This month's day (its last day when it is shorter), or next
      // month's when that has passed.
      due = AtDay(work, today.wYear, today.wMonth, given.wDay);
      if (due == 0) return false;
      if (due < nowValue) due = NextMonthlyDue(due, given.wDay);
      result.monthDay = given.wDay;
      break;
    case ScheduleKind::Now:
      break;
  }
  result.due = due;
  *out = result;
  return true;
}

}  // namespace ov
