// The HEAD over the idle connection, without a socket: when it may go, the
// bytes it writes, and how its answer is read (the status line, the header
// lines, interim answers, redirects, whether the connection stays open, and
// answers that are not what a HEAD gets).  The loopback tests of the seam
// (http_test.cpp) check the same requests against a server.
#include "platform/posix/idle_head.h"

#include <gtest/gtest.h>

#include <string>

namespace ov {
namespace {

std::string Lines(const HeaderList& headers) {
  std::string text;
  for (const auto& [name, value] : headers) text += "[" + name + "|" + value + "]";
  return text;
}

using Step = IdleHeadReader::Step;

TEST(IdleHeadReader, ReadsTheAnswerAsTheTransferWould) {
  const struct {
    const char* what;
    std::string answer;
    Step step;
    uint32_t status;
    const char* headers;  // of Final, as [name|value]
    bool keep;            // Final: the connection stays open
    const char* location;
  } cases[] = {
      {"plain 1.1", "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n", Step::Final, 200, "[Content-Length|12]",
       true, ""},
      {"no reason phrase, bare LF", "HTTP/1.1 404\nA: b\n\n", Step::Final, 404, "[A|b]", true, ""},
      {"blanks around names and values are dropped", "HTTP/1.1 200 OK\r\n  Name \t:  a value \t\r\n\r\n",
       Step::Final, 200, "[Name|a value]", true, ""},
      {"a line without a colon is dropped", "HTTP/1.1 200 OK\r\nnonsense\r\nA: 1\r\n\r\n", Step::Final, 200,
       "[A|1]", true, ""},
      {"an interim answer first",
       "HTTP/1.1 100 Continue\r\nX: interim\r\n\r\nHTTP/1.1 200 OK\r\nY: final\r\n\r\n", Step::Final, 200,
       "[Y|final]", true, ""},
      {"Connection: close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", Step::Final, 200,
       "[Connection|close]", false, ""},
      {"close among other tokens, any case", "HTTP/1.1 200 OK\r\nconnection: Upgrade, CLOSE\r\n\r\n",
       Step::Final, 200, "[connection|Upgrade, CLOSE]", false, ""},
      {"1.0 closes by default", "HTTP/1.0 200 OK\r\nA: 1\r\n\r\n", Step::Final, 200, "[A|1]", false, ""},
      {"1.0 with keep-alive", "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\n\r\n", Step::Final, 200,
       "[Connection|Keep-Alive]", true, ""},
      {"1.0 keep-alive in a second Connection line",
       "HTTP/1.0 200 OK\r\nConnection: x\r\nConnection: keep-alive\r\n\r\n", Step::Final, 200,
       "[Connection|x][Connection|keep-alive]", true, ""},
      {"bytes after the answer", "HTTP/1.1 200 OK\r\nA: 1\r\n\r\nextra", Step::Final, 200, "[A|1]", false,
       ""},
      {"a 304 is final", "HTTP/1.1 304 Not Modified\r\n\r\n", Step::Final, 304, "", true, ""},
      {"a 3xx without Location is final", "HTTP/1.1 302 Found\r\nA: 1\r\n\r\n", Step::Final, 302, "[A|1]",
       true, ""},
      {"a line blank once trimmed ends the headers there", "HTTP/1.1 200 OK\r\nA: 1\r\n \r\nB: 2\r\n\r\n",
       Step::Final, 200, "[A|1]", true, ""},
      {"a redirect", "HTTP/1.1 301 Moved\r\nLocation:  /docs/ \r\n\r\n", Step::Redirect, 301, "", false,
       "/docs/"},
      {"the last Location counts", "HTTP/1.1 302 Found\r\nLocation: /a\r\nlocation: /b\r\n\r\n",
       Step::Redirect, 302, "", false, "/b"},
      {"an empty Location is not followed", "HTTP/1.1 302 Found\r\nLocation:\r\n\r\n", Step::NoFollow, 302,
       "", false, ""},
      {"a Location of blanks is not followed", "HTTP/1.1 302 Found\r\nLocation:   \r\nA: 1\r\n\r\n",
       Step::NoFollow, 302, "", false, ""},
      {"not whole yet", "HTTP/1.1 200 OK\r\nA: 1\r\n", Step::More, 0, "", false, ""},
      {"nothing yet", "", Step::More, 0, "", false, ""},
      {"only an interim answer", "HTTP/1.1 100 Continue\r\n\r\n", Step::More, 0, "", false, ""},
      {"HTTP/2 status line", "HTTP/2 200\r\n\r\n", Step::Malformed, 0, "", false, ""},
      {"HTTP/1.2", "HTTP/1.2 200 OK\r\n\r\n", Step::Malformed, 0, "", false, ""},
      {"two digits", "HTTP/1.1 20 OK\r\n\r\n", Step::Malformed, 0, "", false, ""},
      {"four digits", "HTTP/1.1 2000\r\n\r\n", Step::Malformed, 0, "", false, ""},
      {"letters", "HTTP/1.1 2x0 OK\r\n\r\n", Step::Malformed, 0, "", false, ""},
      {"not HTTP", "ICY 200 OK\r\n\r\n", Step::Malformed, 0, "", false, ""},
      {"a blank line first", "\r\nHTTP/1.1 200 OK\r\n\r\n", Step::Malformed, 0, "", false, ""},
      {"the block after an interim answer", "HTTP/1.1 100 Continue\r\n\r\nhello\r\n", Step::Malformed, 0, "",
       false, ""},
      {"over 100 KiB", "HTTP/1.1 200 OK\r\nA: " + std::string(100 * 1024, 'x') + "\r\n\r\n", Step::Malformed,
       0, "", false, ""},
  };
  for (const auto& c : cases) {
    IdleHeadReader reader;
    const Step step = reader.Feed(c.answer);
    EXPECT_EQ(step, c.step) << c.what;
    EXPECT_EQ(reader.step(), step) << c.what;
    if (step == Step::Final || step == Step::NoFollow || step == Step::Redirect) {
      EXPECT_EQ(reader.status(), c.status) << c.what;
    }
    if (step == Step::Final) {
      EXPECT_EQ(Lines(reader.headers()), c.headers) << c.what;
      EXPECT_EQ(reader.keep(), c.keep) << c.what;
    }
    if (step == Step::NoFollow) {
      EXPECT_TRUE(reader.headers().empty()) << c.what;
    }
    if (step == Step::Redirect) {
      EXPECT_EQ(reader.location(), c.location) << c.what;
    }
  }
}

// Bytes come as the socket gives them: an answer cut anywhere reads as the
// whole one, and only bytes that came with the answer's end count as more
// than the answer.
TEST(IdleHeadReader, AnswersCutAnywhereReadAlike) {
  const std::string answer =
      "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: "
      "keep-alive\r\n\r\n";
  for (size_t cut = 0; cut <= answer.size(); ++cut) {
    IdleHeadReader reader;
    const Step first = reader.Feed(answer.substr(0, cut));
    EXPECT_EQ(first, cut == answer.size() ? Step::Final : Step::More) << cut;
    if (first == Step::More) {
      EXPECT_EQ(reader.Feed(answer.substr(cut)), Step::Final) << cut;
    }
    EXPECT_EQ(reader.status(), 200u) << cut;
    EXPECT_EQ(Lines(reader.headers()), "[Content-Type|text/html][Connection|keep-alive]") << cut;
    EXPECT_TRUE(reader.keep()) << cut;
  }
  IdleHeadReader late;
  EXPECT_EQ(late.Feed(answer), Step::Final);
  EXPECT_FALSE(late.excess());
  IdleHeadReader early;
  EXPECT_EQ(early.Feed(answer + "HTTP/1.1 200 OK\r\n"), Step::Final);
  EXPECT_TRUE(early.excess());
  EXPECT_FALSE(early.keep());
  IdleHeadReader redirect;
  EXPECT_EQ(redirect.Feed("HTTP/1.1 301 Moved\r\nLocation: /b\r\n\r\n"), Step::Redirect);
  EXPECT_FALSE(redirect.excess());
}

TEST(IdleHead, GoesOnlyWhereLibcurlWouldWriteTheSameBytes) {
  const HttpSessionOptions plain;
  HttpSessionOptions proxied;
  proxied.proxy = "127.0.0.1:3128";
  HttpSessionOptions noAgent;
  noAgent.agent.clear();
  const HttpEndpoint http{"h", 80, false, "", ""};
  const HttpEndpoint https{"h", 443, true, "", ""};
  const HttpEndpoint login{"h", 80, false, "user", "secret"};
  const std::string url = "http://h:80/a/b.htm?x=1";
  const char* const lines = "Host: h\r\nAccept: */*";
  const struct {
    const char* what;
    const char* verb;
    const HttpEndpoint& endpoint;
    const HttpSessionOptions& options;
    std::string url;
    const char* lines;
    bool allowed;
  } cases[] = {
      {"HEAD, Host and Accept", "HEAD", http, plain, url, lines, true},
      {"with Range", "HEAD", http, plain, url, "Host: h\r\nRange: bytes=5-", true},
      {"Host alone, empty lines skipped", "HEAD", http, plain, url, "\r\nHost: h:8080\r\n", true},
      {"GET", "GET", http, plain, url, lines, false},
      {"https", "HEAD", https, plain, "https://h:443/a", lines, false},
      {"a login", "HEAD", login, plain, url, lines, false},
      {"a proxy", "HEAD", http, proxied, url, lines, false},
      {"no agent", "HEAD", http, noAgent, url, lines, false},
      {"no Host line", "HEAD", http, plain, url, "Accept: */*", false},
      {"two Host lines", "HEAD", http, plain, url, "Host: h\r\nHost: i", false},
      {"another line", "HEAD", http, plain, url, "Host: h\r\nX-Note: y", false},
      {"a line without a value", "HEAD", http, plain, url, "Host: h\r\nAccept: ", false},
      {"a line without a name", "HEAD", http, plain, url, "Host: h\r\n: x", false},
      {"a bare LF in a line", "HEAD", http, plain, url, "Host: h\nAccept: */*", false},
      {"a dot segment", "HEAD", http, plain, "http://h:80/a/./b", lines, false},
      {"a byte libcurl escapes", "HEAD", http, plain, "http://h:80/a b", lines, false},
      {"an escape left as it is", "HEAD", http, plain, "http://h:80/a%20b", lines, true},
      {"no target", "HEAD", http, plain, "http://h:80", lines, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IdleHeadAllowed(c.verb, c.endpoint, c.options, c.url, c.lines), c.allowed) << c.what;
}

TEST(IdleHead, WritesTheRequestInLibcurlsOrder) {
  const struct {
    const char* lines;
    const char* request;
  } cases[] = {
      {"Host: h:81", "HEAD /p?q HTTP/1.1\r\nHost: h:81\r\nUser-Agent: A/1\r\nAccept: */*\r\n\r\n"},
      {"Accept: text/html\r\nhost: h\r\nRange: bytes=9-",
       "HEAD /p?q HTTP/1.1\r\nHost: h\r\nUser-Agent: A/1\r\nAccept: text/html\r\nRange: bytes=9-\r\n\r\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IdleHeadRequest("http://h:81/p?q", "A/1", c.lines), c.request) << c.lines;
}

}  // namespace
}  // namespace ov
