#include "platform/posix/http_date.h"

#include <curl/curl.h>

#include <cstdint>
#include <string_view>

namespace ov {
namespace {

// Two decimal digits at `at`, or -1.
int TwoDigits(std::string_view s, size_t at) {
  const char a = s[at], b = s[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

// Days from 1970-01-01 to the given date of the Gregorian calendar.
int64_t DaysSinceEpoch(int64_t year, int month, int day) {
  year -= month <= 2;
  const int64_t era = year / 400;  // years from 1970 on: never negative
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The fixed form "Www, DD Mon YYYY HH:MM:SS GMT", years 1970 to 9999, with
// a day the month has; false for anything else.
bool ReadFixedDate(std::string_view s, time_t* seconds) {
  if (s.size() != 29 || s.substr(3, 2) != ", " || s[7] != ' ' || s[11] != ' ' || s[16] != ' ' ||
      s[19] != ':' || s[22] != ':' || s.substr(25) != " GMT") {
    return false;
  }
  static constexpr std::string_view kDays = "MonTueWedThuFriSatSun";
  static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const size_t weekday = kDays.find(s.substr(0, 3));
  const size_t month = kMonths.find(s.substr(8, 3));
  if (weekday == std::string_view::npos || weekday % 3 != 0 || month == std::string_view::npos ||
      month % 3 != 0)
    return false;
  const int day = TwoDigits(s, 5), century = TwoDigits(s, 12), yy = TwoDigits(s, 14);
  const int hour = TwoDigits(s, 17), minute = TwoDigits(s, 20), second = TwoDigits(s, 23);
  if (day < 1 || century < 0 || yy < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59) {
    return false;
  }
  const int year = century * 100 + yy;
  const int m = static_cast<int>(month / 3) + 1;
  static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (year < 1970 || day > kMonthDays[m - 1] + (m == 2 && leap)) return false;
  *seconds = static_cast<time_t>(((DaysSinceEpoch(year, m, day) * 24 + hour) * 60 + minute) * 60 + second);
  return true;
}

}  // namespace

time_t ReadHttpDate(const char* text) {
  time_t seconds = 0;
  if (ReadFixedDate(text, &seconds)) return seconds;
  return curl_getdate(text, nullptr);
}

}  // namespace ov
