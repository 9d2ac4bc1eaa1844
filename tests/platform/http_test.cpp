// The HTTP seam against the loopback test server: what the stack sends, what
// it reports, and the codes of its failures.  The same tests run natively
// (libcurl) and under Wine (WinINet).
#include "platform/http.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tests/support/test_site.h"

namespace ov {
namespace {

using testing::LoggedRequest;
using testing::TestEncoding;
using testing::TestFault;
using testing::TestPage;
using testing::TestPort;
using testing::TestRedirect;
using testing::TestResource;
using testing::TestSite;

const char kBasicHeaders[] = "Host: 127.0.0.1\r\nAccept: */*";

std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return s;
}

// What one request gave.
struct Outcome {
  uint32_t sent = 0;  // result of Send
  uint32_t status = 0;
  uint32_t readResult = 0;  // 0, or the failure that ended the reads
  std::string body;
  std::vector<uint32_t> reads;  // size of every successful read, the final 0 included
};

Outcome Exchange(HttpConnection& c, const char* verb, const char* path, const char* headers = kBasicHeaders,
                 uint32_t piece = 512) {
  Outcome o;
  std::unique_ptr<HttpRequest> r = c.OpenRequest(verb, path);
  if (!r) {
    ADD_FAILURE() << "no request";
    return o;
  }
  o.sent = r->Send(headers);
  if (o.sent) return o;
  o.status = r->Status();
  std::vector<char> buf(piece);
  for (;;) {
    uint32_t n = 0;
    o.readResult = r->Read(buf.data(), piece, &n);
    if (o.readResult) break;
    o.reads.push_back(n);
    if (n == 0) break;
    o.body.append(buf.data(), n);
  }
  return o;
}

class HttpSeam : public ::testing::Test {
 protected:
  void SetUp() override { OpenSite(TestSite::kPlain); }

  void OpenSite(int flags) {
    std::string why;
    site_ = TestSite::Open(flags, &why);
    if (!site_ && TestSite::MayBeAbsent()) GTEST_SKIP() << why;
    ASSERT_TRUE(site_) << why;
  }

  // A session with `receiveMs` as no-data time-out, connected to `which`.
  std::unique_ptr<HttpConnection> Connect(TestPort which = TestPort::Http, uint32_t receiveMs = 60000) {
    session_ = HttpSession::Open(site_->SessionOptions(receiveMs));
    if (!session_) return nullptr;
    return session_->Connect(site_->Endpoint(which));
  }

  std::vector<LoggedRequest> RequestsFor(const std::string& target) {
    std::vector<LoggedRequest> out;
    for (const LoggedRequest& r : site_->Requests())
      if (r.target == target) out.push_back(r);
    return out;
  }

  std::unique_ptr<TestSite> site_;
  std::unique_ptr<HttpSession> session_;
};

TEST_F(HttpSeam, GetSendsTheGivenLinesAndReportsTheAnswer) {
  TestResource page = TestPage(Pattern(1300), "text/html; charset=utf-8");
  page.lastModified = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
  site_->Put("/a.htm", page);
  auto c = Connect();
  ASSERT_TRUE(c);
  std::unique_ptr<HttpRequest> r = c->OpenRequest("GET", "/a.htm");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->Send(kBasicHeaders), 0u);
  EXPECT_EQ(r->Status(), 200u);
  uint64_t length = 0;
  ASSERT_TRUE(r->ContentLength(&length));
  EXPECT_EQ(length, 1300u);
  SYSTEMTIME st;
  ASSERT_TRUE(r->LastModified(&st));
  EXPECT_EQ(st.wYear, 1994);
  EXPECT_EQ(st.wMonth, 11);
  EXPECT_EQ(st.wDay, 6);
  EXPECT_EQ(st.wDayOfWeek, 0);
  EXPECT_EQ(st.wHour, 8);
  EXPECT_EQ(st.wMinute, 49);
  EXPECT_EQ(st.wSecond, 37);
  char type[32];
  ASSERT_TRUE(r->ContentType(type, sizeof type));
  EXPECT_STREQ(type, "text/html; charset=utf-8");

  std::string body;
  std::vector<uint32_t> reads;
  char buf[512];
  uint32_t n = 0;
  do {
    ASSERT_EQ(r->Read(buf, sizeof buf, &n), 0u);
    reads.push_back(n);
    body.append(buf, n);
  } while (n > 0);
  EXPECT_EQ(body, page.body);
  EXPECT_EQ(reads, (std::vector<uint32_t>{512, 512, 276, 0}));

  const std::vector<LoggedRequest> log = site_->Requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].requestLine, "GET /a.htm HTTP/1.1");
  EXPECT_EQ(log[0].Lines("Host"), (std::vector<std::string>{"Host: 127.0.0.1"}));
  EXPECT_EQ(log[0].Lines("Accept"), (std::vector<std::string>{"Accept: */*"}));
  EXPECT_EQ(log[0].Lines("User-Agent"),
            (std::vector<std::string>{"User-Agent: Mozilla/4.0 (compatible; MSIE 4.01; Windows 95/NT)"}));
  EXPECT_TRUE(log[0].Lines("Authorization").empty());
  EXPECT_TRUE(log[0].Lines("Range").empty());
}

TEST_F(HttpSeam, HeadersThatAreAbsentOrTooLongAreNotReported) {
  TestResource bare = TestPage("x", "");
  site_->Put("/bare", bare);
  site_->Put("/fits", TestPage("x", std::string(31, 't')));
  site_->Put("/long", TestPage("x", std::string(32, 't')));
  auto c = Connect();
  ASSERT_TRUE(c);
  for (const char* path : {"/bare", "/fits", "/long"}) {
    std::unique_ptr<HttpRequest> r = c->OpenRequest("HEAD", path);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->Send(kBasicHeaders), 0u) << path;
    char type[32] = "untouched";
    const bool got = r->ContentType(type, sizeof type);
    SYSTEMTIME st;
    EXPECT_FALSE(r->LastModified(&st)) << path;
    if (std::strcmp(path, "/fits") == 0) {
      EXPECT_TRUE(got);
      EXPECT_EQ(std::string(type), std::string(31, 't'));
    } else {
      EXPECT_FALSE(got) << path;
      EXPECT_STREQ(type, "untouched") << path;
    }
  }
}

TEST_F(HttpSeam, ContentLengthsPastFourGibibytesAreReadWhole) {
  // Announced by HEAD alone, so no such body is ever sent.
  const uint64_t lengths[] = {4294967295u, 4294967296u, 5368709120u, 1099511627776u};
  auto c = Connect();
  ASSERT_TRUE(c);
  for (const uint64_t announced : lengths) {
    const std::string path = "/big" + std::to_string(announced);
    TestResource big = TestPage("x", "application/octet-stream");
    big.headLength = announced;
    site_->Put(path, big);
    std::unique_ptr<HttpRequest> r = c->OpenRequest("HEAD", path.c_str());
    ASSERT_TRUE(r);
    ASSERT_EQ(r->Send(kBasicHeaders), 0u) << path;
    uint64_t length = 0;
    ASSERT_TRUE(r->ContentLength(&length)) << path;
    EXPECT_EQ(length, announced);
  }
}

TEST(ContentLengthText, DigitsUpToTheLargest64BitValue) {
  const struct {
    const char* text;
    bool ok;
    uint64_t value;
  } cases[] = {
      {"0", true, 0},
      {"1300", true, 1300},
      {"4294967296", true, 4294967296u},
      {"18446744073709551615", true, UINT64_MAX},
      {"18446744073709551616", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {"12a", false, 0},
      {"-1", false, 0},
      {" 12", false, 0},
  };
  for (const auto& c : cases) {
    uint64_t value = 77;
    EXPECT_EQ(ParseContentLength(c.text, &value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 77u) << c.text;
  }
}

TEST_F(HttpSeam, LongBodiesComeInFullPiecesWithLengthOrChunked) {
  TestResource plain = TestPage(Pattern(100000), "application/octet-stream");
  TestResource chunked = plain;
  chunked.chunked = true;
  site_->Put("/plain", plain);
  site_->Put("/chunked", chunked);
  auto c = Connect();
  ASSERT_TRUE(c);
  for (const char* path : {"/plain", "/chunked"}) {
    const Outcome o = Exchange(*c, "GET", path);
    ASSERT_EQ(o.sent, 0u) << path;
    EXPECT_EQ(o.status, 200u);
    EXPECT_EQ(o.readResult, 0u);
    EXPECT_EQ(o.body, plain.body) << path;
    // Every read but the last two is full: 195 * 512 + 160 = 100000.
    ASSERT_EQ(o.reads.size(), 197u) << path;
    EXPECT_EQ(o.reads[195], 160u);
    EXPECT_EQ(o.reads[196], 0u);
    for (size_t i = 0; i < 195; ++i) ASSERT_EQ(o.reads[i], 512u) << path << " read " << i;
  }
}

TEST_F(HttpSeam, PathsAreSentAlikeByBothStacks) {
  const struct {
    const char* path;
    const char* requestLine;
  } cases[] = {
      {"/a b/\xc3\xa9.htm?q=1 2", "GET /a%20b/%C3%A9.htm?q=1%202 HTTP/1.1"},
      {"/x#frag", "GET /x%23frag HTTP/1.1"},
      {"/a/../b/./c.htm", "GET /b/c.htm HTTP/1.1"},
      {"/%41%20b", "GET /%41%20b HTTP/1.1"},
      {"noslash", "GET /noslash HTTP/1.1"},
      {"/q?a=b&c=%zz", "GET /q?a=b&c=%zz HTTP/1.1"},
  };
  auto c = Connect();
  ASSERT_TRUE(c);
  for (const auto& k : cases) {
    site_->ClearLog();
    EXPECT_EQ(Exchange(*c, "GET", k.path).status, 404u) << k.path;
    const std::vector<LoggedRequest> log = site_->Requests();
    ASSERT_EQ(log.size(), 1u) << k.path;
    EXPECT_EQ(log[0].requestLine, k.requestLine);
  }
}

TEST_F(HttpSeam, HeadAndGetOnOneConnectionShareTheServerConnection) {
  site_->Put("/a", TestPage(Pattern(3000)));
  auto c = Connect();
  ASSERT_TRUE(c);
  const Outcome head = Exchange(*c, "HEAD", "/a");
  ASSERT_EQ(head.sent, 0u);
  EXPECT_EQ(head.status, 200u);
  EXPECT_EQ(head.body, "");
  EXPECT_EQ(head.reads, (std::vector<uint32_t>{0}));
  const Outcome get = Exchange(*c, "GET", "/a");
  ASSERT_EQ(get.sent, 0u);
  EXPECT_EQ(get.body.size(), 3000u);
  const std::vector<LoggedRequest> log = site_->Requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].requestLine, "HEAD /a HTTP/1.1");
  EXPECT_EQ(log[1].requestLine, "GET /a HTTP/1.1");
  EXPECT_EQ(log[0].connection, log[1].connection);
}

TEST_F(HttpSeam, RedirectsAreFollowedAtMostTenTimes) {
  // /r0 -> /r1 -> ... -> /r10 -> /end: eleven redirects from /r0, ten from /r1.
  for (int i = 0; i <= 10; ++i) {
    const std::string next = i == 10 ? "/end" : "/r" + std::to_string(i + 1);
    site_->Put("/r" + std::to_string(i),
               TestRedirect(i % 2 ? 301 : 302, site_->Origin(TestPort::Http) + next));
  }
  site_->Put("/end", TestPage("arrived"));
  auto c = Connect();
  ASSERT_TRUE(c);
  const Outcome ten = Exchange(*c, "GET", "/r1");
  ASSERT_EQ(ten.sent, 0u);
  EXPECT_EQ(ten.status, 200u);
  EXPECT_EQ(ten.body, "arrived");
  EXPECT_EQ(site_->Requests().size(), 11u);

  const Outcome eleven = Exchange(*c, "GET", "/r0");
  EXPECT_EQ(eleven.sent, kInternetRedirectFailed);
  EXPECT_TRUE(RequestsFor("/end").size() == 1u) << "the eleventh redirect was followed";
}

TEST_F(HttpSeam, TheFinalUrlIsWhereTheAnswerCameFrom) {
  const std::string port = std::to_string(site_->Port(TestPort::Http));
  site_->Put("/docs", TestRedirect(301, "/docs/"));
  site_->Put("/docs/", TestPage("folder"));
  site_->Put("/away", TestRedirect(302, "http://localhost:" + port + "/docs/"));
  site_->Put("/plain.htm", TestPage("plain"));
  const struct {
    const char* verb;
    const char* path;
    std::string finalUrl;
  } cases[] = {
      {"GET", "/plain.htm", "http://127.0.0.1:" + port + "/plain.htm"},
      {"HEAD", "/docs", "http://127.0.0.1:" + port + "/docs/"},
      {"GET", "/docs", "http://127.0.0.1:" + port + "/docs/"},
      {"HEAD", "/away", "http://localhost:" + port + "/docs/"},
  };
  auto c = Connect();
  ASSERT_TRUE(c);
  for (const auto& t : cases) {
    std::unique_ptr<HttpRequest> r = c->OpenRequest(t.verb, t.path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->FinalUrl(), "") << "before Send";
    ASSERT_EQ(r->Send(kBasicHeaders), 0u) << t.path;
    EXPECT_EQ(r->Status(), 200u) << t.path;
    EXPECT_EQ(r->FinalUrl(), t.finalUrl) << t.verb << " " << t.path;
  }
}

TEST_F(HttpSeam, LoginAnswersTheChallengeOfItsOwnHostOnly) {
  TestResource secret = TestPage("secret");
  secret.login = "user";
  secret.password = "pw";
  site_->Put("/secret", secret);
  // A redirect from 127.0.0.1 to the same server under another name.
  site_->Put(
      "/elsewhere",
      TestRedirect(302, "http://localhost:" + std::to_string(site_->Port(TestPort::Http)) + "/secret"));
  session_ = HttpSession::Open(site_->SessionOptions());
  ASSERT_TRUE(session_);
  HttpEndpoint e = site_->Endpoint(TestPort::Http);
  auto anonymous = session_->Connect(e);
  e.login = "user";
  e.password = "pw";
  auto withLogin = session_->Connect(e);
  ASSERT_TRUE(anonymous && withLogin);

  EXPECT_EQ(Exchange(*anonymous, "GET", "/secret").status, 401u);
  site_->ClearLog();
  const Outcome o = Exchange(*withLogin, "GET", "/secret");
  ASSERT_EQ(o.sent, 0u);
  EXPECT_EQ(o.status, 200u);
  EXPECT_EQ(o.body, "secret");
  std::vector<LoggedRequest> log = site_->Requests();
  ASSERT_GE(log.size(), 1u);
  EXPECT_EQ(log.back().Lines("Authorization"),
            (std::vector<std::string>{"Authorization: Basic dXNlcjpwdw=="}));

  site_->ClearLog();
  const Outcome away = Exchange(*withLogin, "GET", "/elsewhere");
  ASSERT_EQ(away.sent, 0u);
  EXPECT_EQ(away.status, 401u);
  log = site_->Requests();
  ASSERT_GE(log.size(), 2u);
  for (const LoggedRequest& r : log) {
    if (r.target != "/secret") continue;
    EXPECT_EQ(r.Lines("Host"),
              (std::vector<std::string>{"Host: localhost:" + std::to_string(site_->Port(TestPort::Http))}));
    EXPECT_TRUE(r.Lines("Authorization").empty()) << "the login went to another host";
  }
}

TEST_F(HttpSeam, NoListenerGivesCannotConnect) {
  session_ = HttpSession::Open(site_->SessionOptions());
  HttpEndpoint e = site_->Endpoint(TestPort::Http);
  e.port = testing::UnusedLoopbackPort();
  auto c = session_->Connect(e);
  ASSERT_TRUE(c);
  EXPECT_EQ(Exchange(*c, "GET", "/").sent, kInternetCannotConnect);
}

#ifndef _WIN32
// Wine's WinINet does not apply the connect time-out: it waits for the
// system's own (about two minutes) and then reports 12029.
TEST_F(HttpSeam, AConnectionThatIsNeverMadeTimesOut) {
  testing::UnansweredPort unanswered;
  ASSERT_NE(unanswered.port(), 0);
  HttpSessionOptions options = site_->SessionOptions();
  options.timeouts.connectMs = 300;
  session_ = HttpSession::Open(options);
  HttpEndpoint e = site_->Endpoint(TestPort::Http);
  e.port = unanswered.port();
  auto c = session_->Connect(e);
  ASSERT_TRUE(c);
  EXPECT_EQ(Exchange(*c, "GET", "/").sent, kInternetTimeout);
}
#endif

TEST_F(HttpSeam, AServerThatSendsNothingTimesOut) {
  TestResource stall = TestPage("never");
  stall.fault = TestFault::StallBeforeAnswer;
  site_->Put("/stall", stall);
  auto c = Connect(TestPort::Http, 300);
  ASSERT_TRUE(c);
  EXPECT_EQ(Exchange(*c, "GET", "/stall").sent, kInternetTimeout);
}

TEST_F(HttpSeam, ABodyThatStopsTimesOutAfterItsData) {
  TestResource stall = TestPage(Pattern(2000));
  stall.fault = TestFault::StallInBody;
  stall.faultAfter = 600;
  site_->Put("/stall", stall);
  auto c = Connect(TestPort::Http, 300);
  ASSERT_TRUE(c);
  const Outcome o = Exchange(*c, "GET", "/stall");
  ASSERT_EQ(o.sent, 0u);
  EXPECT_EQ(o.status, 200u);
  EXPECT_EQ(o.body, stall.body.substr(0, 600));
  EXPECT_EQ(o.readResult, kInternetTimeout);
}

TEST_F(HttpSeam, AResetInTheBodyIsAConnectionFailureAfterItsData) {
  TestResource reset = TestPage(Pattern(5000));
  reset.fault = TestFault::ResetInBody;
  reset.faultAfter = 1024;
  site_->Put("/reset", reset);
  auto c = Connect();
  ASSERT_TRUE(c);
  const Outcome o = Exchange(*c, "GET", "/reset");
  // A reset can overtake data not yet read, the answer's head included.
  const uint32_t failure = o.sent ? o.sent : o.readResult;
  EXPECT_TRUE(failure == kInternetConnectionAborted || failure == kInternetConnectionReset) << failure;
  EXPECT_LE(o.body.size(), 1024u);
  EXPECT_EQ(o.body, reset.body.substr(0, o.body.size()));
}

TEST_F(HttpSeam, BrokenAnswersGiveTheirCodes) {
  TestResource nothing = TestPage("x");
  nothing.fault = TestFault::CloseWithoutAnswer;
  TestResource cut = TestPage(Pattern(3000));
  cut.fault = TestFault::CloseInBody;  // an orderly close before Content-Length is reached
  cut.faultAfter = 1000;
  TestResource silent = TestPage(Pattern(3000));
  silent.fault = TestFault::StallAfterHeaders;
  site_->Put("/nothing", nothing);
  site_->Put("/cut", cut);
  site_->Put("/silent", silent);
  site_->Put("/loop", TestRedirect(302, "/loop"));
  const struct {
    const char* path;
    uint32_t sent, status, readResult;
    size_t maxBody;
  } cases[] = {
      {"/nothing", kInternetInvalidServerResponse, 0, 0, 0},
      {"/loop", kInternetRedirectFailed, 0, 0, 0},
      {"/cut", 0, 200, kInternetConnectionAborted, 1000},
      {"/silent", 0, 200, kInternetTimeout, 0},
  };
  for (const auto& k : cases) {
    auto c = Connect(TestPort::Http, 300);
    ASSERT_TRUE(c);
    const Outcome o = Exchange(*c, "GET", k.path);
    EXPECT_EQ(o.sent, k.sent) << k.path;
    EXPECT_EQ(o.status, k.status) << k.path;
    EXPECT_EQ(o.readResult, k.readResult) << k.path;
    EXPECT_LE(o.body.size(), k.maxBody) << k.path;
  }
  EXPECT_EQ(RequestsFor("/loop").size(), 11u);
}

TEST_F(HttpSeam, AProxySessionSendsEverythingThroughItsProxy) {
  site_->Put("/via", TestPage("proxied"));
  auto base = HttpSession::Open(site_->SessionOptions());
  ASSERT_TRUE(base);
  const std::string proxy = "127.0.0.1:" + std::to_string(site_->Port(TestPort::Http));
  auto viaProxy = base->OpenWithProxy(proxy.c_str());
  ASSERT_TRUE(viaProxy);
  // The origin has no listener: only the proxy can answer.
  HttpEndpoint origin = site_->Endpoint(TestPort::Http);
  origin.port = testing::UnusedLoopbackPort();
  auto c = viaProxy->Connect(origin);
  ASSERT_TRUE(c);
  const Outcome o = Exchange(*c, "GET", "/via");
  ASSERT_EQ(o.sent, 0u);
  EXPECT_EQ(o.status, 200u);
  EXPECT_EQ(o.body, "proxied");
  const std::vector<LoggedRequest> log = site_->Requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].requestLine, "GET http://127.0.0.1:" + std::to_string(origin.port) + "/via HTTP/1.1");
}

#ifndef _WIN32
// Requests one after another on one connection: each carries its own verb
// and lines, none of the one before (libcurl's handles serve one request
// after another).
TEST_F(HttpSeam, EachRequestOfAConnectionSendsOnlyItsOwnVerbAndLines) {
  site_->Put("/a", TestPage(Pattern(3000)));
  auto c = Connect();
  ASSERT_TRUE(c);
  const std::string ranged = std::string(kBasicHeaders) + "\r\nRange: bytes=1000-";
  // libcurl writes a Host line of the caller's with its own spelling of the name.
  const std::string lower = "host: 127.0.0.1\r\nAccept: */*";
  const struct {
    const char* verb;
    std::string headers;
    uint32_t status;
    size_t body;
  } steps[] = {
      {"GET", ranged, 206, 2000}, {"HEAD", kBasicHeaders, 200, 0}, {"GET", kBasicHeaders, 200, 3000},
      {"HEAD", ranged, 206, 0},   {"GET", kBasicHeaders, 200, 3000}, {"HEAD", lower, 200, 0},
      {"GET", lower, 200, 3000},
  };
  for (const auto& step : steps) {
    const Outcome o = Exchange(*c, step.verb, "/a", step.headers.c_str());
    ASSERT_EQ(o.sent, 0u) << step.verb;
    EXPECT_EQ(o.status, step.status) << step.verb;
    EXPECT_EQ(o.body.size(), step.body) << step.verb;
  }
  const std::vector<LoggedRequest> log = site_->Requests();
  ASSERT_EQ(log.size(), std::size(steps));
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].requestLine, std::string(steps[i].verb) + " /a HTTP/1.1") << i;
    const bool withRange = steps[i].headers == ranged;
    EXPECT_EQ(log[i].Lines("Range"),
              withRange ? std::vector<std::string>{"Range: bytes=1000-"} : std::vector<std::string>{})
        << i;
    EXPECT_EQ(log[i].Lines("Host"), (std::vector<std::string>{"Host: 127.0.0.1"})) << i;
    EXPECT_EQ(log[i].connection, log[0].connection) << i;
  }
}

// A HEAD as the first request of a connection and the same HEAD over a
// connection kept from a request before are answered and logged alike.
// (A connection the server closes unanswered is tried once more on a new
// one when it was a kept one, as libcurl does.)
TEST_F(HttpSeam, AHeadOverAKeptConnectionGetsWhatTheFirstOneGets) {
  const std::string port = std::to_string(site_->Port(TestPort::Http));
  TestResource page = TestPage("page", "text/plain");
  page.lastModified = 784111777;
  page.extraHeaders = {"X-Note: kept as sent"};
  site_->Put("/warm", TestPage("w"));
  site_->Put("/page", page);
  site_->Put("/here", TestRedirect(301, "/page"));
  site_->Put("/there", TestRedirect(302, "http://localhost:" + port + "/page"));
  site_->Put("/loop", TestRedirect(302, "/loop"));
  TestResource closing = TestPage("c");
  closing.closeAfter = true;
  site_->Put("/closing", closing);
  TestResource refused = TestPage("r");
  refused.headStatus = 405;
  site_->Put("/refused", refused);
  TestResource nothing = TestPage("n");
  nothing.fault = TestFault::CloseWithoutAnswer;
  site_->Put("/nothing", nothing);
  TestResource stall = TestPage("s");
  stall.fault = TestFault::StallBeforeAnswer;
  site_->Put("/stall", stall);
  TestResource garbage = TestPage("g");
  garbage.fault = TestFault::Garbage;
  site_->Put("/garbage", garbage);
  const struct {
    const char* path;
    uint32_t sent, status;
    std::string finalUrl, host;  // host: of the request for /page, if any
    size_t sends, warmSends;     // requests for `path` from a new and from a kept connection
  } cases[] = {
      {"/page", 0, 200, "http://127.0.0.1:" + port + "/page", "Host: 127.0.0.1", 1, 1},
      {"/here", 0, 200, "http://127.0.0.1:" + port + "/page", "Host: 127.0.0.1", 1, 1},
      {"/there", 0, 200, "http://localhost:" + port + "/page", "Host: localhost:" + port, 1, 1},
      {"/loop", kInternetRedirectFailed, 0, "", "", 11, 11},
      {"/closing", 0, 200, "http://127.0.0.1:" + port + "/closing", "", 1, 1},
      {"/refused", 0, 405, "http://127.0.0.1:" + port + "/refused", "", 1, 1},
      {"/nothing", kInternetInvalidServerResponse, 0, "", "", 1, 2},
      {"/stall", kInternetTimeout, 0, "", "", 1, 1},
      {"/garbage", kInternetInvalidServerResponse, 0, "", "", 1, 1},
  };
  // Over a new connection, a kept one, and a kept one with the request
  // written ahead of its Send.
  enum Mode { kNew, kKept, kAhead };
  for (const Mode mode : {kNew, kKept, kAhead}) {
    const bool warm = mode != kNew;
    for (const auto& k : cases) {
      const std::string what = std::string(mode == kNew ? "new " : mode == kKept ? "kept " : "ahead ") + k.path;
      auto c = Connect(TestPort::Http, 300);
      ASSERT_TRUE(c);
      uint32_t kept = 0;
      if (warm) {
        ASSERT_EQ(Exchange(*c, "HEAD", "/warm").status, 200u) << what;
        kept = site_->Requests().back().connection;
      }
      site_->ClearLog();
      std::unique_ptr<HttpRequest> r = c->OpenRequest("HEAD", k.path);
      ASSERT_TRUE(r);
      if (mode == kAhead) r->SendAhead(kBasicHeaders);
      EXPECT_EQ(r->Send(kBasicHeaders), k.sent) << what;
      EXPECT_EQ(r->Status(), k.status) << what;
      EXPECT_EQ(r->FinalUrl(), k.finalUrl) << what;
      if (k.status == 200 && std::string(k.path) != "/closing") {
        SYSTEMTIME st;
        ASSERT_TRUE(r->LastModified(&st)) << what;
        EXPECT_EQ(st.wYear, 1994);
        char type[32];
        ASSERT_TRUE(r->ContentType(type, sizeof type)) << what;
        EXPECT_STREQ(type, "text/plain");
        std::string note;
        ASSERT_TRUE(r->Header("x-note", &note)) << what;
        EXPECT_EQ(note, "kept as sent");
        uint64_t length = 0;
        EXPECT_TRUE(r->ContentLength(&length)) << what;
        EXPECT_EQ(length, 4u);
      }
      uint32_t n = 1;
      char buf[64];
      if (k.sent == 0) {
        EXPECT_EQ(r->Read(buf, sizeof buf, &n), 0u) << what;
        EXPECT_EQ(n, 0u) << what;
      }
      r.reset();
      const std::vector<LoggedRequest> log = site_->Requests();
      ASSERT_FALSE(log.empty()) << what;
      EXPECT_EQ(RequestsFor(k.path).size(), warm ? k.warmSends : k.sends) << what;
      EXPECT_EQ(log[0].requestLine, std::string("HEAD ") + k.path + " HTTP/1.1") << what;
      EXPECT_EQ(log[0].Lines("Host"), (std::vector<std::string>{"Host: 127.0.0.1"})) << what;
      EXPECT_EQ(log[0].Lines("Accept"), (std::vector<std::string>{"Accept: */*"})) << what;
      EXPECT_EQ(log[0].Lines("User-Agent"),
                (std::vector<std::string>{"User-Agent: Mozilla/4.0 (compatible; MSIE 4.01; Windows 95/NT)"}))
          << what;
      if (warm) {
        EXPECT_EQ(log[0].connection, kept) << what;
      }
      for (const LoggedRequest& l : RequestsFor("/page"))
        EXPECT_EQ(l.Lines("Host"), (std::vector<std::string>{k.host})) << what;
      // The connection serves on, whatever this answer was.
      EXPECT_EQ(Exchange(*c, "HEAD", "/warm").status, 200u) << what;
    }
  }
}

// A request written ahead is answered as if sent by its Send; it gives way
// when its Send gives other lines, and a request dropped unsent takes its
// connection along: the next request still gets its own answer.
TEST_F(HttpSeam, ARequestSentAheadIsAnsweredAsItsSendAsks) {
  site_->Put("/warm", TestPage("w"));
  site_->Put("/page", TestPage("page"));
  const char kOther[] = "Host: 127.0.0.1\r\nAccept: text/html";
  for (const char* verb : {"HEAD", "GET"}) {
    for (const bool warm : {false, true}) {
      const std::string what = std::string(verb) + (warm ? " kept" : " new");
      auto c = Connect();
      ASSERT_TRUE(c);
      if (warm) {
        ASSERT_EQ(Exchange(*c, "HEAD", "/warm").status, 200u) << what;
      }
      for (const char* lines : {kBasicHeaders, kOther}) {
        site_->ClearLog();
        std::unique_ptr<HttpRequest> r = c->OpenRequest(verb, "/page");
        ASSERT_TRUE(r);
        r->SendAhead(kBasicHeaders);
        ASSERT_EQ(r->Send(lines), 0u) << what;
        EXPECT_EQ(r->Status(), 200u) << what;
        char buf[64];
        uint32_t n = 0;
        ASSERT_EQ(r->Read(buf, sizeof buf, &n), 0u) << what;
        EXPECT_EQ(std::string(buf, n), verb[0] == 'G' ? "page" : "") << what;
        r.reset();
        const std::vector<LoggedRequest> pages = RequestsFor("/page");
        ASSERT_FALSE(pages.empty()) << what;
        // A request that gave way went out first, but on a connection of its
        // own the server may log it after the one that replaced it: look for
        // the lines the Send asked for among what came.
        const std::vector<std::string> asked{lines == kOther ? "Accept: text/html" : "Accept: */*"};
        const bool came = std::any_of(pages.begin(), pages.end(), [&](const LoggedRequest& l) {
          return l.requestLine == std::string(verb) + " /page HTTP/1.1" && l.Lines("Accept") == asked;
        });
        EXPECT_TRUE(came) << what << ": no " << verb << " /page with " << asked[0];
      }
      {
        std::unique_ptr<HttpRequest> r = c->OpenRequest(verb, "/page");
        ASSERT_TRUE(r);
        r->SendAhead(kBasicHeaders);
      }
      const Outcome after = Exchange(*c, "GET", "/page");
      EXPECT_EQ(after.status, 200u) << what;
      EXPECT_EQ(after.body, "page") << what;
    }
  }
}

// Every request of a connection with a login waits for the challenge,
// however many went before (libcurl's handles would remember it).
TEST_F(HttpSeam, EachRequestWithALoginWaitsForItsChallenge) {
  TestResource secret = TestPage("secret");
  secret.login = "user";
  secret.password = "pw";
  site_->Put("/secret", secret);
  session_ = HttpSession::Open(site_->SessionOptions());
  ASSERT_TRUE(session_);
  HttpEndpoint e = site_->Endpoint(TestPort::Http);
  e.login = "user";
  e.password = "pw";
  auto c = session_->Connect(e);
  ASSERT_TRUE(c);
  for (int round = 0; round < 3; ++round) {
    site_->ClearLog();
    const Outcome o = Exchange(*c, "GET", "/secret");
    ASSERT_EQ(o.sent, 0u);
    EXPECT_EQ(o.status, 200u);
    const std::vector<LoggedRequest> log = site_->Requests();
    ASSERT_EQ(log.size(), 2u) << round;
    EXPECT_TRUE(log[0].Lines("Authorization").empty()) << round;
    EXPECT_EQ(log[1].Lines("Authorization"), (std::vector<std::string>{"Authorization: Basic dXNlcjpwdw=="}))
        << round;
  }
}

TEST_F(HttpSeam, TheSharedSessionFollowsTheProxyOfTheEnvironment) {
  site_->Put("/via", TestPage("proxied"));
  const std::string proxy = "http://127.0.0.1:" + std::to_string(site_->Port(TestPort::Http));
  setenv("http_proxy", proxy.c_str(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  session_ = HttpSession::Open(site_->SessionOptions());
  HttpEndpoint origin = site_->Endpoint(TestPort::Http);
  origin.port = testing::UnusedLoopbackPort();
  auto c = session_->Connect(origin);
  const Outcome o = Exchange(*c, "GET", "/via");
  unsetenv("http_proxy");
  ASSERT_EQ(o.sent, 0u);
  EXPECT_EQ(o.body, "proxied");
  ASSERT_EQ(site_->Requests().size(), 1u);
  EXPECT_EQ(site_->Requests()[0].requestLine,
            "GET http://127.0.0.1:" + std::to_string(origin.port) + "/via HTTP/1.1");
}
#endif

class HttpsSeam : public HttpSeam {
 protected:
  void SetUp() override { OpenSite(TestSite::kWithTls); }
};

TEST_F(HttpsSeam, ACertificateOfTheTrustedAuthorityIsAccepted) {
  site_->Put("/s.htm", TestPage(Pattern(1500)));
  auto c = Connect(TestPort::Https);
  ASSERT_TRUE(c);
  const Outcome o = Exchange(*c, "GET", "/s.htm", "Host: localhost\r\nAccept: */*");
  ASSERT_EQ(o.sent, 0u) << InternetErrorText(o.sent);
  EXPECT_EQ(o.status, 200u);
  EXPECT_EQ(o.body, Pattern(1500));
  ASSERT_EQ(site_->Requests().size(), 1u);
  EXPECT_EQ(site_->Requests()[0].port, site_->Port(TestPort::Https));
}

TEST_F(HttpsSeam, BadCertificatesFailWithTheirCodes) {
  site_->Put("/s.htm", TestPage("never"));
  const struct {
    TestPort port;
    uint32_t expected;
  } cases[] = {
      {TestPort::HttpsUntrusted, kInternetInvalidCa},
      {TestPort::HttpsWrongName, kInternetCertNameInvalid},
      {TestPort::HttpsExpired, kInternetCertDateInvalid},
  };
  for (const auto& k : cases) {
    auto c = Connect(k.port);
    ASSERT_TRUE(c);
    const Outcome o = Exchange(*c, "GET", "/s.htm", "Host: localhost\r\nAccept: */*");
    EXPECT_EQ(o.sent, k.expected) << "port " << static_cast<int>(k.port) << ": " << InternetErrorText(o.sent);
  }
  EXPECT_TRUE(site_->Requests().empty()) << "a request went over an unverified connection";
}

// Both stacks decode what comes encoded, asked for or not; a whole GET asks
// for compression, a HEAD and a range ask for the body as it is; an encoded
// body has no length that the body read has, and an encoded range is none
// of the file.
TEST_F(HttpSeam, EncodedBodiesAreReadDecodedAndNeverAsRanges) {
  const std::string text = Pattern(5000);
  TestResource always = TestPage(text);
  always.encoding = TestEncoding::Gzip;
  site_->Put("/always.htm", always);
  TestResource asked = TestPage(text);
  asked.encoding = TestEncoding::GzipWhenAsked;
  site_->Put("/asked.htm", asked);
  auto c = Connect();
  ASSERT_TRUE(c);
  for (const char* path : {"/always.htm", "/asked.htm"}) {
    SCOPED_TRACE(path);
    std::unique_ptr<HttpRequest> r = c->OpenRequest("GET", path);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->Send(kBasicHeaders), 0u);
    EXPECT_EQ(r->Status(), 200u);
    uint64_t length = 0;
    EXPECT_FALSE(r->ContentLength(&length));
    std::string body;
    char buf[512];
    for (uint32_t n = 1; n > 0;) {
      ASSERT_EQ(r->Read(buf, sizeof buf, &n), 0u);
      body.append(buf, n);
    }
    EXPECT_EQ(body, text);
  }
  const Outcome range =
      Exchange(*c, "GET", "/always.htm", "Host: 127.0.0.1\r\nAccept: */*\r\nRange: bytes=100-");
  EXPECT_EQ(range.sent, static_cast<uint32_t>(kInternetInvalidServerResponse));
  // What each request asked for.
  (void)Exchange(*c, "HEAD", "/asked.htm");
  const Outcome plainRange =
      Exchange(*c, "GET", "/asked.htm", "Host: 127.0.0.1\r\nAccept: */*\r\nRange: bytes=100-");
  EXPECT_EQ(plainRange.status, 206u);
  EXPECT_EQ(plainRange.body, text.substr(100));
  const std::vector<LoggedRequest> log = RequestsFor("/asked.htm");
  ASSERT_EQ(log.size(), 3u);
  ASSERT_EQ(log[0].Lines("Accept-Encoding").size(), 1u);
  EXPECT_NE(log[0].Lines("Accept-Encoding")[0].find("gzip"), std::string::npos);
  for (size_t i : {1u, 2u}) {
    const auto lines = log[i].Lines("Accept-Encoding");
    EXPECT_TRUE(lines.empty() || lines[0] == "Accept-Encoding: identity") << log[i].method;
  }
}

}  // namespace
}  // namespace ov
