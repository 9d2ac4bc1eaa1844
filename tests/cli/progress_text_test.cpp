#include "cli/progress_text.h"

#include <gtest/gtest.h>

namespace ov::cli {
namespace {

TEST(ProgressText, PercentsAndTimes) {
  struct Percent {
    uint64_t received, expected;
    uint64_t percent;
  };
  const Percent percents[] = {
      {0, 0, 0},
      {500, 0, 0},  // no length announced
      {1, 3, 33},
      {52428800, 104857600, 50},  // 100 MB half received, no wrap
      {0xFFFFFFFFu, 0xFFFFFFFFu, 100},
      {0xFFFFFFFFu, 1, 429496729500u},
      {5ull << 29, 5ull << 30, 50},  // files past 4 GiB
      {(1ull << 32) + 1, 1ull << 33, 50},
      {UINT64_MAX - 1, UINT64_MAX, 99},  // lengths near 2^64: no overflow
      {UINT64_MAX / 3, UINT64_MAX, 33},
      {UINT64_MAX, UINT64_MAX, 100},
      {UINT64_MAX, 1, UINT64_MAX},  // past any percent: the largest
  };
  for (const Percent& p : percents) EXPECT_EQ(PercentOf(p.received, p.expected), p.percent);

  const std::pair<uint64_t, const char*> times[] = {
      {0, "0:00"},        {59999, "0:59"},      {60000, "1:00"},
      {3599999, "59:59"}, {3600000, "1:00:00"}, {90061000, "25:01:01"},
  };
  for (const auto& [ms, text] : times) EXPECT_EQ(ElapsedText(ms), text) << ms;
}

TEST(ProgressText, LinesFitTheWidth) {
  EXPECT_EQ(FitLeft("/guide/index.htm", 40), "/guide/index.htm");
  EXPECT_EQ(FitLeft("/guide/birds/waders/index.htm", 13), ".../index.htm");
  EXPECT_EQ(FitLeft("/guide/birds/waders/index.htm", 12), "...index.htm");
  EXPECT_EQ(FitLeft("/abcdef", 3), "def");

  EXPECT_EQ(ThreadLine(2, ThreadRow{}, 79), "  2 idle");

  ThreadRow row;
  row.active = true;
  row.path = "/guide/index.htm";
  row.bytesReceived = 1536;
  row.contentLength = 3072;
  row.bytesPerSecond = 1536;
  const std::string line = ThreadLine(1, row, 79);
  EXPECT_EQ(line.size(), 79u);
  EXPECT_EQ(line.rfind("  1 /guide/index.htm ", 0), 0u) << line;
  EXPECT_NE(line.find("    3.00 K   50 %     1.50 K/sec"), std::string::npos) << line;

  // Without an announced length: the bytes so far, and 0 %.
  row.contentLength = 0;
  EXPECT_NE(ThreadLine(1, row, 79).find("    1.50 K    0 %"), std::string::npos);

  // A file past 4 GiB.
  row.contentLength = 6ull << 30;
  row.bytesReceived = 3ull << 30;
  EXPECT_NE(ThreadLine(1, row, 79).find("    6.00 G   50 %"), std::string::npos) << ThreadLine(1, row, 79);
  row.contentLength = 0;
  row.bytesReceived = 1536;

  // A long path keeps its end; the columns stay whole.
  row.path = "/guide/" + std::string(100, 'x') + "/end.htm";
  const std::string narrow = ThreadLine(4, row, 60);
  EXPECT_EQ(narrow.size(), 60u);
  EXPECT_EQ(narrow.rfind("  4 ...xxx", 0), 0u) << narrow;
  EXPECT_NE(narrow.find("xxx/end.htm "), std::string::npos) << narrow;
  EXPECT_NE(narrow.find("1.50 K/sec"), std::string::npos) << narrow;

  RunTotals t;
  t.stored = 52;
  t.unchanged = 1;
  t.filtered = 7;
  t.queued = 3;
  t.bytes = 30822;
  EXPECT_EQ(TotalsLine(t, 4200, 200), "stored 52  unchanged 1  filtered 7  queued 3  30.09 K  0:04");
  EXPECT_EQ(TotalsLine(t, 4200, 20).size(), 20u);
  // A large file on its way counts before it is stored.
  t.arriving = 2u << 20;
  EXPECT_EQ(TotalsLine(t, 4200, 200), "stored 52  unchanged 1  filtered 7  queued 3  2.02 M  0:04");
}

TEST(ProgressText, LogLinesCountAsTheirEvents) {
  struct Case {
    const char* line;
    LogEvent event;
    uint64_t bytes;
  };
  const Case cases[] = {
      {"/guide/index.htm was stored in /m/index.htm, size=2048", LogEvent::Stored, 2048},
      {"/a.htm?x=1 was stored in /m/a.htm_&q&_x=1, size=0", LogEvent::Stored, 0},
      {"/guide/pics/logo.gif was not changed", LogEvent::Unchanged, 0},
      {"/club/join.htm was filtered", LogEvent::Filtered, 0},
      {"/club/join.htm was filtered (title words)", LogEvent::Filtered, 0},
      {"/x (y) was filtered (file-count limit)", LogEvent::Filtered, 0},
      {"/x was filtered (a) was not changed", LogEvent::Unchanged, 0},
      {"/x was filtered (a) b", LogEvent::Other, 0},
      // Paths that look like the other forms are still told apart.
      {"/x was filtered was stored in /m/x, size=12", LogEvent::Stored, 12},
      {"/x, size=12 was not changed", LogEvent::Unchanged, 0},
      {"/x, size=12 was filtered", LogEvent::Filtered, 0},
      {"/x was stored in /m/x, size=", LogEvent::Other, 0},
      {"The request http://h/ was started at the Thu, 17 Dec 2026 10:58:00 ", LogEvent::Other, 0},
      {"The request http://h/x was filtered was aborted", LogEvent::Other, 0},
      {"---------------------------------------------------------------", LogEvent::Other, 0},
      {"", LogEvent::Other, 0},
  };
  RunTotals totals;
  uint32_t stored = 0, unchanged = 0, filtered = 0;
  uint64_t bytes = 0;
  for (const Case& c : cases) {
    uint64_t got = 99;
    EXPECT_EQ(ClassifyLogLine(c.line, &got), c.event) << c.line;
    if (c.event == LogEvent::Stored) {
      EXPECT_EQ(got, c.bytes) << c.line;
    }
    CountLogLine(c.line, &totals);
    stored += c.event == LogEvent::Stored;
    unchanged += c.event == LogEvent::Unchanged;
    filtered += c.event == LogEvent::Filtered;
    bytes += c.event == LogEvent::Stored ? c.bytes : 0;
  }
  EXPECT_EQ(totals.stored, stored);
  EXPECT_EQ(totals.unchanged, unchanged);
  EXPECT_EQ(totals.filtered, filtered);
  EXPECT_EQ(totals.bytes, bytes);
}

}  // namespace
}  // namespace ov::cli
