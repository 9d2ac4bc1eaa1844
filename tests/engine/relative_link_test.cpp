#include "engine/relative_link.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/separators.h"

namespace ov {
namespace {

const std::string kStore = Sep("/m/");

TEST(RelativeLink, ClimbsFromThePageFolder) {
  struct Case {
    const char* page;
    const char* local;
    const char* rel;
  };
  const Case cases[] = {
      {"a.htm", "sub/b.htm", "sub/b.htm"},
      {"sub/c.htm", "sub/b.htm", "../sub/b.htm"},
      {"a/b/c.htm", "x.gif", "../../x.gif"},
      {"sub/c.htm", "h.com/x.gif", "../h.com/x.gif"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RelativeLink(kStore, kStore + Sep(c.page), kStore + Sep(c.local)).Text(), Sep(c.rel)) << c.page;
}

// The link as a browser reads it, and the spellings that are that link
// already; the length rule counts the link before it is encoded.
TEST(RelativeLink, IsSpelledAndMeasuredAsWritten) {
  const std::string local = kStore + Sep("x/a b%.htm");
  const RelativeLink rel(kStore, kStore + Sep("sub/c.htm"), local);
  EXPECT_EQ(rel.Text(), Sep("../x/a b%.htm"));
  EXPECT_EQ(rel.Text(true), Sep("../x/a%20b%25.htm"));
  EXPECT_EQ(rel.size(), rel.Text().size());
  struct Case {
    const char* link;
    bool plain, browser;  // spelled by the link, as written plainly and for the browser
  };
  const Case cases[] = {
      {"../x/a b%.htm", true, false},
      {"../x/a%20b%25.htm", false, true},
      {"../x/a%20b%.htm", false, false},
      {"x/a b%.htm", false, false},          // the climb is part of it
      {"../../m/x/a b%.htm", false, false},  // another way to the same file
      {"../x/a b%.htm#top", false, false},   // fragments are cut before
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rel.SpelledBy(Sep(c.link), false), c.plain) << c.link;
    EXPECT_EQ(rel.SpelledBy(Sep(c.link), true), c.browser) << c.link;
  }
}

TEST(RelativeLink, FitsInTheLengthOfALocalName) {
  // Three characters per folder climbed, then the name below the store.
  const std::string deepPage = kStore + Sep("a/b/c.htm"), page = kStore + "c.htm";
  const std::string n249 = kStore + std::string(245, 'n') + ".htm",
                    n250 = kStore + std::string(246, 'n') + ".htm";
  const std::string n255 = kStore + std::string(255, 'n'), n256 = kStore + std::string(256, 'n');
  EXPECT_EQ(RelativeLink(kStore, deepPage, n249).size(), 255u);
  EXPECT_TRUE(RelativeLink(kStore, deepPage, n249).Fits());
  EXPECT_FALSE(RelativeLink(kStore, deepPage, n250).Fits());
  EXPECT_TRUE(RelativeLink(kStore, page, n255).Fits());
  EXPECT_FALSE(RelativeLink(kStore, page, n256).Fits());
}

TEST(IsRelativePath, TellsAPathOfThePageFromARootOrAUrl) {
  struct Case {
    const char* link;
    bool relative;
  };
  const Case cases[] = {
      {"x.htm", true},
      {"sub/x.htm", true},
      {"..\\sub\\x.htm", true},
      {"./a:b.htm", true},  // the colon stands after the first "/"
      {"a\\c:x.htm", true},
      {"p.asp?u=a:b", true},  // ... or after the query's "?"
      {"x.htm#a:b", true},    // ... or after the fragment's "#"
      {"?q=1", true},
      {"#top", true},
      {"", false},
      {"/x.htm", false},
      {"\\x.htm", false},
      {"//h/x.htm", false},
      {"http://h/x.htm", false},
      {"mailto:a@h", false},
      {"c:x.htm", false},
      {"c:\\x.htm", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRelativePath(c.link), c.relative) << c.link;
}

}  // namespace
}  // namespace ov
