#include "common/log_time.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

TEST(LogTime, Rfc1123WithoutTheZoneEndsWithASpace) {
  struct Case {
    SYSTEMTIME st;
    const char* full;
  };
  const Case cases[] = {
      {{2026, 12, 0, 17, 10, 58, 0, 0}, "Thu, 17 Dec 2026 10:58:00 GMT"},
      {{1994, 11, 3, 6, 8, 49, 37, 999}, "Sun, 06 Nov 1994 08:49:37 GMT"},  // a wrong weekday is recomputed
      {{2024, 2, 0, 29, 23, 59, 59, 0}, "Thu, 29 Feb 2024 23:59:59 GMT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Rfc1123Time(c.st), c.full);
    std::string cut = c.full;
    cut.erase(cut.size() - 3);
    EXPECT_EQ(LogTime(c.st), cut);
    EXPECT_EQ(LogTime(c.st).back(), ' ');
  }
  EXPECT_EQ(LogTime(SYSTEMTIME{}), "");
}

}  // namespace
}  // namespace ov
