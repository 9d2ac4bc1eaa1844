#include "engine/worker_rules.h"

#include <gtest/gtest.h>

#include "common/text_helpers.h"
#include "engine/fetch_record.h"
#include "platform/http.h"

namespace ov {
namespace {

TEST(ContainsAnyWord, AWholeWordBetweenTextEndsAndNonAlphanumerics) {
  struct Case {
    const char* text;
    const char* list;
    bool found;
  };
  const Case cases[] = {
      {"the news of today", "news", true},
      {"the NEWS of today", "news", true},
      {"news of today", "news", true},               // first word
      {"today's news", "news", true},                // last word
      {"news", "NEWS", true},                        // the whole text
      {"the news, of today", "news", true},          // comma after the word
      {"<title>news</title>", "news", true},         // between tag marks
      {"/tutorial/intro.htm", "tutorial", true},     // a URL's path
      {"/a.htm?topic=otters&x=1", "otters", true},   // a query
      {"newspaper", "news", false},                  // inside a longer word
      {"goodnews", "news", false},
      {"news2", "news", false},                      // digits belong to the word
      {"café", "caf", false},                        // so do bytes past ASCII
      {"newsnews news", "news", true},               // a later occurrence counts
      {"a b c", "x;y;b", true},
      {"", "news", false},
      {"the news of today", "", false},
      {"the news of today", " , ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ContainsAnyWord(c.text, c.list), c.found) << c.text << " / " << c.list;
}

TEST(RefusedBeforeProbe, LimitsAndExtensionListsWithAlwaysWinning) {
  struct Case {
    int maxFiles, maxMirrorMb;
    const char* always;
    const char* never;
    const char* localPath;
    uint32_t flags;
    int count;
    uint64_t total;
    FilterReason refused;
  };
  const uint64_t mb = 1u << 20;
  constexpr FilterReason kPass = FilterReason::None;
  const Case cases[] = {
      {10, 0, "", "", "a.htm", 0, 9, 0, kPass},
      {10, 0, "", "", "a.htm", 0, 10, 0, FilterReason::FileCount},  // the eleventh URL
      {10, 0, "", "", "a.htm", 0x20, 10, 0, kPass},                 // forced
      {10, 0, "htm", "", "a.htm", 0, 10, 0, kPass},                 // always-download
      {0, 2, "", "", "a.htm", 0, 0, 2 * mb - 1, kPass},
      {0, 2, "", "", "a.htm", 0, 0, 2 * mb, FilterReason::MirrorSize},  // mirror full
      {0, 0, "", "zip", "a.zip", 0, 0, 0, FilterReason::SkipList},      // always-skip
      {10, 2, "", "zip", "a.zip", 0, 10, 2 * mb, FilterReason::SkipList},  // the list is named first
      {10, 2, "", "", "a.htm", 0, 10, 2 * mb, FilterReason::FileCount},
      {0, 0, "zip", "zip", "a.zip", 0, 0, 0, kPass},                // in both lists: downloaded
      {0, 0, "", "zip", "zip", 0, 0, 0, kPass},                     // a name without "." matches no list
      {0, 0, "", "", "a.htm", 0, 1000, 0, kPass},                   // 0 is unlimited
      {0, 4096, "", "", "a.htm", 0, 0, 4096 * mb - 1, kPass},       // a mirror of 4 GiB, less a byte
      {0, 4096, "", "", "a.htm", 0, 0, 4096 * mb, FilterReason::MirrorSize},
      {0, 6000, "", "", "a.htm", 0, 0, 5000 * mb, kPass},           // past 4 GiB, under its limit
      {0, 6000, "", "", "a.htm", 0, 0, 6001 * mb, FilterReason::MirrorSize},
      {0, 2, "", "", "a.htm", 0, 0, (uint64_t{1} << 32) + 1, FilterReason::MirrorSize},  // no wrap to 1 byte
      {0, INT32_MAX, "", "", "a.htm", 0, 0, 5000 * mb, kPass},      // the largest limit, in bytes
  };
  for (const Case& c : cases) {
    TaskSettings s;
    s.maxFileCount = c.maxFiles;
    s.maxMirrorSizeMb = c.maxMirrorMb;
    CopyField(s.alwaysDownloadExts, c.always);
    CopyField(s.alwaysSkipExts, c.never);
    EXPECT_EQ(RefusedBeforeProbe(s, {c.localPath, c.flags, c.count, c.total}), c.refused)
        << c.localPath << " count " << c.count;
  }
}

TEST(RefusedByKindAndSize, ThreeMegabyteResources) {
  struct Case {
    int maxMb;
    int32_t flags;
    uint32_t contentClass;
    bool onStartHost, inRange;
    bool refused;
  };
  const Case cases[] = {
      {0, 0, 2, false, false, false},                     // no size limit
      {1, 0, 2, false, false, true},                      // 3 MB image refused
      {1, kFilterAllPictures, 2, false, false, false},
      {1, kFilterSitePictures, 2, true, false, false},
      {1, kFilterSitePictures, 2, false, false, true},    // another host
      {1, kFilterRangePictures, 2, true, true, false},
      {1, kFilterRangePictures, 2, true, false, true},
      {1, 0, 1, false, false, false},                     // a page is fetched
      {1, 0, 0, false, false, false},                     // unknown kind
      {1, kFilterAllFiles, 8, false, false, false},
      {1, kFilterApplications, 8, false, false, false},
      {1, 0, 8, false, false, true},
      {1, kFilterMultimedia, 4, false, false, false},
      {1, kFilterApplications, 4, false, false, true},
      {3, 0, 2, false, false, false},                     // exactly the limit is not over it
  };
  for (const Case& c : cases) {
    TaskSettings s;
    s.maxFileSizeMb = c.maxMb;
    s.filterFlags = c.flags;
    EXPECT_EQ(RefusedByKindAndSize(s, {3u << 20, c.contentClass, c.onStartHost, c.inRange}), c.refused)
        << "class " << c.contentClass << " flags " << c.flags;
  }
}

TEST(RefusedByKindAndSize, LengthsPastFourGibibytes) {
  const uint64_t mb = 1u << 20;
  const struct {
    int maxMb;
    uint64_t length;
    bool refused;
  } cases[] = {
      {4096, 4096 * mb, false},     // exactly the limit
      {4096, 4096 * mb + 1, true},  // one byte over: not read as 1 byte
      {6000, 5000 * mb, false},
      {1, (uint64_t{1} << 32) + 100, true},
      {INT32_MAX, UINT64_MAX, true},
  };
  for (const auto& c : cases) {
    TaskSettings s;
    s.maxFileSizeMb = c.maxMb;
    EXPECT_EQ(RefusedByKindAndSize(s, {c.length, kContentApplication, false, false}), c.refused)
        << c.maxMb << " MB, " << c.length;
  }
}

TEST(CheckFreshness, SizeAndDateDecideAndRewrittenPagesAreNeverResumed) {
  const SYSTEMTIME none{};
  const SYSTEMTIME older{2026, 1, 0, 1, 0, 0, 0, 0};
  const SYSTEMTIME newer{2026, 6, 0, 1, 0, 0, 0, 0};
  struct Case {
    uint64_t length;
    SYSTEMTIME lastModified;
    uint64_t localSize;
    SYSTEMTIME localWrite;
    bool page;
    FreshnessVerdict verdict;
  };
  const Case cases[] = {
      {100, newer, 100, older, false, FreshnessVerdict::FetchWhole},  // server copy newer
      {100, older, 100, newer, false, FreshnessVerdict::Unchanged},
      {100, none, 100, newer, false, FreshnessVerdict::Unchanged},
      {100, older, 40, newer, false, FreshnessVerdict::Resume},
      {0, none, 40, newer, false, FreshnessVerdict::FetchWhole},      // nothing to compare with
      {100, older, 60, newer, true, FreshnessVerdict::Unchanged},     // rewritten page: the date decides
      {100, newer, 60, older, true, FreshnessVerdict::FetchWhole},
      {100, none, 60, newer, true, FreshnessVerdict::FetchWhole},     // no date: fetched whole, not resumed
      {100, older, 100, older, false, FreshnessVerdict::Unchanged},   // same time is not later
      {5ull << 30, older, (1ull << 32) + 1, newer, false, FreshnessVerdict::Resume},  // past 4 GiB
      {5ull << 30, older, 5ull << 30, newer, false, FreshnessVerdict::Unchanged},
      {(1ull << 32) + 10, older, 20, newer, false, FreshnessVerdict::Resume},  // not read as 10 bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckFreshness({c.length, c.lastModified, c.localSize, c.localWrite, c.page}), c.verdict)
        << c.length << "/" << c.localSize << " page " << c.page;
  }
}

TEST(RefusedByWordFilters, OrderTitleKeywordsAndTheRuleThatRefuses) {
  const char* page =
      "<html><head><title>Otter news</title>"
      "<meta name=\"KEYWORDS\" content=\"rivers,otters\"></head>"
      "<body>all about rivers</body></html>";
  constexpr FilterReason kPass = FilterReason::None;
  struct Case {
    int32_t flags;
    const char* text;
    const char* url;
    const char* title;
    const char* keywords;
    const char* page;
    const char* pathAndQuery;
    FilterReason refused;
  };
  const Case cases[] = {
      {0, "", "", "", "", page, "/", kPass},
      {kFilterTextWords, "rivers", "", "", "", page, "/", kPass},
      {kFilterTextWords, "lakes", "", "", "", page, "/", FilterReason::TextWords},
      {kFilterUrlWords, "", "about", "", "", page, "/", kPass},
      {kFilterUrlWords, "", "tutorial", "", "", page, "/tutorial/a.htm", kPass},   // the page's own URL
      {kFilterUrlWords, "", "otters", "", "", "<p>x</p>", "/a.htm?topic=otters", kPass},  // its query
      {kFilterUrlWords, "", "tutorial", "", "", page, "/tutorials/a.htm", FilterReason::UrlWords},
      {kFilterTitleWords, "", "", "otter", "", page, "/", kPass},                 // the title's first word
      {kFilterTitleWords, "", "", "news", "", page, "/", kPass},                  // and its last
      {kFilterTitleWords, "", "", "rivers", "", page, "/", FilterReason::TitleWords},  // only the title counts
      {kFilterTitleWords, "", "", "x", "", "<p> no title </p>", "/", kPass},      // not judged without a title
      {kFilterKeywords, "", "", "", "otters", page, "/", kPass},
      {kFilterKeywords, "", "", "", "lakes", page, "/", FilterReason::Keywords},
      {kFilterKeywords, "", "", "", "", page, "/", FilterReason::Keywords},       // empty list, keywords present
      {kFilterKeywords, "", "", "", "x", "<p> none </p>", "/", kPass},
      {kFilterTextWords | kFilterTitleWords, "rivers", "", "otter", "", page, "/", kPass},
      {kFilterTextWords | kFilterKeywords, "lakes", "", "", "otters", page, "/", FilterReason::TextWords},
      {kFilterTextWords | kFilterKeywords, "rivers", "", "", "lakes", page, "/", FilterReason::Keywords},
  };
  for (const Case& c : cases) {
    TaskSettings s;
    s.filterFlags = c.flags;
    CopyField(s.textWords, c.text);
    CopyField(s.urlWords, c.url);
    CopyField(s.titleWords, c.title);
    CopyField(s.keywords, c.keywords);
    EXPECT_EQ(RefusedByWordFilters(s, c.page, c.pathAndQuery), c.refused)
        << "flags " << c.flags << " " << c.pathAndQuery;
  }
}

TEST(JudgeTransportFailure, OneUrlIsDroppedUntilTheStartPageOrTheStartHostFails) {
  constexpr uint32_t kLimit = kStartHostSilenceLimit;
  struct Case {
    const char* what;
    TransportFailureInput in;
    bool endsRun;
    RunEvent how;  // when it ends the run
  };
  const Case cases[] = {
      // One URL's failure, with the start host answering otherwise.
      {"reset", {kInternetConnectionReset, false, true, 1}, false, {}},
      {"close before the answer", {kInternetConnectionAborted, false, true, 1}, false, {}},
      {"time-out", {kInternetTimeout, false, true, 3}, false, {}},
      {"garbage", {kInternetInvalidServerResponse, false, true, 1}, false, {}},
      {"cannot connect once", {kInternetCannotConnect, false, true, 1}, false, {}},
      {"one short of the limit", {kInternetConnectionReset, false, true, kLimit - 1}, false, {}},
      // An answer that leads nowhere is an answer: it never counts.
      {"redirect loop", {kInternetRedirectFailed, false, true, 0}, false, {}},
      {"redirect to file:", {kInternetUnrecognizedScheme, false, true, 0}, false, {}},
      {"redirect loop, past the limit", {kInternetRedirectFailed, false, true, kLimit + 5}, false, {}},
      // The start page could not be had.
      {"start page reset", {kInternetConnectionReset, true, true, 1}, true, RunEvent::ConnectionLost},
      {"start page disconnected", {kInternetDisconnected, true, false, 1}, true, RunEvent::ConnectionLost},
      {"start page time-out", {kInternetTimeout, true, false, 1}, true, RunEvent::TimedOut},
      {"start page redirect loop", {kInternetRedirectFailed, true, false, 0}, true, RunEvent::Failed},
      // The start host stopped answering.
      {"resets at the limit",
       {kInternetConnectionReset, false, true, kLimit},
       true,
       RunEvent::ConnectionLost},
      {"time-outs at the limit", {kInternetTimeout, false, true, kLimit}, true, RunEvent::TimedOut},
      {"garbage at the limit", {kInternetInvalidServerResponse, false, true, kLimit}, true, RunEvent::Failed},
      {"refused at the limit", {kInternetCannotConnect, false, true, kLimit}, true, RunEvent::Failed},
      // Never reached at all: the run could not connect.
      {"never reached", {kInternetCannotConnect, false, false, 1}, true, RunEvent::CannotConnect},
      {"name unknown", {kInternetNameNotResolved, true, false, 1}, true, RunEvent::CannotConnect},
  };
  for (const Case& c : cases) {
    const TransportVerdict v = JudgeTransportFailure(c.in);
    EXPECT_EQ(v.endsRun, c.endsRun) << c.what;
    if (c.endsRun) {
      EXPECT_EQ(RunEventName(v.how), std::string(RunEventName(c.how))) << c.what;
    }
  }
}

}  // namespace
}  // namespace ov
