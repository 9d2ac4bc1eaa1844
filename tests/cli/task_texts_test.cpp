#include "cli/task_texts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/task_state.h"
#include "tests/support/fake_clock.h"

namespace ov::cli {
namespace {

TEST(TaskTexts, LastRunAsTheLogTellsIt) {
  const std::string url = "http://h/a/";
  const std::string started = "The request http://h/a/ was started at the Thu, 17 Dec 2026 10:58:00 \r\n";
  const std::string stored = "/a/ was stored in /m/default.htm, size=10\r\n";
  const std::string finished =
      "The request http://h/a/ was successfully finished at the Thu, 17 Dec 2026 10:59:00 \r\n";
  const std::string aborted = "The request http://h/a/ was aborted\r\n";
  const std::string line = std::string(63, '-') + "\r\n";
  struct Case {
    std::string log;
    const char* state;
  };
  const Case cases[] = {
      {"", "never run"},
      {started + stored + finished + line, "finished"},
      {started + stored + aborted + line, "aborted"},
      {started + stored + finished + line + started + stored, "interrupted"},  // killed mid-run
      {started + aborted + line + started + finished + line, "finished"},
      // LF line ends, and a path that looks like a closing line.
      {"The request http://h/a/ was started at the x\n/a/ was aborted\n", "interrupted"},
      // Lines of another start URL do not count.
      {"The request http://h/b/ was aborted\r\n", "never run"},
  };
  for (const Case& c : cases) EXPECT_EQ(LastRunState(c.log, url), c.state) << c.log;
}

TEST(TaskTexts, EndStatesTimesAndNewlines) {
  struct Case {
    int32_t state;
    RunPlace place;
    const char* text;
  };
  const Case cases[] = {
      {kStateRunning, {"h", 80, "", 0}, "finished"},
      {kStateStopRequested, {"h", 80, "", 0}, "stopped"},
      {kStateConnectFailed, {"h", 8799, "", 0}, "failed: could not connect to h port 8799"},
      {kStateConnectFailed, {"h", 80, "", 12007}, "failed: the host name h does not resolve"},
      {kStateConnectFailed, {"h", 8799, "", 12029},
       "failed: could not connect to h port 8799 (nothing accepted the connection)"},
      {kStateConnectFailed, {"h", 80, "p:3128", 12029},
       "failed: could not connect to h port 80 through the proxy p:3128 (nothing accepted the connection)"},
      {kStateConnectFailed, {"h", 80, "p:3128", 12007}, "failed: could not connect to h port 80 through the proxy p:3128"},
      {kStateConnectionLost, {"h", 80, "", 0}, "aborted: the connection to h was lost"},
      {kStateConnectionTimedOut, {"h", 80, "", 0}, "aborted: the connection to h timed out"},
      {kStateFailed, {"h", 80, "", 404}, "failed"},
  };
  for (const Case& c : cases) EXPECT_EQ(EndStateText(c.state, c.place), c.text) << c.text;

  testing::FakeClock clock(90);  // local time is UTC + 1:30
  SYSTEMTIME st{2026, 12, 0, 17, 10, 58, 30, 0};
  FILETIME utc;
  ASSERT_TRUE(SystemTimeToFileTime(st, &utc));
  EXPECT_EQ(LocalTimeText(utc, clock), "2026-12-17 12:28");
  EXPECT_EQ(LocalTimeText(FILETIME{}, clock), "never");
  // Only the low 32 bits tell whether there was a success.
  FILETIME highOnly;
  highOnly.dwHighDateTime = 5;
  EXPECT_EQ(LocalTimeText(highOnly, clock), "never");

  EXPECT_EQ(WithNewlines("a\r\nb\r\n\r\nc\rd"), "a\nb\n\nc\rd");
}

// The summary names every reason by its own words, the two refusals of
// robots.txt and of the URL patterns among them.
TEST(TaskTexts, FilteredByEveryReason) {
  uint32_t counts[kFilterReasonCount] = {};
  counts[static_cast<int>(FilterReason::RobotsTxt)] = 3;
  counts[static_cast<int>(FilterReason::UrlPattern)] = 2;
  counts[static_cast<int>(FilterReason::OutOfRange)] = 1;
  EXPECT_EQ(FilteredByReasonText(counts), "1 out of range, 3 robots.txt, 2 URL pattern");

  std::set<std::string> texts;
  for (int r = 1; r < kFilterReasonCount; ++r) {
    const std::string text = FilterReasonText(static_cast<FilterReason>(r));
    EXPECT_FALSE(text.empty()) << r;
    EXPECT_TRUE(texts.insert(text).second) << text;
  }
}

}  // namespace
}  // namespace ov::cli
