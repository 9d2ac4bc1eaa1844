/*
 * Converts between calendar fields, counts of 100-ns units and Unix seconds, with a day number
 * since 1601 as the step between. SystemTimeToFileTime checks its fields before it calls
 * DaysFromCivil, which checks nothing itself; FileTimeToSystemTime splits the count into days and
 * a rest and gives the days to CivilFromDays. The functions share constants but no changing state,
 * so calls need no order.
 */
#include "platform/time_types.h"

namespace ov {

namespace {
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kDaysTo1970 = 134774;
}  // namespace

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

// Howard Hinnant's days-from-civil algorithm, shifted to a 1601 epoch.
int64_t DaysFromCivil(int year, unsigned month, unsigned day) {
  // The year runs from March here, so January and February count to the year before and a leap day
  // falls at its end.
  int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
  // Rounds down for negative years too: y = -1 gives era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = (month + 9) % 12;
  // The fraction yields the days before month mp (0 = March): mp = 1 gives 31, mp = 2 gives 61.
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1601-01-01 has era 4 and doe 306: 584388 + 306 - 719468 = -134774, so the result is 0.
  const int64_t daysSince1970 = era * 146097 + doe - 719468;
  return daysSince1970 + kDaysTo1970;
}

void CivilFromDays(int64_t days, int* year, unsigned* month, unsigned* day) {
  int64_t z = days - kDaysTo1970 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing: day 1460 of an era is the 29 February that ends year
  // 3, and (1460 - 1) / 365 is 3, where 1460 / 365 would give 4.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const unsigned d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const unsigned m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  *month = m;
  *day = d;
}

bool SystemTimeToFileTime(const SYSTEMTIME& st, FILETIME* out) {
  // The lower bound keeps the day number from going negative before its cast to unsigned; the
  // upper one keeps the sum within 64 bits.
  if (st.wYear < 1601 || st.wYear > 30827) return false;
  if (st.wMonth < 1 || st.wMonth > 12) return false;
  if (st.wDay < 1 || st.wDay > DaysInMonth(st.wYear, st.wMonth)) return false;
  if (st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || st.wMilliseconds > 999) return false;
  const int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay);
  uint64_t v = static_cast<uint64_t>(days) * kFileTimeDay + st.wHour * kFileTimeHour +
               st.wMinute * kFileTimeMinute + st.wSecond * kFileTimeSecond +
               st.wMilliseconds * 10'000ULL;
  *out = U64ToFileTime(v);
  return true;
}

bool FileTimeToSystemTime(const FILETIME& ft, SYSTEMTIME* out) {
  const uint64_t v = FileTimeToU64(ft);
  if (v >= 0x8000000000000000ULL) return false;
  const int64_t days = static_cast<int64_t>(v / kFileTimeDay);
  // Each division takes one field and the remainder goes on to the next; what is below a
  // millisecond is dropped at the end.
  uint64_t rest = v % kFileTimeDay;
  int year;
  unsigned month, day;
  CivilFromDays(days, &year, &month, &day);
  if (year > 30827) return false;
  SYSTEMTIME st;
  st.wYear = static_cast<uint16_t>(year);
  st.wMonth = static_cast<uint16_t>(month);
  st.wDay = static_cast<uint16_t>(day);
  // 1601-01-01 was a Monday.
  st.wDayOfWeek = static_cast<uint16_t>((days + 1) % 7);
  st.wHour = static_cast<uint16_t>(rest / kFileTimeHour);
  rest %= kFileTimeHour;
  st.wMinute = static_cast<uint16_t>(rest / kFileTimeMinute);
  rest %= kFileTimeMinute;
  st.wSecond = static_cast<uint16_t>(rest / kFileTimeSecond);
  rest %= kFileTimeSecond;
  st.wMilliseconds = static_cast<uint16_t>(rest / 10'000ULL);
  *out = st;
  return true;
}

FILETIME UnixSecondsToFileTime(int64_t seconds) {
  // A time before 1601 has no file time and becomes 0.
  const int64_t v = (seconds + kDaysTo1970 * 86400) * static_cast<int64_t>(kFileTimeSecond);
  return U64ToFileTime(v < 0 ? 0 : static_cast<uint64_t>(v));
}

int64_t FileTimeToUnixSeconds(const FILETIME& ft) {
  // The fraction is cut off before the shift to 1970, so half a second before 1970 gives -1, not
  // 0.
  return static_cast<int64_t>(FileTimeToU64(ft) / kFileTimeSecond) - kDaysTo1970 * 86400;
}

}  // namespace ov
