#include "common/url_parts.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

TEST(CrackUrl, OpaqueUrlsOnlyWhenAsked) {
  struct Case {
    const char* url;
    const char* scheme;
    const char* path;
  };
  const Case cases[] = {
      {"mailto:a@b.com", "mailto", "a@b.com"},
      {"JavaScript:go()#x", "javascript", "go()"},
      {"news:", "news", ""},
  };
  for (const Case& c : cases) {
    UrlParts p;
    EXPECT_FALSE(CrackUrl(c.url, &p)) << c.url;
    ASSERT_TRUE(CrackUrl(c.url, &p, CrackMode::AllowOpaque)) << c.url;
    EXPECT_EQ(p.scheme, c.scheme);
    EXPECT_EQ(p.kind, UrlScheme::Other);
    EXPECT_EQ(p.host, "");
    EXPECT_EQ(p.path, c.path);
  }
  UrlParts p;
  EXPECT_FALSE(CrackUrl("no scheme", &p, CrackMode::AllowOpaque));
  ASSERT_TRUE(CrackUrl("https://h:8443/x", &p, CrackMode::AllowOpaque));
  EXPECT_EQ(p.host, "h");
  EXPECT_EQ(p.port, 8443);
}

TEST(FromHostOn, DropsTheSchemeOnly) {
  EXPECT_EQ(FromHostOn("http://h/dir/"), "h/dir/");
  EXPECT_EQ(FromHostOn("HTTPS://H/dir/x"), "H/dir/x");
  EXPECT_EQ(FromHostOn("h/dir"), "h/dir");
}

}  // namespace
}  // namespace ov
