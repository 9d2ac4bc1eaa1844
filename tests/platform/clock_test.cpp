// The machine's clock converts between UTC and local time with the rules
// of the time zone at the moment converted, not with today's offset, on
// either side of a change of summer time.  The zone is central European
// time: ctest sets TZ for this executable (Wine takes its zone from it at
// start), and natively the test sets it itself.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace ov {
namespace {

uint64_t At(uint16_t y, uint16_t mo, uint16_t d, uint16_t h, uint16_t mi, uint16_t s) {
  SYSTEMTIME st = {};
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  FILETIME ft;
  EXPECT_TRUE(SystemTimeToFileTime(st, &ft));
  return FileTimeToU64(ft);
}

std::string Text(uint64_t t) {
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(U64ToFileTime(t), &st)) return "?";
  char out[64];
  std::snprintf(out, sizeof out, "%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                st.wSecond);
  return out;
}

class ClockZone : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    TIME_ZONE_INFORMATION tz;
    GetTimeZoneInformation(&tz);
    if (tz.Bias != -60 || tz.DaylightBias != -60 || tz.DaylightDate.wMonth != 3)
      GTEST_SKIP() << "run with TZ=Europe/Berlin in the environment (ctest sets it)";
#else
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
#endif
  }
};

// 2026: summer time from 29 March 01:00 UTC to 25 October 01:00 UTC.
TEST_F(ClockZone, ConvertsWithTheRulesOfTheMomentOnBothSidesOfEachChange) {
  struct Case {
    uint64_t utc;
    uint64_t local;
  };
  const Case cases[] = {
      {At(2026, 1, 15, 12, 0, 0), At(2026, 1, 15, 13, 0, 0)},
      {At(2026, 7, 15, 12, 0, 0), At(2026, 7, 15, 14, 0, 0)},
      {At(2026, 3, 29, 0, 59, 59), At(2026, 3, 29, 1, 59, 59)},  // spring: the last second of winter time
      {At(2026, 3, 29, 1, 0, 0), At(2026, 3, 29, 3, 0, 0)},      // and the first of summer time
      {At(2026, 10, 25, 0, 59, 59), At(2026, 10, 25, 2, 59, 59)},  // autumn: the last of summer time
      {At(2026, 10, 25, 1, 30, 0), At(2026, 10, 25, 2, 30, 0)},    // the hour that comes twice, second time
      {At(2027, 12, 1, 8, 0, 0), At(2027, 12, 1, 9, 0, 0)},
  };
  Clock& clock = SystemClock();
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.utc) + " UTC");
    EXPECT_EQ(Text(FileTimeToU64(clock.UtcToLocal(U64ToFileTime(c.utc)))), Text(c.local));
  }
  // Back to UTC, away from the hour that comes twice.
  for (const Case& c : {cases[0], cases[1], cases[3], cases[6]}) {
    SCOPED_TRACE(Text(c.local) + " local");
    EXPECT_EQ(Text(FileTimeToU64(clock.LocalToUtc(U64ToFileTime(c.local)))), Text(c.utc));
  }
  // Parts of a second below the millisecond stay.
  const uint64_t fine = At(2026, 7, 15, 12, 0, 0) + 1234567;
  EXPECT_EQ(FileTimeToU64(clock.UtcToLocal(U64ToFileTime(fine))), At(2026, 7, 15, 14, 0, 0) + 1234567);
  EXPECT_EQ(FileTimeToU64(clock.LocalToUtc(clock.UtcToLocal(U64ToFileTime(fine)))), fine);
}

}  // namespace
}  // namespace ov
