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

// The link handler cracks every link into one UrlParts after another: each
// crack leaves nothing of the URL before, and a URL that does not crack
// leaves the parts as they were.
TEST(CrackUrl, ReplacesEveryPartOfTheUrlBeforeAndKeepsThemOnFailure) {
  UrlParts p;
  ASSERT_TRUE(CrackUrl("HTTPS://user:pw@Host:8443/a/b?q#frag", &p));
  ASSERT_TRUE(CrackUrl("mailto:x@y", &p, CrackMode::AllowOpaque));
  EXPECT_EQ(p.scheme, "mailto");
  EXPECT_EQ(p.kind, UrlScheme::Other);
  EXPECT_EQ(p.user, "");
  EXPECT_EQ(p.password, "");
  EXPECT_EQ(p.host, "");
  EXPECT_EQ(p.port, 0);
  EXPECT_FALSE(p.explicitPort);
  EXPECT_EQ(p.path, "x@y");
  EXPECT_EQ(p.fragment, "");

  ASSERT_TRUE(CrackUrl("https://user:pw@Host:8443/a/b?q#frag", &p));
  ASSERT_TRUE(CrackUrl("http://h", &p));
  EXPECT_EQ(p.scheme, "http");
  EXPECT_EQ(p.kind, UrlScheme::Http);
  EXPECT_EQ(p.user, "");
  EXPECT_EQ(p.password, "");
  EXPECT_EQ(p.host, "h");
  EXPECT_EQ(p.port, 80);
  EXPECT_FALSE(p.explicitPort);
  EXPECT_EQ(p.path, "/");
  EXPECT_EQ(p.fragment, "");

  for (const char* bad : {"http://h:99999/x", "http://[::1/x", "no scheme"}) {
    EXPECT_FALSE(CrackUrl(bad, &p)) << bad;
    EXPECT_EQ(p.host, "h") << bad;
    EXPECT_EQ(p.path, "/") << bad;
  }
}

TEST(FromHostOn, DropsTheSchemeOnly) {
  EXPECT_EQ(FromHostOn("http://h/dir/"), "h/dir/");
  EXPECT_EQ(FromHostOn("HTTPS://H/dir/x"), "H/dir/x");
  EXPECT_EQ(FromHostOn("h/dir"), "h/dir");
}

}  // namespace
}  // namespace ov
