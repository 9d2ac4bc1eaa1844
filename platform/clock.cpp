/*
 * Breaks the clock's current time into calendar fields; a time that cannot be converted gives an
 * all-zero SYSTEMTIME.
 */
#include "platform/clock.h"

namespace ov {

SYSTEMTIME Clock::LocalSystemTime() {
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(NowLocal(), &st)) return SYSTEMTIME{};
  return st;
}

SYSTEMTIME Clock::UtcSystemTime() {
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(NowUtc(), &st)) return SYSTEMTIME{};
  return st;
}

}  // namespace ov
