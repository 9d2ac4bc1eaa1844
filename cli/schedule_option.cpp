#include "cli/schedule_option.h"

#include <cstdio>

#include "common/text_helpers.h"

namespace ov::cli {

namespace {

const char* const kDayNames[7] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
const char* const kLongDayNames[7] = {"sunday",   "monday", "tuesday", "wednesday",
                                      "thursday", "friday", "saturday"};

bool Fail(std::string* error, std::string message) {
  *error = std::move(message);
  return false;
}

// "HH:MM" with hour 0-23 and minute 0-59.
bool ParseClock(std::string_view text, SYSTEMTIME* out) {
  if (text.size() != 5 || text[2] != ':') return false;
  int32_t h = 0, m = 0;
  if (!ParseDecimal(text.substr(0, 2), &h) || !ParseDecimal(text.substr(3, 2), &m)) return false;
  if (h > 23 || m > 59) return false;
  out->wHour = static_cast<uint16_t>(h);
  out->wMinute = static_cast<uint16_t>(m);
  return true;
}

// "YYYY-MM-DD" of a date that exists.
bool ParseDate(std::string_view text, SYSTEMTIME* out) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int32_t y = 0, mo = 0, d = 0;
  if (!ParseDecimal(text.substr(0, 4), &y) || !ParseDecimal(text.substr(5, 2), &mo) ||
      !ParseDecimal(text.substr(8, 2), &d))
    return false;
  if (y < 1601 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo)) return false;
  out->wYear = static_cast<uint16_t>(y);
  out->wMonth = static_cast<uint16_t>(mo);
  out->wDay = static_cast<uint16_t>(d);
  return true;
}

bool ParseWeekday(std::string_view text, int32_t* out) {
  for (int i = 0; i < 7; ++i) {
    if (EqualsNoCase(text, kDayNames[i]) || EqualsNoCase(text, kLongDayNames[i])) {
      *out = i;
      return true;
    }
  }
  return ParseDecimal(text, out) && *out <= 6;
}

}  // namespace

bool ParseDecimal(std::string_view text, int32_t* out) {
  if (text.empty() || text.size() > 9) return false;
  int32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *out = v;
  return true;
}

bool ParseSchedule(std::string_view text, ScheduleOption* out, std::string* error) {
  ScheduleOption s;
  const size_t eq = text.find('=');
  const std::string_view kind = text.substr(0, eq);
  const bool hasValue = eq != std::string_view::npos;
  const std::string_view value = hasValue ? text.substr(eq + 1) : std::string_view{};
  // "DAY@HH:MM" or "N@HH:MM": the part before "@", and the time after it.
  auto splitAt = [&](std::string_view* day) {
    const size_t at = value.find('@');
    *day = value.substr(0, at);
    if (at == std::string_view::npos) return true;
    s.flags |= kScheduleTimeGiven;
    return ParseClock(value.substr(at + 1), &s.time);
  };
  std::string what = "'";  // appended: g++ 12 at -O3 warns wrongly about "x" + std::string
  what.append(text);
  what += "'";
  if (kind == "startup" || kind == "once" || kind == "none") {
    if (hasValue) return Fail(error, what + ": '" + std::string(kind) + "' takes no value");
    s.flags = kind == "startup" ? kScheduleAtStartup : kind == "once" ? kScheduleOnceThisRun : 0;
  } else if (kind == "at") {
    s.flags = kScheduleOnceAtDate;
    const size_t t = value.find('T');
    if (!ParseDate(value.substr(0, t), &s.date))
      return Fail(error, what + ": expected at=YYYY-MM-DD[THH:MM]");
    if (t != std::string_view::npos) {
      s.flags |= kScheduleTimeGiven;
      if (!ParseClock(value.substr(t + 1), &s.time))
        return Fail(error, what + ": expected at=YYYY-MM-DD[THH:MM]");
    }
  } else if (kind == "daily") {
    s.flags = kScheduleDaily;
    if (hasValue) {
      s.flags |= kScheduleTimeGiven;
      if (!ParseClock(value, &s.time)) return Fail(error, what + ": expected daily or daily=HH:MM");
    }
  } else if (kind == "weekly") {
    s.flags = kScheduleWeekly;
    if (hasValue) {
      s.flags |= kScheduleOnWeekday;
      std::string_view day;
      if (!splitAt(&day) || !ParseWeekday(day, &s.weekday))
        return Fail(error, what + ": expected weekly or weekly=DAY[@HH:MM] (DAY: sun..sat or 0-6)");
    }
  } else if (kind == "monthly") {
    s.flags = kScheduleMonthly;
    if (hasValue) {
      s.flags |= kScheduleOnMonthDay;
      std::string_view day;
      if (!splitAt(&day) || !ParseDecimal(day, &s.monthDay) || s.monthDay < 1 || s.monthDay > 31)
        return Fail(error, what + ": expected monthly or monthly=N[@HH:MM] (N: 1-31)");
    }
  } else {
    return Fail(error, what + ": expected startup, once, at=..., daily, weekly, monthly or none");
  }
  *out = s;
  return true;
}

std::string DescribeSchedule(const TaskSettings& s) {
  char clock[8];
  std::snprintf(clock, sizeof clock, "%02u:%02u", s.scheduleTime.wHour % 100u, s.scheduleTime.wMinute % 100u);
  const bool timed = (s.scheduleFlags & kScheduleTimeGiven) != 0;
  switch (s.ScheduleKind()) {
    case 0:
      return "none";
    case kScheduleAtStartup:
      return "startup";
    case kScheduleOnceThisRun:
      return "once";
    case kScheduleOnceAtDate: {
      char date[16];
      std::snprintf(date, sizeof date, "%04u-%02u-%02u", s.scheduleDate.wYear % 10000u,
                    s.scheduleDate.wMonth % 100u, s.scheduleDate.wDay % 100u);
      return std::string("at=") + date + (timed ? std::string("T") + clock : "");
    }
    case kScheduleDaily:
      return timed ? std::string("daily=") + clock : "daily";
    case kScheduleWeekly:
      if (!(s.scheduleFlags & kScheduleOnWeekday)) return "weekly";
      return std::string("weekly=") + kDayNames[static_cast<uint32_t>(s.scheduleWeekday) % 7] +
             (timed ? std::string("@") + clock : "");
    case kScheduleMonthly:
      if (!(s.scheduleFlags & kScheduleOnMonthDay)) return "monthly";
      return "monthly=" + std::to_string(s.scheduleMonthDay) + (timed ? std::string("@") + clock : "");
    default:
      return "other";
  }
}

}  // namespace ov::cli
