// Calendar times for the scheduler's tables, and local file times written
// out so that a failed case shows the two dates side by side.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/time_types.h"

namespace ov::testing {

inline SYSTEMTIME Local(uint16_t year, uint16_t month, uint16_t day, uint16_t hour = 0, uint16_t minute = 0,
                        uint16_t second = 0) {
  SYSTEMTIME st;
  st.wYear = year;
  st.wMonth = month;
  st.wDay = day;
  st.wHour = hour;
  st.wMinute = minute;
  st.wSecond = second;
  return st;
}

inline uint64_t FileTimeOf(const SYSTEMTIME& st) {
  FILETIME ft;
  if (!SystemTimeToFileTime(st, &ft)) return 0;
  return FileTimeToU64(ft);
}

inline std::string TimeText(uint64_t localTime) {
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(U64ToFileTime(localTime), &st)) return "(no time)";
  static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  char text[64];
  std::snprintf(text, sizeof text, "%s %04u-%02u-%02u %02u:%02u:%02u.%03u", kDays[st.wDayOfWeek % 7],
                st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
  return text;
}

// A clock standing still in central European time: UTC + 1 h, and + 2 h
// from the last Sunday of March to the last Sunday of October (both at
// 01:00 UTC), so that times on either side of a change convert by the rules
// of their own moment.
class CentralEuropeanClock final : public Clock {
 public:
  uint32_t TickCount() override { return 1000; }
  FILETIME NowUtc() override { return U64ToFileTime(utc_); }
  FILETIME UtcToLocal(const FILETIME& utc) override {
    const uint64_t v = FileTimeToU64(utc);
    return U64ToFileTime(v + OffsetAt(v));
  }
  FILETIME LocalToUtc(const FILETIME& local) override {
    // The summer offset when the time it gives lies in summer time.
    const uint64_t v = FileTimeToU64(local);
    const uint64_t summer = v - 2 * kFileTimeHour;
    return U64ToFileTime(OffsetAt(summer) == 2 * kFileTimeHour ? summer : v - kFileTimeHour);
  }
  void SetLocal(const SYSTEMTIME& local) { utc_ = FileTimeToU64(LocalToUtc(U64ToFileTime(FileTimeOf(local)))); }

 private:
  // 01:00 UTC on the last Sunday of `month` (1601-01-01 was a Monday).
  static uint64_t ChangeAt(int year, int month) {
    const int last = DaysInMonth(year, month);
    const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(last));
    const int weekday = static_cast<int>((days + 1) % 7);
    return FileTimeOf(Local(static_cast<uint16_t>(year), static_cast<uint16_t>(month),
                            static_cast<uint16_t>(last - weekday), 1));
  }
  static uint64_t OffsetAt(uint64_t utc) {
    SYSTEMTIME st = {};
    if (!FileTimeToSystemTime(U64ToFileTime(utc), &st)) return kFileTimeHour;
    const bool summer = utc >= ChangeAt(st.wYear, 3) && utc < ChangeAt(st.wYear, 10);
    return (summer ? 2 : 1) * kFileTimeHour;
  }

  uint64_t utc_ = 0;
};

}  // namespace ov::testing
