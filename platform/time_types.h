// The two time records the program stores and passes around, with the same
// layout as the platform's: a calendar time of eight 16-bit fields, and a
// count of 100-nanosecond units since 1601-01-01 00:00.
#pragma once

#include <cstdint>

namespace ov {

struct SYSTEMTIME {
  uint16_t wYear = 0;
  uint16_t wMonth = 0;      // 1..12
  uint16_t wDayOfWeek = 0;  // 0 = Sunday
  uint16_t wDay = 0;        // 1..31
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
};
static_assert(sizeof(SYSTEMTIME) == 16);

struct FILETIME {
  uint32_t dwLowDateTime = 0;
  uint32_t dwHighDateTime = 0;
};
static_assert(sizeof(FILETIME) == 8);

inline uint64_t FileTimeToU64(const FILETIME& ft) {
  return (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
}
inline FILETIME U64ToFileTime(uint64_t v) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<uint32_t>(v);
  ft.dwHighDateTime = static_cast<uint32_t>(v >> 32);
  return ft;
}

// 100-ns units in common spans.
constexpr uint64_t kFileTimeSecond = 10'000'000ULL;
constexpr uint64_t kFileTimeMinute = 60 * kFileTimeSecond;
constexpr uint64_t kFileTimeHour = 60 * kFileTimeMinute;
constexpr uint64_t kFileTimeDay = 24 * kFileTimeHour;

// Calendar time to file time. False (and *out untouched) for a field out of
// range (month 0 or 13, day 0 or past the month's end, hour 24, ...), as the
// platform's conversion refuses them.  wDayOfWeek is ignored.
[[nodiscard]] bool SystemTimeToFileTime(const SYSTEMTIME& st, FILETIME* out);

// File time to calendar time, with the day of the week filled in.  False for
// a value past the year 30827.
[[nodiscard]] bool FileTimeToSystemTime(const FILETIME& ft, SYSTEMTIME* out);

// Days since 1601-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int year, unsigned month, unsigned day);
void CivilFromDays(int64_t days, int* year, unsigned* month, unsigned* day);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Seconds since 1970-01-01 UTC to file time and back.
FILETIME UnixSecondsToFileTime(int64_t seconds);
int64_t FileTimeToUnixSeconds(const FILETIME& ft);

}  // namespace ov
