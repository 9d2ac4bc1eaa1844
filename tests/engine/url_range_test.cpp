#include "engine/url_range.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

TEST(UrlRange, ContainsTheUrlsBelowTheTopUrlOnItsHost) {
  struct Case {
    const char* top;
    const char* url;
    bool contains;
  };
  const Case cases[] = {
      {"http://h/dir/", "http://h/dir/x.htm", true},
      {"http://h/dir/", "http://h/dir/", true},
      {"http://h/dir/", "http://h/dir/sub/x.htm?q=1", true},
      {"http://h/dir/", "HTTP://H/DIR/x.htm", true},   // case is ignored, host and path alike
      {"http://h/dir/", "https://h/dir/x.htm", true},  // so is the scheme
      {"https://h/dir/", "http://h/dir/x.htm", true},
      {"http://h/dir/", "http://h/dir", false},  // the folder's own name without "/"
      {"http://h/dir/", "http://h/dirt/x.htm", false},
      {"http://h/dir/", "http://h/other/x.htm", false},
      {"http://h/dir/", "http://h:8080/dir/x.htm", false},  // the port is part of the text
      {"http://h:8080/dir/", "http://h:8080/dir/x.htm", true},
      {"http://h:8080/dir/", "http://h/dir/x.htm", false},
      {"http://h/dir/", "http://other/dir/x.htm", false},
      {"http://h/dir/", "http://h.other/dir/x.htm", false},
      {"http://h", "http://hx/", false},  // on another host, though its text begins alike
      {"http://h/dir/", "mailto:h/dir/x", false},
      {"http://h/dir/", "not a url", false},
      // A top URL that names a page bounds its folder.
      {"http://h/dir/a.htm", "http://h/dir/a.htm?x=1", true},
      {"http://h/dir/a.htm", "http://h/dir/b.htm", true},
      {"http://h/dir/a.htm", "http://h/dir/sub/c.htm", true},
      {"http://h/dir/a.htm", "http://h/other/b.htm", false},
      {"http://h/dir/a.htm?p=x/y", "http://h/dir/b.htm", true},  // a "/" of the query is not the folder's
      {"http://h/dir", "http://h/dirt/x.htm", true},             // "/dir" names a page of the folder "/"
      {"http://h/dir/a.htm#s/t", "http://h/dir/b.htm", true},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlRange(c.top).Contains(c.url), c.contains) << c.top << " " << c.url;
}

// The looser questions, each as its caller has always asked it; the rows
// marked "unlike Contains" are where they part from the range rule.
TEST(UrlRange, AnswersTheLooserQuestionsAsTheirCallersAsk) {
  struct Case {
    const char* top;
    const char* text;
    bool beginsWithTop, containsPath, containsKey;
  };
  const Case cases[] = {
      // BeginsWithTop reads a URL, ContainsPath a path, ContainsKey host and path.
      {"http://h/dir/", "http://h/dir/x.htm", true, false, false},
      {"http://h/dir/", "/dir/x.htm", false, true, false},
      {"http://h/dir/", "h/dir/x.htm", true, false, true},
      {"http://h/dir/", "H/DIR/x.htm", true, false, true},
      {"http://h/dir/", "/DIR/x.htm", false, true, false},
      {"http://h/dir/", "h/other/x.htm", false, false, false},
      {"http://h/dir/", "/other/x.htm", false, false, false},
      // Unlike Contains: the host is not compared on its own.
      {"http://h", "http://hx/", true, false, false},
      // Unlike Contains: a top URL on another port still holds the key and
      // the path, which carry none.
      {"http://h:8080/dir/", "h/dir/x.htm", false, false, true},
      {"http://h:8080/dir/", "/dir/x.htm", false, true, false},
      {"https://h/dir/", "https://h/dir/x.htm", true, false, false},
      // A top URL that does not crack has no path (every path is in it) and
      // holds no key.
      {"no top", "/anything", false, true, false},
      {"no top", "no top/x", true, true, false},
      {"", "/anything", true, true, false},
      // A top URL that names a page: each question is asked of its folder.
      {"http://h/dir/a.htm", "http://h/dir/b.htm", true, false, false},
      {"http://h/dir/a.htm", "/dir/b.htm", false, true, false},
      {"http://h/dir/a.htm", "h/dir/b.htm", true, false, true},
      {"http://h/dir/a.htm", "/other/b.htm", false, false, false},
  };
  for (const Case& c : cases) {
    const UrlRange range(c.top);
    EXPECT_EQ(range.BeginsWithTop(c.text), c.beginsWithTop) << c.top << " " << c.text;
    EXPECT_EQ(range.ContainsPath(c.text), c.containsPath) << c.top << " " << c.text;
    EXPECT_EQ(range.ContainsKey(c.text), c.containsKey) << c.top << " " << c.text;
  }
}

TEST(UrlRange, KnowsTheTopUrlFromItsHostOn) {
  const UrlRange range("https://H/dir/");
  EXPECT_TRUE(range.cracked());
  EXPECT_EQ(range.FromHost(), "H/dir/");
  EXPECT_TRUE(range.OnHost("h"));
  EXPECT_FALSE(range.OnHost("h2"));
  EXPECT_TRUE(range.Contains("h", "h/dir/x.htm"));
  EXPECT_FALSE(range.Contains("other", "h/dir/x.htm"));
  EXPECT_EQ(UrlRange("http://h/dir/index.htm?q=1").FromHost(), "h/dir/");
  EXPECT_EQ(UrlRange("http://h").FromHost(), "h");
  EXPECT_FALSE(UrlRange("no top").cracked());
  EXPECT_FALSE(UrlRange().cracked());
}

}  // namespace
}  // namespace ov
