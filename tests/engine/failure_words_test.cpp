// How a fetch's result and a record's URL are written for the log and the
// mirror's links to the web.
#include <gtest/gtest.h>

#include <string>

#include "common/text_helpers.h"
#include "engine/http_exchange.h"
#include "platform/http.h"

namespace ov {
namespace {

TEST(FailureText, StatusesAsHttpAndEveryOtherCodeInWords) {
  const struct {
    uint32_t code;
    const char* text;
  } cases[] = {
      {404, "HTTP 404"},
      {503, "HTTP 503"},
      {kInternetOutOfMemory, "not enough memory (8)"},  // was: "HTTP 8"
      {kInternetInvalidServerResponse, "invalid server response (12152)"},
      {kInternetConnectionReset, "connection reset (12031)"},
      {0, "no request could be made"},
  };
  for (const auto& c : cases) EXPECT_EQ(FailureText(c.code), c.text) << c.code;
}

TEST(RecordUrl, AnIpv6HostIsWrittenInBrackets) {
  const struct {
    const char* host;
    uint16_t port;
    UrlScheme scheme;
    const char* url;
  } cases[] = {
      {"::1", 18072, UrlScheme::Http, "http://[::1]:18072/v6.png"},
      {"fe80::1", 0, UrlScheme::Https, "https://[fe80::1]/v6.png"},
      {"127.0.0.1", 18072, UrlScheme::Http, "http://127.0.0.1:18072/v6.png"},
      {"example.org", 443, UrlScheme::Https, "https://example.org/v6.png"},
  };
  for (const auto& c : cases) {
    FetchRecord r;
    CopyField(r.host, c.host);
    CopyField(r.path, "/v6.png");
    r.port = c.port;
    r.scheme = c.scheme;
    EXPECT_EQ(RecordUrl(r), c.url) << c.host;
  }
}

}  // namespace
}  // namespace ov
