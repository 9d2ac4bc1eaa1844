#include "engine/url_pattern.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

TEST(UrlPattern, WildcardsOverPathAndQuery) {
  struct Case {
    const char* pattern;
    const char* path;
    bool matches;
  };
  const Case cases[] = {
      {"/docs/*", "/docs/a.htm", true},
      {"/docs/*", "/docs/", true},
      {"/docs/*", "/docs", false},
      {"/docs/*", "/other/docs/a", false},  // anchored at the root
      {"*.pdf", "/a/b/report.pdf", true},
      {"*.pdf", "/a/b/report.pdf?dl=1", false},  // the query is part of what is matched
      {"*.pdf*", "/a/b/report.pdf?dl=1", true},
      {"*?print=*", "/page.htm?print=1", true},
      {"*?print=*", "/page.htm?x=1&print=1", true},  // "?" is any one character, "&" too
      {"*?print=*", "/print=1", true},
      {"*?print=*", "print=1", false},
      {"*print=*", "/page.htm?x=1&print=1", true},
      {"/a?c", "/abc", true},
      {"/a?c", "/ac", false},
      {"/a?c", "/abbc", false},
      {"/*/*.htm", "/x/y/z.htm", true},  // "*" crosses "/"
      {"private/*", "/private/a", true},  // no leading "/": from any "/" on
      {"private/*", "/x/private/a", true},
      {"private/*", "/xprivate/a", false},
      {"/Docs/*", "/docs/a", false},  // exact case
      {"*", "/", true},
      {"/a**b", "/ab", true},
      {"/a*b*c", "/aXbYbZc", true},
      {"/a*b*c", "/aXbYbZ", false},
      {"", "/", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UrlPatternMatches(c.pattern, c.path), c.matches) << c.pattern << " on " << c.path;
}

TEST(UrlPattern, IncludeAndExcludeDecide) {
  struct Case {
    const char* include;
    const char* exclude;
    const char* path;
    bool start;
    bool follows;
  };
  const Case cases[] = {
      {"", "", "/anything", false, true},                           // no patterns: all
      {"", "/private/*", "/private/a", false, false},                // excluded
      {"", "/private/*", "/public/a", false, true},
      {"/docs/*\n*.css", "", "/docs/a.htm", false, true},            // included
      {"/docs/*\n*.css", "", "/style/site.css", false, true},        // by the second line
      {"/docs/*\n*.css", "", "/blog/a.htm", false, false},           // matches no include
      {"/docs/*", "/docs/old/*", "/docs/old/a.htm", false, false},   // exclude wins
      {"/docs/*", "/docs/old/*", "/index.htm", true, true},          // the start URL always
      {"", "*", "/index.htm", true, true},
      {"/docs/*\r\n\r\n*.css\r\n", "", "/a.css", false, true},      // CRLF and blank lines
      {"\n\n", "\n", "/a", false, true},                            // only blank lines: no patterns
  };
  for (const Case& c : cases) {
    const UrlPatterns patterns(c.include, c.exclude);
    EXPECT_EQ(patterns.Follows(c.path, c.start), c.follows)
        << "include \"" << c.include << "\" exclude \"" << c.exclude << "\" " << c.path;
  }
  EXPECT_TRUE(UrlPatterns("\n", "").Empty());
  EXPECT_FALSE(UrlPatterns("", "/x").Empty());
}

}  // namespace
}  // namespace ov
