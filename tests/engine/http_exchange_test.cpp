// Probe, Fetch, GetLocalFileInfo and CreateFolders against the loopback test
// server, checking the files on disk, the reports the window got and the
// header lines the server received.  Natively and under Wine.
#include "engine/http_exchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/text_helpers.h"
#include "engine/local_name.h"
#include "engine/pending_page.h"
#include "engine/report.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/message_pump.h"
#include "tests/support/fake_clock.h"
#include "tests/support/recording_receiver.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_site.h"

namespace ov {
namespace {

using testing::FakeClock;
using testing::LoggedRequest;
using testing::ReadTextFile;
using testing::RecordingReceiver;
using testing::TempFolder;
using testing::TestFault;
using testing::TestPage;
using testing::TestPort;
using testing::TestResource;
using testing::TestSite;
using testing::TestStatus;
using testing::WriteTextFile;

std::string Pattern(size_t size, char base = 'a') {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(base + (i * 7 + i / 26) % 26);
  return s;
}

// A clock that moves on each time it is read: by steps[i] after its i-th
// reading, the last step repeating.  The fetch reads it as it starts, and
// before and after every read of the body.
class SteppingClock final : public Clock {
 public:
  explicit SteppingClock(std::vector<uint32_t> steps) : steps_(std::move(steps)) {}
  uint32_t TickCount() override {
    const uint32_t now = tick_;
    tick_ += steps_[std::min(readings_++, steps_.size() - 1)];
    return now;
  }
  FILETIME NowUtc() override { return FILETIME{}; }
  FILETIME UtcToLocal(const FILETIME& utc) override { return utc; }
  FILETIME LocalToUtc(const FILETIME& local) override { return local; }

 private:
  const std::vector<uint32_t> steps_;
  size_t readings_ = 0;
  uint32_t tick_ = 1000;
};

class Exchange : public ::testing::Test {
 protected:
  void SetUp() override { OpenSite(TestSite::kPlain); }

  void OpenSite(int flags, TestPort port = TestPort::Http) {
    std::string why;
    site_ = TestSite::Open(flags, &why);
    if (!site_ && TestSite::MayBeAbsent()) GTEST_SKIP() << why;
    ASSERT_TRUE(site_) << why;
    ASSERT_FALSE(tmp_.path().empty());
    Connect(port, 60000);
  }

  void Connect(TestPort port, uint32_t receiveMs) {
    connection_.reset();
    session_ = HttpSession::Open(site_->SessionOptions(receiveMs));
    ASSERT_TRUE(session_);
    connection_ = session_->Connect(site_->Endpoint(port));
    ASSERT_TRUE(connection_);
    record_.window = &pump_;
    record_.threadId = 7;
    record_.connection = connection_.get();
    CopyField(record_.host, TestSite::Host(port));
  }

  // As the worker does for each URL.
  void Aim(const char* path, const std::string& localName = "site/file.htm") {
    record_.contentLength = record_.bytesReceived = 0;
    record_.contentClass = kContentUnknown;
    CopyField(record_.path, path);
    local_ = tmp_.Sub(localName);
    CopyField(record_.localPath, local_);
  }

  // The only request the server got.
  LoggedRequest OnlyRequest() {
    const std::vector<LoggedRequest> log = site_->Requests();
    EXPECT_EQ(log.size(), 1u);
    return log.empty() ? LoggedRequest{} : log[0];
  }

  static void ExpectBasicLines(const LoggedRequest& r, const std::string& host) {
    EXPECT_EQ(r.Lines("Host"), (std::vector<std::string>{"Host: " + host}));
    EXPECT_EQ(r.Lines("Accept"), (std::vector<std::string>{"Accept: */*"}));
  }

  TempFolder tmp_;
  std::unique_ptr<TestSite> site_;
  std::unique_ptr<HttpSession> session_;
  std::unique_ptr<HttpConnection> connection_;
  RecordingReceiver window_;
  MessagePump pump_{&window_};
  FetchRecord record_;
  std::string local_;
};

TEST_F(Exchange, ProbeReadsLengthDateAndClassFromAHead) {
  TestResource page = TestPage(Pattern(2345), "text/html; charset=iso-8859-1");
  page.lastModified = 1700000000;  // Tue, 14 Nov 2023 22:13:20 GMT
  site_->Put("/p.htm", page);
  Aim("/p.htm");
  EXPECT_EQ(Probe(&record_, nullptr), 200u);
  EXPECT_EQ(record_.contentLength, 2345u);
  EXPECT_EQ(record_.contentClass, kContentPage);
  const SYSTEMTIME& m = record_.lastModified;
  EXPECT_EQ(m.wYear, 2023);
  EXPECT_EQ(m.wMonth, 11);
  EXPECT_EQ(m.wDayOfWeek, 2);
  EXPECT_EQ(m.wDay, 14);
  EXPECT_EQ(m.wHour, 22);
  EXPECT_EQ(m.wMinute, 13);
  EXPECT_EQ(m.wSecond, 20);
  const LoggedRequest r = OnlyRequest();
  EXPECT_EQ(r.requestLine, "HEAD /p.htm HTTP/1.1");
  ExpectBasicLines(r, "127.0.0.1");
  EXPECT_TRUE(r.Lines("Range").empty());
  EXPECT_TRUE(window_.Messages().empty());
}

TEST_F(Exchange, TheHostLineCarriesAPortThatIsNotTheSchemesDefault) {
  site_->Put("/p.htm", TestPage("p"));
  const struct {
    UrlScheme scheme;
    uint16_t port;
    const char* host;
  } cases[] = {
      {UrlScheme::Http, 0, "127.0.0.1"},
      {UrlScheme::Http, 80, "127.0.0.1"},
      {UrlScheme::Http, 8080, "127.0.0.1:8080"},
      {UrlScheme::Https, 443, "127.0.0.1"},
      {UrlScheme::Https, 80, "127.0.0.1:80"},
  };
  for (const auto& c : cases) {
    Aim("/p.htm");
    record_.scheme = c.scheme;
    record_.port = c.port;
    site_->ClearLog();
    EXPECT_EQ(Probe(&record_, nullptr), 200u);
    EXPECT_EQ(Fetch(&record_, nullptr), 200u);
    for (const LoggedRequest& r : site_->Requests()) ExpectBasicLines(r, c.host);
  }
}

TEST_F(Exchange, ProbeOfAFailureStatusLeavesTheFields) {
  site_->Put("/gone", TestStatus(500));
  for (const char* path : {"/missing", "/gone"}) {
    Aim(path);
    record_.contentLength = 77;
    record_.lastModified = SYSTEMTIME{2001, 2, 0, 3, 4, 5, 6, 0};
    record_.contentClass = kContentImage;
    EXPECT_EQ(Probe(&record_, nullptr), std::string(path) == "/gone" ? 500u : 404u);
    EXPECT_EQ(record_.contentLength, 77u);
    EXPECT_EQ(record_.lastModified.wYear, 2001);
    EXPECT_EQ(record_.lastModified.wSecond, 6);
    EXPECT_EQ(record_.contentClass, kContentImage);
  }
}

TEST_F(Exchange, ProbeAnswersWithoutLengthDateOrTypeGiveZeros) {
  site_->Put("/bare", TestPage("", ""));
  Aim("/bare");
  record_.contentLength = 9;
  record_.lastModified.wYear = 1999;
  record_.contentClass = kContentImage;
  EXPECT_EQ(Probe(&record_, nullptr), 200u);
  EXPECT_EQ(record_.contentLength, 0u);
  EXPECT_EQ(record_.lastModified.wYear, 0);
  EXPECT_EQ(record_.contentClass, kContentUnknown);
}

TEST_F(Exchange, ContentClassesComeFromTheTypeOfTheProbe) {
  const struct {
    const char* type;
    uint32_t expected;
  } cases[] = {
      {"text/html; charset=iso-8859-1", kContentPage},
      {"text/html; charset=windows-1252", kContentPage},      // 31 characters: fits
      {"text/html;  charset=windows-1252", kContentUnknown},  // 32: treated as absent
      {"TEXT/XML", kContentPage},
      {"text/sgml", kContentPage},
      {"image/gif", kContentImage},
      {"application/x-zip", kContentApplication},
      {"audio/x-wav", kContentMedia},
      {"video/mpeg", kContentMedia},
      {"text/plain", kContentUnknown},
      {"", kContentUnknown},  // no Content-Type line
  };
  for (const auto& c : cases) {
    site_->Put("/k", TestPage("x", c.type));
    Aim("/k");
    record_.contentClass = 99;
    ASSERT_EQ(Probe(&record_, nullptr), 200u) << c.type;
    EXPECT_EQ(record_.contentClass, c.expected) << "'" << c.type << "'";
  }
}

TEST_F(Exchange, FetchWritesTheWholeResourceAndReportsItsEnd) {
  const std::string body = Pattern(1300);
  site_->Put("/f.htm", TestPage(body));
  Aim("/f.htm", "download/a/b/f.htm");
  record_.contentLength = 1300;  // from the probe
  FakeClock still;
  EXPECT_EQ(Fetch(&record_, nullptr, {.clock = &still}), 200u);
  EXPECT_EQ(ReadTextFile(local_), body);
  EXPECT_EQ(record_.contentLength, 1300u);
  EXPECT_EQ(record_.bytesReceived, 1300u);
  EXPECT_EQ(window_.Messages(), (std::vector<uint32_t>{WM_TASK_REQUEST, WM_TASK_PROGRESS}));
  EXPECT_EQ(window_.ProgressBytes(), (std::vector<uint32_t>{1300}));
  const LoggedRequest r = OnlyRequest();
  EXPECT_EQ(r.requestLine, "GET /f.htm HTTP/1.1");
  ExpectBasicLines(r, "127.0.0.1");
  EXPECT_TRUE(r.Lines("Range").empty());
}

TEST_F(Exchange, ProgressGoesOutOncePerIntervalAndWithTheEndOfTheBody) {
  constexpr uint32_t P = kFetchPiece;
  const std::string body = Pattern(3 * P + 100);  // quick reads: P, P, P, 100 and the empty one
  site_->Put("/f.bin", TestPage(body, "application/octet-stream"));
  // The clock's steps after the start, before each read and after it.
  const std::vector<uint32_t> slowFirst = {0, 60, 60, 0, 60, 0, 60, 0, 60, 0, 60, 0};
  const struct {
    const char* name;
    std::vector<uint32_t> steps;
    uint32_t intervalMs;
    std::vector<uint32_t> reported;
  } cases[] = {
      {"all at once", {0}, 50, {3 * P + 100}},
      {"a report every second read", {15}, 50, {2 * P, 3 * P + 100, 3 * P + 100}},
      {"every read its own interval", {25}, 50, {P, 2 * P, 3 * P, 3 * P + 100, 3 * P + 100}},
      {"no interval", {0}, 0, {P, 2 * P, 3 * P, 3 * P + 100, 3 * P + 100}},
      // Reads of 60 ms halve the next piece, down to the smallest.
      {"slow reads", {60}, 50,
       {P, P + P / 2, P + P / 2 + P / 4, P + P / 2 + P / 4 + P / 8, P + P / 2 + P / 4 + P / 8 + P / 16}},
      // After one slow read, quick ones ask for whole pieces again.
      {"slow, then quick", slowFirst, 50, {P, P + P / 2, 2 * P + P / 2, 3 * P + 100, 3 * P + 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window_.Clear();
    Aim("/f.bin", "f.bin");
    record_.progressIntervalMs = c.intervalMs;
    SteppingClock clock(c.steps);
    EXPECT_EQ(Fetch(&record_, nullptr, {.clock = &clock}), 200u);
    EXPECT_EQ(ReadTextFile(local_), body);
    std::vector<uint32_t> reported = window_.ProgressBytes();
    if (reported.size() > c.reported.size()) reported.resize(c.reported.size());  // the rest of a slow body
    EXPECT_EQ(reported, c.reported);
    EXPECT_EQ(window_.ProgressBytes().back(), body.size());
  }
}

TEST_F(Exchange, ASlowBodyIsReadInPiecesNoSmallerThanTheLeast) {
  const std::string body = Pattern(2 * kFetchPiece + 3 * kFetchSmallestPiece);
  site_->Put("/slow.bin", TestPage(body, "application/octet-stream"));
  Aim("/slow.bin", "slow.bin");
  SteppingClock clock({60});  // every read slower than the interval
  EXPECT_EQ(Fetch(&record_, nullptr, {.clock = &clock}), 200u);
  EXPECT_EQ(ReadTextFile(local_), body);
  const std::vector<uint32_t> reported = window_.ProgressBytes();
  ASSERT_GE(reported.size(), 3u);
  // The pieces: halved from the first until the least, the last one short.
  std::vector<uint32_t> pieces;
  for (size_t i = 0; i + 1 < reported.size(); ++i) pieces.push_back(reported[i] - (i ? reported[i - 1] : 0));
  uint32_t expected = kFetchPiece;
  for (size_t i = 0; i + 1 < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i], expected) << "piece " << i;
    expected = std::max(expected / 2, kFetchSmallestPiece);
  }
  EXPECT_LE(pieces.back(), expected);
  EXPECT_EQ(reported.back(), body.size());
}

TEST_F(Exchange, AResumedFetchAnswered206WritesFromItsStart) {
  const std::string body = Pattern(3000);
  site_->Put("/big.zip", TestPage(body, "application/zip"));
  Aim("/big.zip", "big.zip");
  ASSERT_TRUE(WriteTextFile(local_, std::string(1000, 'X')));
  record_.rangeStart = 1000;
  EXPECT_EQ(Fetch(&record_, nullptr), 206u);
  EXPECT_EQ(ReadTextFile(local_), std::string(1000, 'X') + body.substr(1000));
  EXPECT_EQ(record_.contentLength, 2000u);  // only this transfer's bytes
  const LoggedRequest r = OnlyRequest();
  EXPECT_EQ(r.Lines("Range"), (std::vector<std::string>{"Range: bytes=1000-"}));
  ExpectBasicLines(r, "127.0.0.1");
}

TEST_F(Exchange, AResumedFetchAnswered200RewritesTheFileFromZero) {
  TestResource whole = TestPage(Pattern(1500), "application/zip");
  whole.ranges = false;
  site_->Put("/big.zip", whole);
  Aim("/big.zip", "big.zip");
  ASSERT_TRUE(WriteTextFile(local_, std::string(4000, 'X')));  // longer than the new copy
  record_.rangeStart = 1000;
  EXPECT_EQ(Fetch(&record_, nullptr), 200u);
  EXPECT_EQ(ReadTextFile(local_), whole.body);
  EXPECT_EQ(record_.contentLength, 1500u);
  EXPECT_EQ(OnlyRequest().Lines("Range"), (std::vector<std::string>{"Range: bytes=1000-"}));
}

TEST_F(Exchange, LengthsAndResumeOffsetsPastFourGibibytesStayWhole) {
  constexpr uint64_t kFiveGib = 5ull << 30;
  TestResource big = TestPage(Pattern(1500), "application/zip");
  big.headLength = kFiveGib;  // HEAD only: the body sent to GET stays small
  big.ranges = false;
  site_->Put("/huge.zip", big);
  Aim("/huge.zip", "huge.zip");
  EXPECT_EQ(Probe(&record_, nullptr), 200u);
  EXPECT_EQ(record_.contentLength, kFiveGib);
  ASSERT_TRUE(WriteTextFile(local_, "X"));
  record_.rangeStart = kFiveGib + 7;
  EXPECT_EQ(Fetch(&record_, nullptr), 200u);
  EXPECT_EQ(ReadTextFile(local_), big.body);
  const std::vector<LoggedRequest> requests = site_->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].Lines("Range"), (std::vector<std::string>{"Range: bytes=5368709127-"}));
}

TEST_F(Exchange, AZeroAnswerToTheFirstProgressAbandonsAfterTheFirstPiece) {
  const std::string body = Pattern(2 * kFetchPiece + 100);
  site_->Put("/f", TestPage(body));
  Aim("/f");
  record_.progressIntervalMs = 0;
  window_.onReport = [](uint32_t message, const FetchRecord&) -> intptr_t {
    return message == WM_TASK_PROGRESS ? 0 : 1;
  };
  EXPECT_EQ(Fetch(&record_, nullptr), kFetchAbandoned);
  EXPECT_EQ(ReadTextFile(local_), body.substr(0, kFetchPiece));
  EXPECT_EQ(window_.Messages(), (std::vector<uint32_t>{WM_TASK_REQUEST, WM_TASK_PROGRESS}));
  EXPECT_EQ(record_.contentLength, kFetchPiece);
}

TEST_F(Exchange, AZeroAnswerToTheRequestReportSendsNothing) {
  site_->Put("/f", TestPage("never"));
  Aim("/f");
  window_.onReport = [](uint32_t message, const FetchRecord&) -> intptr_t {
    return message == WM_TASK_REQUEST ? 0 : 1;
  };
  EXPECT_EQ(Fetch(&record_, nullptr), kFetchAbandoned);
  EXPECT_TRUE(site_->Requests().empty());
  EXPECT_EQ(window_.Messages(), (std::vector<uint32_t>{WM_TASK_REQUEST}));
}

TEST_F(Exchange, AFileHeldOpenElsewhereFailsBeforeAnyRequest) {
  site_->Put("/f", TestPage("content"));
  Aim("/f", "held.htm");
  LocalFile other;
  ASSERT_TRUE(other.OpenForWriting(local_.c_str()));
  EXPECT_EQ(Fetch(&record_, nullptr), kFetchFileFailed);
  EXPECT_TRUE(site_->Requests().empty());
  EXPECT_TRUE(window_.Messages().empty());
}

TEST_F(Exchange, AnEmptyBodyGivesOneProgressReportOfNothing) {
  site_->Put("/empty", TestPage(""));
  Aim("/empty");
  EXPECT_EQ(Fetch(&record_, nullptr), 200u);
  EXPECT_EQ(window_.Messages(), (std::vector<uint32_t>{WM_TASK_REQUEST, WM_TASK_PROGRESS}));
  EXPECT_EQ(window_.ProgressBytes(), (std::vector<uint32_t>{0}));
  EXPECT_EQ(ReadTextFile(local_), "");
}

TEST_F(Exchange, TheRateCountsWholeSecondsAndIsZeroInTheFirst) {
  constexpr uint32_t P = kFetchPiece;
  site_->Put("/f", TestPage(Pattern(5 * P)));
  Aim("/f");
  record_.progressIntervalMs = 0;  // every read reported, every one a whole piece
  SteppingClock clock({300});
  EXPECT_EQ(Fetch(&record_, nullptr, {.clock = &clock}), 200u);
  // Reads end 600, 1200, 1800, 2400 and 3000 ms after the start, the empty
  // one at 3600.
  std::vector<uint32_t> rates;
  for (const RecordingReceiver::Seen& s : window_.Reports())
    if (s.message == WM_TASK_PROGRESS) rates.push_back(s.bytesPerSecond);
  EXPECT_EQ(rates, (std::vector<uint32_t>{0, 2 * P, 3 * P, 2 * P, 5 * P / 3, 5 * P / 3}));
}

TEST_F(Exchange, AFailureStatusOfAFetchIsItsResult) {
  Aim("/missing", "m/missing.htm");
  record_.bytesReceived = 0;
  EXPECT_EQ(Fetch(&record_, nullptr), 404u);
  EXPECT_EQ(record_.contentLength, 0u);
  EXPECT_EQ(window_.Messages(), (std::vector<uint32_t>{WM_TASK_REQUEST}));
  EXPECT_EQ(ReadTextFile(local_), "");  // the file was made before the request
}

TEST_F(Exchange, AStalledBodyTimesOutAndAResetLosesTheConnection) {
  TestResource stall = TestPage(Pattern(3000));
  stall.fault = TestFault::StallInBody;
  stall.faultAfter = 600;
  TestResource reset = stall;
  reset.fault = TestFault::ResetInBody;
  site_->Put("/stall", stall);
  site_->Put("/reset", reset);
  Connect(TestPort::Http, 300);

  Aim("/stall", "stall.htm");
  EXPECT_EQ(Fetch(&record_, nullptr), kInternetTimeout);
  EXPECT_EQ(ReadTextFile(local_), stall.body.substr(0, 600));
  EXPECT_EQ(record_.contentLength, 600u);

  Aim("/reset", "reset.htm");
  const uint32_t result = Fetch(&record_, nullptr);
  EXPECT_TRUE(result == kInternetConnectionAborted || result == kInternetConnectionReset) << result;
  EXPECT_EQ(ReadTextFile(local_), reset.body.substr(0, record_.contentLength));
  // Data not yet read when the reset arrives may be dropped by the system.
  EXPECT_LE(record_.contentLength, 600u);
}

TEST_F(Exchange, AWholeFetchCutShortNeverJoinsTheNewStartToTheOldEnd) {
  TestResource cut = TestPage(std::string(3000, 'n'), "application/zip");
  cut.fault = TestFault::CloseInBody;
  cut.faultAfter = 1000;
  site_->Put("/cut.zip", cut);
  Aim("/cut.zip", "cut.zip");
  ASSERT_TRUE(WriteTextFile(local_, std::string(3000, 'o')));  // an older copy of the same size
  EXPECT_EQ(Fetch(&record_, nullptr), kInternetConnectionAborted);
  // What arrived, alone: a later run resumes it instead of taking it as whole.
  EXPECT_EQ(ReadTextFile(local_), std::string(1000, 'n'));
}

// A file fetched beside its name takes it only when its transfer ended as
// the protocol says: a chunked body cut before its last chunk, or one cut
// before its announced length, stays beside for a resume, the old copy
// whole under its name; the resume by range completes it; a file that
// could not be written, or grew past its limit, leaves nothing beside.
TEST_F(Exchange, AFileFetchedBesideItsNameTakesItOnlyWhenItsTransferEnded) {
  const std::string oldCopy(2000, 'o');
  const std::string body = Pattern(3000);
  TestResource whole = TestPage(body, "image/png");
  TestResource chunkedCut = whole;
  chunkedCut.chunked = true;
  chunkedCut.fault = TestFault::CloseInBody;
  chunkedCut.faultAfter = 1400;
  TestResource lengthCut = whole;
  lengthCut.fault = TestFault::CloseInBody;
  lengthCut.faultAfter = 1400;
  TestResource chunkedWhole = whole;
  chunkedWhole.chunked = true;
  TestResource noRanges = whole;
  noRanges.ranges = false;
  const struct {
    const char* name;
    TestResource answer;
    const char* besideBefore;  // what an earlier fetch left beside the name, or null
    uint64_t rangeStart;
    LocalFileError fault;  // a write fault after 1000 bytes
    uint64_t byteLimit;
    uint32_t result;
    std::string named;   // the file under its name after the fetch
    std::string beside;  // the file beside it; "<missing>": none
  } cases[] = {
      {"whole", whole, nullptr, 0, LocalFileError::None, 0, 200, body, "<missing>"},
      {"whole, chunked", chunkedWhole, nullptr, 0, LocalFileError::None, 0, 200, body, "<missing>"},
      {"chunked, cut", chunkedCut, nullptr, 0, LocalFileError::None, 0, kInternetConnectionAborted, oldCopy,
       body.substr(0, 1400)},
      {"announced length, cut", lengthCut, nullptr, 0, LocalFileError::None, 0, kInternetConnectionAborted,
       oldCopy, body.substr(0, 1400)},
      {"resumed by range", chunkedWhole, "", 1400, LocalFileError::None, 0, 206, body, "<missing>"},
      {"resume answered whole", noRanges, "", 1400, LocalFileError::None, 0, 200, body, "<missing>"},
      {"disk full", whole, nullptr, 0, LocalFileError::NoSpace, 0, kFetchNoSpace, oldCopy, "<missing>"},
      {"permission denied", whole, "", 1400, LocalFileError::Denied, 0, kFetchDenied, oldCopy, "<missing>"},
      {"too large", chunkedWhole, nullptr, 0, LocalFileError::None, 1000, kFetchTooLarge, oldCopy,
       "<missing>"},
      {"not found", TestStatus(404), "", 1400, LocalFileError::None, 0, 404, oldCopy, "<missing>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
#ifdef _WIN32
    // Wine's WinINet ends a chunked body cut before its last chunk as if it
    // were whole; the seam cannot tell.
    if (c.answer.chunked && c.answer.fault == TestFault::CloseInBody) continue;
#endif
    site_->Put("/f.png", c.answer);
    Aim("/f.png", "f.png");
    ASSERT_TRUE(WriteTextFile(local_, oldCopy));
    (void)DeleteLocalFile(PartialName(local_).c_str());
    if (c.besideBefore) {
      ASSERT_TRUE(WriteTextFile(PartialName(local_), body.substr(0, c.rangeStart)));
    }
    record_.rangeStart = c.rangeStart;
    record_.byteLimit = c.byteLimit;
    SetLocalWriteFault(c.fault, 1000);
    const uint32_t result = Fetch(&record_, nullptr, {.beside = true});
    SetLocalWriteFault(LocalFileError::None);
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(ReadTextFile(local_) == c.named) << ReadTextFile(local_).size();
    EXPECT_TRUE(ReadTextFile(PartialName(local_)) == c.beside) << ReadTextFile(PartialName(local_)).size();
  }
  record_.byteLimit = 0;
}

TEST_F(Exchange, APageFetchedBesideItsNameReplacesTheOldCopyOnlyWhenComplete) {
  const std::string oldCopy = "<html>the old copy</html>";
  const std::string page = "<html>" + Pattern(2500) + "</html>";
  TestResource whole = TestPage(page);
  TestResource cut = whole;
  cut.fault = TestFault::CloseInBody;
  cut.faultAfter = 1200;
  const struct {
    const char* name;
    TestResource answer;
    const char* leftover;  // what a crash left beside the name, or null
    uint32_t result;
    std::string after;
  } cases[] = {
      {"complete", whole, nullptr, 200, page},
      {"cut short", cut, nullptr, kInternetConnectionAborted, oldCopy},
      {"over a crash's leftover", whole, "<html>half a pa", 200, page},
      {"cut short over a leftover", cut, "<html>half a pa", kInternetConnectionAborted, oldCopy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site_->Put("/p.htm", c.answer);
    Aim("/p.htm", "p.htm");
    ASSERT_TRUE(WriteTextFile(local_, oldCopy));
    if (c.leftover) {
      ASSERT_TRUE(WriteTextFile(PartialName(local_), c.leftover));
    }
    PendingPage pending;
    EXPECT_EQ(Fetch(&record_, nullptr, {.page = &pending}), c.result);
    if (pending.waiting()) {
      EXPECT_TRUE(pending.CommitAsFetched());
    }
    EXPECT_EQ(ReadTextFile(local_), c.after);
    EXPECT_FALSE(LocalPathExists(PartialName(local_).c_str()));
  }
  // A name that another fetch holds beside it is reported before any request.
  Aim("/p.htm", "q.htm");
  LocalFile held;
  ASSERT_TRUE(held.OpenForWriting(PartialName(local_).c_str()));
  site_->ClearLog();
  PendingPage pending;
  EXPECT_EQ(Fetch(&record_, nullptr, {.page = &pending}), kFetchBesideBusy);
  EXPECT_TRUE(site_->Requests().empty());
}

// Held beside its name, a complete page waits there for its caller; the
// old copy stays as it was either way.
TEST_F(Exchange, APageHeldBesideItsNameWaitsThereWhenComplete) {
  const std::string oldCopy = "<html>the old copy</html>";
  const std::string page = "<html>" + Pattern(2500) + "</html>";
  TestResource cut = TestPage(page);
  cut.fault = TestFault::CloseInBody;
  cut.faultAfter = 1200;
  const struct {
    const char* name;
    TestResource answer;
    uint64_t most;  // bytes it may hold in memory; 0: none asked for
    uint32_t result;
    const char* beside;  // what is beside the name afterwards, or null
    const char* held;    // what is held in memory
  } cases[] = {
      {"complete", TestPage(page), 0, 200, page.c_str(), ""},
      {"cut short", cut, 0, kInternetConnectionAborted, nullptr, ""},
      {"held in memory", TestPage(page), 100000, 200, "", page.c_str()},
      {"too large for memory", TestPage(page), 1000, 200, page.c_str(), ""},
      {"held and cut short", cut, 100000, kInternetConnectionAborted, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site_->Put("/p.htm", c.answer);
    Aim("/p.htm", "p.htm");
    ASSERT_TRUE(WriteTextFile(local_, oldCopy));
    PendingPage held(c.most);
    EXPECT_EQ(Fetch(&record_, nullptr, {.page = &held}), c.result);
    EXPECT_EQ(ReadTextFile(local_), oldCopy);
    EXPECT_EQ(LocalPathExists(PartialName(local_).c_str()), c.beside != nullptr);
    if (c.beside) {
      EXPECT_EQ(ReadTextFile(PartialName(local_)), c.beside);
      EXPECT_EQ(held.text(), c.held);
      EXPECT_EQ(!held.inMemory(), !*c.held);
    }
  }
}

TEST_F(Exchange, AGivenConnectionIsUsedInsteadOfTheRecordsOwn) {
  site_->Put("/other", TestPage("other host"));
  Aim("/other");
  std::unique_ptr<HttpConnection> other = session_->Connect(site_->Endpoint(TestPort::Http));
  HttpEndpoint nowhere = site_->Endpoint(TestPort::Http);
  nowhere.port = testing::UnusedLoopbackPort();
  std::unique_ptr<HttpConnection> dead = session_->Connect(nowhere);
  record_.connection = dead.get();
  EXPECT_EQ(Probe(&record_, other.get()), 200u);
  EXPECT_EQ(Fetch(&record_, other.get()), 200u);
  EXPECT_EQ(ReadTextFile(local_), "other host");
  record_.connection = nullptr;
  EXPECT_EQ(Probe(&record_, nullptr), 0u);  // no connection: no request
}

TEST_F(Exchange, LocalFileInfoGivesSizesPastFourGibibytes) {
  // Sparse files: one byte written at the end.
  for (const uint64_t size : {uint64_t{1} << 32, (uint64_t{1} << 32) + 1, uint64_t{5} << 30}) {
    const std::string path = tmp_.Sub("big" + std::to_string(size) + ".bin");
    {
      LocalFile f;
      ASSERT_TRUE(f.OpenForWriting(path.c_str()));
      ASSERT_TRUE(f.Seek(size - 1));
      ASSERT_TRUE(f.Write("z", 1));
    }
    uint64_t got = 0;
    SYSTEMTIME when;
    ASSERT_TRUE(GetLocalFileInfo(path.c_str(), &got, &when)) << size;
    EXPECT_EQ(got, size);
    (void)DeleteLocalFile(path.c_str());
  }
}

TEST_F(Exchange, LocalFileInfoGivesSizeAndUtcDate) {
  const std::string path = tmp_.Sub("info.htm");
  ASSERT_TRUE(WriteTextFile(path, Pattern(4321)));
  {
    LocalFile f;
    ASSERT_TRUE(f.OpenForWriting(path.c_str()));
    ASSERT_TRUE(f.SetLastWriteTime(UnixSecondsToFileTime(1700000000)));
  }
  uint64_t size = 0;
  SYSTEMTIME when;
  ASSERT_TRUE(GetLocalFileInfo(path.c_str(), &size, &when));
  EXPECT_EQ(size, 4321u);
  EXPECT_EQ(when.wYear, 2023);
  EXPECT_EQ(when.wMonth, 11);
  EXPECT_EQ(when.wDay, 14);
  EXPECT_EQ(when.wHour, 22);
  EXPECT_EQ(when.wMinute, 13);

  when.wYear = 5;
  EXPECT_FALSE(GetLocalFileInfo(tmp_.Sub("none.htm").c_str(), &size, &when));
  EXPECT_EQ(when.wYear, 0);
  LocalFile holder;
  ASSERT_TRUE(holder.OpenForWriting(path.c_str()));
  EXPECT_FALSE(GetLocalFileInfo(path.c_str(), &size, &when));
}

// Left open, the file is still held against writers and reads from its
// start; a file that cannot be opened leaves nothing open.
TEST_F(Exchange, LocalFileInfoCanLeaveTheFileOpenToBeRead) {
  const std::string path = tmp_.Sub("open.htm");
  ASSERT_TRUE(WriteTextFile(path, Pattern(1000)));
  uint64_t size = 0;
  SYSTEMTIME when;
  {
    LocalFile file;
    ASSERT_TRUE(GetLocalFileInfo(path.c_str(), &size, &when, &file));
    EXPECT_EQ(size, 1000u);
    EXPECT_NE(when.wYear, 0);
    LocalFile writer;
    EXPECT_FALSE(writer.OpenForWriting(path.c_str()));
    std::string text(1000, '\0');
    uint32_t read = 0;
    ASSERT_TRUE(file.IsOpen() && file.Read(text.data(), 1000, &read));
    EXPECT_EQ(read, 1000u);
    EXPECT_EQ(text, Pattern(1000));
  }
  LocalFile writer;
  ASSERT_TRUE(writer.OpenForWriting(path.c_str()));
  LocalFile none;
  EXPECT_FALSE(GetLocalFileInfo(path.c_str(), &size, &when, &none));
  EXPECT_FALSE(none.IsOpen());
}

TEST_F(Exchange, CreateFoldersMakesEveryFolderButTheFileName) {
  const std::string file = tmp_.Sub("download/a/b/c.htm");
  EXPECT_TRUE(CreateFolders(file.c_str()));
  EXPECT_TRUE(LocalPathExists(tmp_.Sub("download").c_str()));
  EXPECT_TRUE(LocalPathExists(tmp_.Sub("download/a").c_str()));
  EXPECT_TRUE(LocalPathExists(tmp_.Sub("download/a/b").c_str()));
  EXPECT_FALSE(LocalPathExists(file.c_str()));
  EXPECT_TRUE(CreateFolders(file.c_str()));  // all there already
  EXPECT_TRUE(CreateFolders(tmp_.Sub("download/a/d.htm").c_str()));  // the file's folder is there
  EXPECT_TRUE(CreateFolders(tmp_.Sub("download/a/e/f/g.htm").c_str()));  // two new below one that is
  EXPECT_TRUE(LocalPathExists(tmp_.Sub("download/a/e/f").c_str()));

  ASSERT_TRUE(WriteTextFile(tmp_.Sub("plain"), "a file, not a folder"));
  EXPECT_FALSE(CreateFolders(tmp_.Sub("plain/x/y.htm").c_str()));
  EXPECT_FALSE(LocalPathExists(tmp_.Sub("plain/x").c_str()));
}

class SecureExchange : public Exchange {
 protected:
  void SetUp() override { OpenSite(TestSite::kWithTls, TestPort::Https); }
};

TEST_F(SecureExchange, AFetchOverHttpsIsVerifiedAndStored) {
  const std::string body = Pattern(1800);
  site_->Put("/s.htm", TestPage(body));
  Aim("/s.htm");
  EXPECT_EQ(Probe(&record_, nullptr), 200u);
  EXPECT_EQ(record_.contentClass, kContentPage);
  EXPECT_EQ(Fetch(&record_, nullptr), 200u);
  EXPECT_EQ(ReadTextFile(local_), body);
  const std::vector<LoggedRequest> log = site_->Requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].requestLine, "GET /s.htm HTTP/1.1");
  ExpectBasicLines(log[1], "localhost");
}

TEST_F(SecureExchange, AnUntrustedCertificateFailsTheFetch) {
  site_->Put("/s.htm", TestPage("never"));
  Connect(TestPort::HttpsUntrusted, 60000);
  Aim("/s.htm");
  EXPECT_EQ(Probe(&record_, nullptr), kInternetInvalidCa);
  EXPECT_EQ(Fetch(&record_, nullptr), kInternetInvalidCa);
  EXPECT_EQ(ReadTextFile(local_), "");
  EXPECT_TRUE(site_->Requests().empty());
}

}  // namespace
}  // namespace ov
