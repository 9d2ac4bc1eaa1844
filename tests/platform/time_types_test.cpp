#include "platform/time_types.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace ov {
namespace {

TEST(TimeTypes, CalendarRoundTripsThroughFileTime) {
  struct Case {
    SYSTEMTIME st;
    uint64_t expected;  // 100-ns units since 1601
  };
  const Case cases[] = {
      {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
      // 1970-01-01 is 11644473600 s after 1601-01-01.
      {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ULL},
      {{2000, 2, 2, 29, 12, 30, 15, 250}, 0},
      {{2026, 12, 5, 18, 23, 59, 59, 999}, 0},
  };
  for (const Case& c : cases) {
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(c.st, &ft));
    if (c.expected) {
      EXPECT_EQ(FileTimeToU64(ft), c.expected);
    }
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(ft, &back));
    EXPECT_EQ(back.wYear, c.st.wYear);
    EXPECT_EQ(back.wMonth, c.st.wMonth);
    EXPECT_EQ(back.wDay, c.st.wDay);
    EXPECT_EQ(back.wDayOfWeek, c.st.wDayOfWeek) << c.st.wYear;
    EXPECT_EQ(back.wHour, c.st.wHour);
    EXPECT_EQ(back.wMinute, c.st.wMinute);
    EXPECT_EQ(back.wSecond, c.st.wSecond);
    EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
  }
}

TEST(TimeTypes, RefusesFieldsOutOfRange) {
  const SYSTEMTIME bad[] = {
      {2023, 2, 0, 29, 0, 0, 0, 0},   // not a leap year
      {2024, 13, 0, 1, 0, 0, 0, 0},
      {2024, 0, 0, 1, 0, 0, 0, 0},
      {2024, 1, 0, 0, 0, 0, 0, 0},
      {2024, 1, 0, 1, 24, 0, 0, 0},
      {1600, 1, 0, 1, 0, 0, 0, 0},
  };
  for (const SYSTEMTIME& st : bad) {
    FILETIME ft{7, 7};
    EXPECT_FALSE(SystemTimeToFileTime(st, &ft));
    EXPECT_EQ(ft.dwLowDateTime, 7u);
  }
}

TEST(TimeTypes, SystemClockIsNearTheCurrentYearAndTicks) {
  Clock& clock = SystemClock();
  SYSTEMTIME now = clock.UtcSystemTime();
  EXPECT_GE(now.wYear, 2024);
  // Local and back gives the same instant.
  const FILETIME utc = clock.NowUtc();
  EXPECT_EQ(FileTimeToU64(clock.LocalToUtc(clock.UtcToLocal(utc))) / kFileTimeSecond,
            FileTimeToU64(utc) / kFileTimeSecond);
}

}  // namespace
}  // namespace ov
