#include "cli/schedule_option.h"

#include <gtest/gtest.h>

#include "cli/cli_options.h"

namespace ov::cli {
namespace {

TEST(ScheduleOption, KindsTheirFieldsAndTheirWords) {
  struct Case {
    const char* text;
    int32_t flags;
    int hour, minute;
    int year, month, day;
    int weekday, monthDay;
    const char* described;
  };
  const Case cases[] = {
      {"startup", 0x1, 0, 0, 0, 0, 0, 0, 0, "startup"},
      {"once", 0x2, 0, 0, 0, 0, 0, 0, 0, "once"},
      {"none", 0, 0, 0, 0, 0, 0, 0, 0, "none"},
      {"at=2026-12-17", 0x4, 0, 0, 2026, 12, 17, 0, 0, "at=2026-12-17"},
      {"at=2028-02-29T10:58", 0x404, 10, 58, 2028, 2, 29, 0, 0, "at=2028-02-29T10:58"},
      {"daily", 0x8, 0, 0, 0, 0, 0, 0, 0, "daily"},
      {"daily=08:30", 0x408, 8, 30, 0, 0, 0, 0, 0, "daily=08:30"},
      {"weekly", 0x10, 0, 0, 0, 0, 0, 0, 0, "weekly"},
      {"weekly=mon", 0x810, 0, 0, 0, 0, 0, 1, 0, "weekly=mon"},
      {"weekly=Sunday@23:59", 0xC10, 23, 59, 0, 0, 0, 0, 0, "weekly=sun@23:59"},
      {"weekly=6", 0x810, 0, 0, 0, 0, 0, 6, 0, "weekly=sat"},
      {"monthly", 0x20, 0, 0, 0, 0, 0, 0, 0, "monthly"},
      {"monthly=31@00:00", 0x1420, 0, 0, 0, 0, 0, 0, 31, "monthly=31@00:00"},
      {"monthly=1", 0x1020, 0, 0, 0, 0, 0, 0, 1, "monthly=1"},
  };
  for (const Case& c : cases) {
    ScheduleOption s;
    std::string error;
    ASSERT_TRUE(ParseSchedule(c.text, &s, &error)) << c.text << ": " << error;
    EXPECT_EQ(s.flags, c.flags) << c.text;
    EXPECT_EQ(s.time.wHour, c.hour) << c.text;
    EXPECT_EQ(s.time.wMinute, c.minute) << c.text;
    EXPECT_EQ(s.date.wYear, c.year) << c.text;
    EXPECT_EQ(s.date.wMonth, c.month) << c.text;
    EXPECT_EQ(s.date.wDay, c.day) << c.text;
    EXPECT_EQ(s.weekday, c.weekday) << c.text;
    EXPECT_EQ(s.monthDay, c.monthDay) << c.text;

    TaskOptions o;
    o.schedule = s;
    TaskSettings settings;
    ApplyTaskOptions(o, "", &settings);
    EXPECT_EQ(DescribeSchedule(settings), c.described) << c.text;
  }

  const char* const bad[] = {"at=2026-02-29",
                             "at=2026-13-01",
                             "at=2026-1-01",
                             "at=",
                             "at=2026-12-17T24:00",
                             "daily=24:00",
                             "daily=8:30",
                             "daily=",
                             "weekly=7",
                             "weekly=funday",
                             "weekly=mon@9",
                             "monthly=0",
                             "monthly=32",
                             "monthly=x@10:00",
                             "once=1",
                             "hourly",
                             ""};
  for (const char* text : bad) {
    ScheduleOption s;
    std::string error;
    EXPECT_FALSE(ParseSchedule(text, &s, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

}  // namespace
}  // namespace ov::cli
