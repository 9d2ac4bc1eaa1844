#include "engine/robots_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace ov {
namespace {

struct Case {
  const char* agent;  // the crawler's product token
  const char* path;   // path and query
  bool allowed;
};

void ExpectRules(const char* body, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    const RobotsRules rules = RobotsRules::Parse(body, c.agent);
    EXPECT_EQ(rules.Allowed(c.path), c.allowed) << c.agent << " " << c.path << " in\n" << body;
  }
}

// The protocol's own examples: the simple file of four groups, and the
// longest match.
TEST(RobotsRules, ProtocolExamples) {
  const char* simple =
      "User-Agent: *\n"
      "Disallow: *.gif$\n"
      "Disallow: /example/\n"
      "Allow: /publications/\n"
      "\n"
      "User-Agent: foobot\n"
      "Disallow:/\n"
      "Allow:/example/page.html\n"
      "Allow:/example/allowed.gif\n"
      "\n"
      "User-Agent: barbot\n"
      "User-Agent: bazbot\n"
      "Disallow: /example/page.html\n"
      "\n"
      "User-Agent: quxbot\n";
  ExpectRules(simple, {
                          // foobot: only its two pages
                          {"foobot", "/example/page.html", true},
                          {"foobot", "/example/allowed.gif", true},
                          {"foobot", "/example/other.html", false},
                          {"foobot", "/", false},
                          {"FooBot", "/publications/", false},  // the token ignores case
                          // barbot and bazbot share one group
                          {"barbot", "/example/page.html", false},
                          {"bazbot", "/example/page.html", false},
                          {"bazbot", "/example/other.html", true},
                          {"barbot", "/a.gif", true},
                          // quxbot's group is empty: everything
                          {"quxbot", "/example/page.html", true},
                          {"quxbot", "/a.gif", true},
                          // everyone else: the "*" group
                          {"otherbot", "/a.gif", false},
                          {"otherbot", "/pics/b.gif", false},
                          {"otherbot", "/a.gif?x=1", true},  // "$" ends the path
                          {"otherbot", "/example/", false},
                          {"otherbot", "/example/x.htm", false},
                          {"otherbot", "/publications/", true},
                          {"otherbot", "/index.html", true},
                          {"", "/example/", false},
                      });
  const char* longest =
      "User-Agent: foobot\n"
      "Allow: /example/page/\n"
      "Disallow: /example/page/disallowed.gif\n";
  ExpectRules(longest, {
                           {"foobot", "/example/page/", true},
                           {"foobot", "/example/page/index.htm", true},
                           {"foobot", "/example/page/disallowed.gif", false},
                           {"otherbot", "/example/page/disallowed.gif", true},  // no group, no rules
                       });
}

// Groups: merged when they name the same crawler, ended by a user-agent
// line after rules, not by blank lines; the named crawler's groups replace
// "*" entirely.
TEST(RobotsRules, Groups) {
  ExpectRules(
      "user-agent: ExampleBot\n"
      "disallow: /foo\n"
      "\n"
      "disallow: /bar\n"
      "user-agent: *\n"
      "disallow: /baz\n"
      "user-agent: examplebot\n"
      "disallow: /qux\n",
      {
          {"ExampleBot", "/foo", false},
          {"ExampleBot", "/bar", false},  // the blank line did not end the group
          {"ExampleBot", "/qux", false},  // the second group of the same crawler
          {"ExampleBot", "/baz", true},   // "*" is not for a named crawler
          {"Other", "/baz", false},
          {"Other", "/foo", true},
      });
  ExpectRules(
      "User-agent: a\n"
      "Disallow: /c\n"
      "User-agent: b\n"
      "Disallow: /d\n"
      "User-agent: e\n"
      "User-agent: f\n"
      "Disallow: /g\n"
      "User-agent: h\n",
      {
          {"a", "/c", false},
          {"a", "/d", true},
          {"b", "/d", false},
          {"e", "/g", false},
          {"f", "/g", false},
          {"f", "/c", true},
          {"h", "/g", true},
          {"z", "/c", true},  // no group and no "*": no rules
      });
  // The line's product token is compared, not what follows it.
  ExpectRules("User-agent: Ottervane/0.1 (+https://x/)\nDisallow: /private/\n",
              {{"Ottervane", "/private/a", false}, {"Otter", "/private/a", true}, {"OttervaneX", "/private/a", true}});
  // Rules before any user-agent line belong to no group.
  ExpectRules("Disallow: /\nUser-agent: *\nDisallow: /x\n", {{"bot", "/", true}, {"bot", "/x", false}});
}

// Patterns: "*" anywhere, "$" only at the end, the longest match with
// "Allow" winning a tie, escapes compared by what they mean.
TEST(RobotsRules, PatternsAndMatching) {
  ExpectRules(
      "User-agent: *\n"
      "Disallow: /*.php$\n"
      "Disallow: /fish*\n"
      "Disallow: /a$b\n"  // "$" inside is a plain character
      "Allow: /tie\n"
      "Disallow: /tie\n"
      "Disallow: /page\n"
      "Allow: /page.htm$\n"
      "Disallow: /%7Euser/\n"
      "Disallow: /caf%c3%a9/\n"
      "Disallow: /q?x=1\n"
      "Disallow: private\n"
      "Disallow:\n",  // an empty rule disallows nothing
      {
          {"bot", "/index.php", false},
          {"bot", "/sub/index.php", false},
          {"bot", "/index.php?x=1", true},
          {"bot", "/index.php5", true},
          {"bot", "/fish", false},
          {"bot", "/fishheads/x", false},
          {"bot", "/Fish.asp", true},  // paths keep their case
          {"bot", "/a$b", false},
          {"bot", "/ab", true},
          {"bot", "/tie", true},
          {"bot", "/page.htm", true},   // the longer allow
          {"bot", "/page.html", false},  // past the "$"
          {"bot", "/~user/a", false},    // %7E is "~"
          {"bot", "/caf%C3%A9/menu", false},
          {"bot", "/q?x=1&y=2", false},
          {"bot", "/q?x=2", true},
          {"bot", "/private/a", false},  // a pattern without "/" starts at the root
          {"bot", "/elsewhere", true},
          {"bot", "/robots.txt", true},
      });
  // The robots.txt itself is allowed whatever the rules say.
  ExpectRules("User-agent: *\nDisallow: /\n",
              {{"bot", "/robots.txt", true}, {"bot", "/%72obots.txt", true}, {"bot", "/", false}});
}

// Lines in odd forms: keys in any case, blanks around the colon, comments,
// CR and CRLF endings, a byte-order mark, lines without colon.
TEST(RobotsRules, OddLinesAndLimits) {
  ExpectRules(
      "\xEF\xBB\xBFUSER-AGENT : *   # everyone\r\n"
      "garbage line without colon\r"
      "DISALLOW\t:\t/a   # trailing comment\r\n"
      "# Disallow: /b\n"
      "Sitemap: https://h/sitemap.xml\n"
      "Unknown-key: /c\n"
      "Disallow: /d#not-a-path\n",
      {{"bot", "/a", false}, {"bot", "/b", true}, {"bot", "/c", true}, {"bot", "/d", false}, {"bot", "/e", true}});

  // Nothing past the parse limit is read.
  std::string big = "User-agent: *\nDisallow: /early\n";
  big.append(kRobotsParseLimit - big.size(), '\n');
  const std::string late = big + "Disallow: /late\n";
  const RobotsRules rules = RobotsRules::Parse(late, "bot");
  EXPECT_FALSE(rules.Allowed("/early"));
  EXPECT_TRUE(rules.Allowed("/late"));

  EXPECT_FALSE(RobotsRules::DisallowAll().Allowed("/"));
  EXPECT_TRUE(RobotsRules::DisallowAll().Allowed("/robots.txt"));
  EXPECT_TRUE(RobotsRules().Allowed("/anything"));
}

TEST(RobotsRules, CrawlDelay) {
  struct DelayCase {
    const char* body;
    const char* agent;
    double seconds;
  };
  const DelayCase cases[] = {
      {"User-agent: *\nCrawl-delay: 5\n", "bot", 5},
      {"User-agent: *\ncrawl-delay: 0.5\n", "bot", 0.5},
      {"User-agent: *\nCrawl-delay: 2\nUser-agent: bot\nCrawl-delay: 7\n", "bot", 7},
      {"User-agent: *\nCrawl-delay: 2\nUser-agent: bot\nDisallow: /x\n", "bot", 0},  // its own group has none
      {"User-agent: *\nCrawl-delay: 3\nCrawl-delay: 9\n", "bot", 9},                  // the larger
      {"User-agent: *\nCrawl-delay: soon\n", "bot", 0},
      {"User-agent: *\nCrawl-delay: -4\n", "bot", 0},
      {"User-agent: *\nCrawl-delay: 1e9\n", "bot", 0},
      {"User-agent: *\nCrawl-delay: 99999999999999999999\n", "bot", kRobotsMaxCrawlDelaySec},
      {"Crawl-delay: 4\n", "bot", 0},  // outside any group
  };
  for (const DelayCase& c : cases)
    EXPECT_DOUBLE_EQ(RobotsRules::Parse(c.body, c.agent).CrawlDelay(), c.seconds) << c.body;
}

TEST(RobotsRules, ProductTokenOfAnAgent) {
  EXPECT_EQ(RobotsProductToken("Ottervane/0.1.0 (+https://www.fenwright.example/)"), "Ottervane");
  EXPECT_EQ(RobotsProductToken("Mozilla/4.0 (compatible; MSIE 4.01; Windows 95/NT)"), "Mozilla");
  EXPECT_EQ(RobotsProductToken("  my_bot-2 rest"), "my_bot-2");
  EXPECT_EQ(RobotsProductToken("/1.0"), "");
}

}  // namespace
}  // namespace ov
