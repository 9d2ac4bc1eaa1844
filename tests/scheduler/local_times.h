// Calendar times for the scheduler's tables, and local file times written
// out so that a failed case shows the two dates side by side.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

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

}  // namespace ov::testing
