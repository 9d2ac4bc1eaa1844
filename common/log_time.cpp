#include "common/log_time.h"

#include <cstdio>

namespace ov {

std::string Rfc1123Time(const SYSTEMTIME& st) {
  static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The day of the week is computed, not trusted from the record.
  FILETIME ft;
  SYSTEMTIME full;
  if (!SystemTimeToFileTime(st, &ft) || !FileTimeToSystemTime(ft, &full)) return {};
  char buf[90];
  std::snprintf(buf, sizeof buf, "%s, %02u %s %04u %02u:%02u:%02u GMT", kDays[full.wDayOfWeek], full.wDay,
                kMonths[full.wMonth - 1], full.wYear, full.wHour, full.wMinute, full.wSecond);
  return buf;
}

std::string LogTime(const SYSTEMTIME& st) {
  std::string t = Rfc1123Time(st);
  const size_t gmt = t.find("GMT");
  if (gmt != std::string::npos) t.erase(gmt);
  return t;
}

}  // namespace ov
