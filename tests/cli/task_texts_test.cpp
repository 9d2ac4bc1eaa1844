#include "cli/task_texts.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(EndStateText(kStateRunning, "h"), "finished");
  EXPECT_EQ(EndStateText(kStateStopRequested, "h"), "stopped");
  EXPECT_EQ(EndStateText(kStateConnectFailed, "h"), "failed: could not connect to h");
  EXPECT_EQ(EndStateText(kStateConnectionLost, "h"), "aborted: the connection to h was lost");
  EXPECT_EQ(EndStateText(kStateConnectionTimedOut, "h"), "aborted: the connection to h timed out");
  EXPECT_EQ(EndStateText(kStateFailed, "h"), "failed");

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

}  // namespace
}  // namespace ov::cli
