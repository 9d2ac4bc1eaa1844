#include "engine/link_fixes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/separators.h"
#include "tests/support/temp_folder.h"

namespace ov {
namespace {

// Pages written with links to a name the run changed later are mended at
// the end: in HTML, in CSS, from a page one folder down, with the fragment
// kept; other links and pages stay byte for byte.
TEST(LinkFixes, ApplyMendsTheLinksToMovedAndPointedNames) {
  testing::TempFolder dir;
  const std::string store = dir.path();
  const std::string index =
      dir.Write("index.htm", "<a href=\"x.htm#top\">x</a> <img src='y.htm'> <a href=\"z.htm\">z</a> <a href=gone.htm>");
  std::filesystem::create_directories(store + "sub");
  const std::string page = dir.Write(Sep("sub/a.htm"), "<a href=\"x.htm\"><a href=\"../x.htm\">");
  const std::string css = dir.Write("t.css", "p{background:url(\"a%2520b.htm\")}");
  LinkFixes fixes;
  fixes.PageWritten(index, PageSyntax::Html);
  fixes.PageWritten(page, PageSyntax::Html);
  fixes.PageWritten(css, PageSyntax::Css);
  fixes.Moved(store + "x.htm", store + "x.htm.png");
  fixes.Moved(store + "y.htm", store + Sep("img/y.gif"));
  fixes.Moved(store + "a%20b.htm", store + "a%20b.htm.png");
  fixes.Pointed(store + "gone.htm", "http://h/gone.htm");
  EXPECT_EQ(fixes.Apply(store, true), 3);
  EXPECT_EQ(testing::ReadTextFile(index), "<a href=\"x.htm.png#top\">x</a> <img src='" + Sep("img/y.gif") +
                                              "'> <a href=\"z.htm\">z</a> <a href=http://h/gone.htm>");
  EXPECT_EQ(testing::ReadTextFile(css), "p{background:url(\"a%2520b.htm.png\")}");
  // One folder down: sub/x.htm is another file; ../x.htm is the moved one.
  EXPECT_EQ(testing::ReadTextFile(page), "<a href=\"x.htm\"><a href=\"" + Sep("../x.htm.png") + "\">");

  // Nothing fixed: nothing read or written.
  LinkFixes none;
  none.PageWritten(index, PageSyntax::Html);
  EXPECT_EQ(none.Apply(store, true), 0);
}

// The local file a link of sub/a.htm names, as the mending reads it.
TEST(LinkFixes, LinkTargetResolvesRelativeLinksOnly) {
  const std::string store = Sep("/s/");
  const std::string page = store + Sep("sub/a.htm");
  struct Case {
    const char* link;
    bool browserLinks;
    const char* target;  // below the store folder; null for none
  };
  const Case cases[] = {
      {"x.htm", true, "sub/x.htm"},
      {"../x.htm#top", true, "x.htm"},
      {"./a/./b/../c.htm", true, "sub/a/c.htm"},
      {"a//b.htm", true, "sub/a/b.htm"},
      {"a\\b.htm", true, "sub/a/b.htm"},
      {"dir/", true, "sub/dir/"},
      {"..", true, ""},
      {"../..", false, nullptr},
      {"../../x.htm", true, nullptr},
      {"x%2Fy%20z.htm", true, "sub/x/y z.htm"},
      {"x%20y.htm", false, "sub/x%20y.htm"},
      {"/x.htm", true, nullptr},
      {"\\x.htm", true, nullptr},
      {"http://h/x.htm", true, nullptr},
      {"c:x.htm", true, nullptr},
      {"a/c:x.htm", true, "sub/a/c:x.htm"},
      {"#top", true, nullptr},
      {"", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const std::string want = c.target ? store + Sep(c.target) : "";
    EXPECT_EQ(LinkFixes::LinkTarget(store, page, c.link, c.browserLinks), want);
  }
}

// Links name a fixed file in many spellings: through dot parts, with
// backslashes, percent-encoded, or ending in a dot part that names a
// folder.  Each is mended; a link to another file of the same name is not.
TEST(LinkFixes, ApplyMendsEverySpellingOfAFixedName) {
  testing::TempFolder dir;
  const std::string store = dir.path();
  std::filesystem::create_directories(store + "sub");
  struct Case {
    const char* link;  // in sub/a.htm
    std::string mended;
  };
  const Case cases[] = {
      {"../x.htm", Sep("../x.htm.png")},
      {"./.././x.htm#top", Sep("../x.htm.png") + "#top"},
      {"..\\x.htm", Sep("../x.htm.png")},
      {"../x%2Ehtm", Sep("../x.htm.png")},
      {"x.htm/..", "http://h/sub"},
      {"../sub/.", "http://h/sub"},
      {"y/x.htm", "y/x.htm"},
      {"../y.htm", "../y.htm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const std::string page = dir.Write(Sep("sub/a.htm"), std::string("<a href=\"") + c.link + "\">");
    LinkFixes fixes;
    fixes.PageWritten(page, PageSyntax::Html);
    fixes.Moved(store + "x.htm", store + "x.htm.png");
    fixes.Pointed(store + "sub", "http://h/sub");
    fixes.Apply(store, true);
    EXPECT_EQ(testing::ReadTextFile(page), "<a href=\"" + c.mended + "\">");
  }
}

// A page noted with its link targets is read again only when one of them
// was fixed.  The notes here name targets the page does not hold, to show
// which pages Apply reads at all.
TEST(LinkFixes, ApplyReadsOnlyPagesThatLinkAFixedName) {
  testing::TempFolder dir;
  const std::string store = dir.path();
  const std::string text = "<a href=\"x.htm\">";
  const std::string page = dir.Write("a.htm", text);
  struct Case {
    const char* name;
    std::vector<const char*> links;  // the targets noted, as links of a.htm
    bool browserLinks;               // how they were read
    bool applyBrowserLinks;          // how Apply reads links
    bool read;
  };
  const Case cases[] = {
      {"no target fixed", {"y.htm", "http://h/x.htm", "#x"}, true, true, false},
      {"the fixed target", {"y.htm", "x.htm#top"}, true, true, true},
      {"the fixed target, percent-encoded", {"%78.htm"}, true, true, true},
      {"percent-encoded, read as it is", {"%78.htm"}, false, false, false},
      {"noted for the other kind of links", {"y.htm"}, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("a.htm", text);
    LinkFixes fixes;
    LinkFixes::Targets targets(c.browserLinks);
    for (const char* link : c.links) targets.AddLink(store, page, link);
    fixes.PageWritten(page, PageSyntax::Html, std::move(targets));
    fixes.Moved(store + "x.htm", store + "x.htm.png");
    EXPECT_EQ(fixes.Apply(store, c.applyBrowserLinks), c.read ? 1 : 0);
    EXPECT_EQ(testing::ReadTextFile(page), c.read ? "<a href=\"x.htm.png\">" : text);
  }

  // A noted page that moves to another folder is read whatever it was
  // noted with; one renamed in its folder keeps its targets.
  for (const bool otherFolder : {false, true}) {
    SCOPED_TRACE(otherFolder ? "moved to another folder" : "renamed in its folder");
    std::filesystem::create_directories(store + "sub");
    const std::string moved = store + (otherFolder ? Sep("sub/b.htm") : "b.htm");
    dir.Write(otherFolder ? Sep("sub/b.htm") : "b.htm", "<a href=\"z.htm\">");
    LinkFixes fixes;
    LinkFixes::Targets targets(true);
    targets.AddLink(store, page, "y.htm");
    fixes.PageWritten(page, PageSyntax::Html, std::move(targets));
    fixes.Moved(page, moved);
    fixes.Moved(store + (otherFolder ? Sep("sub/z.htm") : "z.htm"), store + "z2.htm");
    EXPECT_EQ(fixes.Apply(store, true), otherFolder ? 1 : 0);
  }
}

// The targets a page notes are the ones LinkTarget finds, also when the
// notes of one page follow those of another: a page noted with a link is
// read (and mended) when the file that link names moves.
TEST(LinkFixes, NotedTargetsAreTheLinkTargets) {
  testing::TempFolder dir;
  const std::string store = dir.path();
  std::filesystem::create_directories(store + Sep("sub/a"));
  const char* links[] = {"x.htm", "../x.htm#top", "./a/./b/../c.htm", "a//b.htm", "a\\b.htm", "x%2Ey.htm"};
  for (const bool browserLinks : {true, false}) {
    for (const char* link : links) {
      SCOPED_TRACE(std::string(link) + (browserLinks ? " (browser links)" : ""));
      const std::string text = std::string("<a href=\"") + link + "\">";
      const std::string page = dir.Write(Sep("sub/p.htm"), text);
      const std::string target = LinkFixes::LinkTarget(store, page, link, browserLinks);
      ASSERT_FALSE(target.empty());
      LinkFixes fixes;
      LinkFixes::Targets targets(browserLinks);
      targets.AddLink(store, store + "top.htm", "y.htm");  // another page's first
      targets.AddLink(store, page, "z.htm");
      targets.AddLink(store, page, link);
      fixes.PageWritten(page, PageSyntax::Html, std::move(targets));
      fixes.Pointed(target, "http://h/moved");
      EXPECT_EQ(fixes.Apply(store, browserLinks), 1);
      EXPECT_NE(testing::ReadTextFile(page), text);
    }
  }
}

// A snapshot keeps the fixes it was taken with; later ones are in the next.
TEST(LinkFixes, SnapshotsStayAsTheyWereTaken) {
  LinkFixes fixes;
  fixes.Moved("a", "b");
  const auto first = fixes.Snapshot();
  fixes.Pointed("a", "http://h/a");
  fixes.Moved("c", "d");
  const auto second = fixes.Snapshot();
  fixes.Clear();
  ASSERT_NE(LinkFixes::Find(*first, "a"), nullptr);
  EXPECT_EQ(LinkFixes::Find(*first, "a")->target, "b");
  EXPECT_EQ(LinkFixes::Find(*first, "c"), nullptr);
  ASSERT_NE(LinkFixes::Find(*second, "a"), nullptr);
  EXPECT_EQ(LinkFixes::Find(*second, "a")->target, "http://h/a");
  EXPECT_FALSE(LinkFixes::Find(*second, "a")->local);
  EXPECT_NE(LinkFixes::Find(*second, "c"), nullptr);
  EXPECT_TRUE(fixes.Snapshot()->empty());
  EXPECT_EQ(fixes.Find("a"), nullptr);
}

}  // namespace
}  // namespace ov
