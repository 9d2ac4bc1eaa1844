#include "engine/page_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/separators.h"
#include "tests/support/page_folder.h"

namespace ov {
namespace {

// A scanner whose link handler records what it is handed and, when asked,
// replaces each value with a fixed text.
class Recorder : public PageScanner {
 public:
  Recorder() : PageScanner("http://h/dir/", Sep("/m/"), false) {}
  void OnLink(Task*, PageChunk* tag, TagAttribute* a) noexcept override {
    calls.push_back(std::string(tag->tagName) + " " + std::string(a->name) + "=" + std::string(a->value));
    if (!replacement.empty()) ReplaceInTag(tag, a->value, replacement);
  }
  std::vector<std::string> calls;
  std::string replacement;
};

std::vector<std::string> LinksOf(const std::string& page) {
  Recorder r;
  EXPECT_EQ(r.ParseText("/dir/a.htm", Sep("/m/a.htm"), page), ScanResult::Ok);
  r.WalkLinks(nullptr);
  EXPECT_EQ(r.Text(), page) << "nothing replaced, so nothing may change";
  return r.calls;
}

TEST(PageScanner, HandsOverTheLinksOfTheLinkTable) {
  struct Case {
    const char* page;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"plain text, no tag at all", {}},
      {"<a href=\"x.htm\">x</a>", {"a href=x.htm"}},
      {"<A HREF=x.htm>", {"A HREF=x.htm"}},
      {"<a href=\"x.htm#top\">", {"a href=x.htm#top"}},  // the handler cuts "#"
      {"<img alt=\"pic\" src=\"x.gif\">", {"img src=x.gif"}},
      {"<a title=\"x.htm\" href=\"x.htm\">", {"a href=x.htm"}},
      {"<a href=x.htm href=y.htm>", {"a href=x.htm"}},  // first of a name only
      {"<object code=\"c.class\" codebase=\"cb/\" data=\"d.dat\">",
       {"object code=c.class", "object codebase=cb/", "object data=d.dat"}},
      {"<object data=d codebase=cb code=c>", {"object code=c", "object codebase=cb", "object data=d"}},
      {"<applet src=s codebase=cb code=c>", {"applet code=c", "applet codebase=cb", "applet src=s"}},
      {"<frame src=f><iframe src=i><bgsound src=s><input src=b><script src=j><embed src=e>",
       {"frame src=f", "iframe src=i", "bgsound src=s", "input src=b", "script src=j", "embed src=e"}},
      {"<body background=b><table background=t><td background=d><th background=h>",
       {"body background=b", "table background=t", "td background=d", "th background=h"}},
      {"<META URL=m.htm><link href=l.css><area href=ar.htm>",
       {"META URL=m.htm", "link href=l.css", "area href=ar.htm"}},
      // Not followed: spaces before "=", glued names, end tags, comments,
      // other tags, an unterminated tag.
      {"<a href = \"x.htm\"><a href =x.htm>", {}},
      {"<a nowrap href=x.htm>", {}},
      {"</a href=\"x.htm\">", {}},
      {"<!-- <a href=\"x.htm\"> -->", {}},
      {"<!-- never closed <a href=\"x.htm\">", {}},
      {"<p href=x.htm><div src=y.gif>", {}},
      {"text <a href=\"x.htm\"", {}},
      {"<a \"href\"=x.htm>", {}},
      // "<!-->" is a whole comment: the search for "-->" starts at "<".
      {"<!--><a href=\"x.htm\">-->", {"a href=x.htm"}},
      // Values: quoted to '"' or ">", unquoted to a space or ">".
      {"<a href=\"x y.htm\">", {"a href=x y.htm"}},
      {"<a href=x y.htm>", {"a href=x"}},
      {"<a href=\"x.htm>", {"a href=x.htm"}},
      {"<a href=x\ty.htm>", {"a href=x\ty.htm"}},
      {"<a\nhref=x.htm>", {"a href=x.htm"}},
      {"<a href=\"x.htm\"title=\"t\">", {"a href=x.htm"}},
      {"<img src=\"a.gif\" alt=\">\">", {"img src=a.gif"}},
      {"<a href=>", {"a href="}},
      {"<a href=\"\">", {"a href="}},
  };
  for (const Case& c : cases) EXPECT_EQ(LinksOf(c.page), c.calls) << c.page;
}

TEST(PageScanner, SplitsThePageIntoChunks) {
  Recorder r;
  const std::string page = "A<b>C<!--d--></e f=\"g\" h><";
  ASSERT_EQ(r.ParseText("/dir/a.htm", Sep("/m/a.htm"), page), ScanResult::Ok);
  struct Expected {
    const char* text;
    const char* tagName;
  };
  const Expected expected[] = {
      {"A", ""}, {"<b>", "b"}, {"C", ""}, {"<!--d-->", "!--"}, {"</e f=\"g\" h>", "/e"}, {"<", ""},
  };
  PageChunk* c = r.chunks();
  EXPECT_TRUE(c->text.empty());
  for (const Expected& e : expected) {
    PageChunk* next = c->next;
    ASSERT_NE(next, nullptr) << e.text;
    EXPECT_EQ(next->prev, c);
    EXPECT_EQ(next->text, e.text);
    EXPECT_EQ(next->tagName, e.tagName) << e.text;
    c = next;
  }
  EXPECT_EQ(c->next, nullptr);
  // The end tag's attributes: f="g", then h without value.
  const TagAttribute* a = r.chunks()->next->next->next->next->next->attributes;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name, "f");
  EXPECT_EQ(a->value, "g");
  ASSERT_NE(a->next, nullptr);
  EXPECT_EQ(a->next->name, "h");
  EXPECT_EQ(a->next->value, "");
  EXPECT_EQ(a->next->next, nullptr);
}

TEST(PageScanner, CutsNamesAndValuesToTheirFields) {
  Recorder r;
  const std::string longName(40, 'n'), longValue(300, 'v');
  const std::string page =
      "<" + longName + " " + longName + "=" + longValue + std::string(" b=\"x\0y\" c=ok>", 14);
  ASSERT_EQ(r.ParseText("/dir/a.htm", Sep("/m/a.htm"), page), ScanResult::Ok);
  const PageChunk* tag = r.chunks()->next;
  EXPECT_EQ(tag->tagName, std::string(31, 'n'));
  const TagAttribute* a = tag->attributes;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name, std::string(31, 'n'));
  EXPECT_EQ(a->value, std::string(255, 'v'));
  EXPECT_TRUE(a->valueCut);
  ASSERT_NE(a->next, nullptr);
  EXPECT_EQ(a->next->value, "x");  // a NUL byte ends what the handler can take
  EXPECT_TRUE(a->next->valueCut);
  ASSERT_NE(a->next->next, nullptr);
  EXPECT_EQ(a->next->next->value, "ok");
  EXPECT_FALSE(a->next->next->valueCut);
  EXPECT_EQ(r.Text(), page);
}

TEST(PageScanner, ReplaceInTagChangesTheFirstOccurrenceOnly) {
  Recorder r;
  r.replacement = "NEW";
  ASSERT_EQ(r.ParseText("/dir/a.htm", Sep("/m/a.htm"),
                        "<p>x.htm</p><a title=\"x.htm\" href=\"x.htm\">x.htm</a><img src=y.gif>"),
            ScanResult::Ok);
  r.WalkLinks(nullptr);
  // The title's text is replaced, not the href's: the first occurrence in
  // the tag wins.  Text outside the tag is never touched.
  EXPECT_EQ(r.Text(), "<p>x.htm</p><a title=\"NEW\" href=\"x.htm\">x.htm</a><img src=NEW>");

  PageChunk chunk;
  chunk.text = "<a href=\"\">";
  ReplaceInTag(&chunk, "", "x.htm");  // an empty value is nowhere
  ReplaceInTag(&chunk, "zzz", "x.htm");
  EXPECT_EQ(chunk.text, "<a href=\"\">");
}

TEST(PageScanner, WritesEveryByteBack) {
  // Odd bytes, runs of "<", an unterminated comment near the end.
  const char raw[] = "\0<<a\0 href=\"x\">\xff\xfe<!-- -- ><b>--!>\r\n<<!--";
  const std::string page(raw, sizeof raw - 1);
  Recorder r;
  ASSERT_EQ(r.ParseText("/dir/a.htm", Sep("/m/a.htm"), page), ScanResult::Ok);
  r.WalkLinks(nullptr);
  EXPECT_EQ(r.Text(), page);
}

TEST(PageScanner, ComputesThePageUrlFromTheTopUrl) {
  Recorder r;
  ASSERT_EQ(r.ParseText("/dir/sub/p.asp?id=1", Sep("/m/sub/p.asp_&q&_id=1"), ""), ScanResult::Ok);
  EXPECT_EQ(r.context().pageUrl, "http://h/dir/sub/p.asp?id=1");
  EXPECT_EQ(r.context().topHost, "h");
  EXPECT_EQ(r.context().storeFolder, Sep("/m/"));
  EXPECT_EQ(r.chunks()->next, nullptr);
}

TEST(PageScanner, ParseAndWriteBackWorkOnTheFile) {
  PageFolder dir;
  const std::string file = dir.Write("a.htm", "<a href=\"x.htm\">x</a>");
  Recorder r;
  r.replacement = "y.htm";
  ASSERT_EQ(r.Parse("/dir/a.htm", file), ScanResult::Ok);
  r.WalkLinks(nullptr);
  ASSERT_TRUE(r.WriteBack());
  EXPECT_EQ(PageFolder::Read(file), "<a href=\"y.htm\">x</a>");
  ASSERT_TRUE(r.WriteBack(dir.path() + "copy.htm"));
  EXPECT_EQ(PageFolder::Read(dir.path() + "copy.htm"), "<a href=\"y.htm\">x</a>");
  EXPECT_FALSE(r.WriteBack(dir.path() + "no" + Sep("/") + "such.htm"));

  // A page that cannot be read gives no chunks and is never written.
  Recorder missing;
  EXPECT_EQ(missing.Parse("/dir/b.htm", dir.path() + "b.htm"), ScanResult::NotOpened);
  EXPECT_EQ(missing.chunks()->next, nullptr);
  EXPECT_FALSE(missing.WriteBack());
  EXPECT_EQ(PageFolder::Read(dir.path() + "b.htm"), "<missing>");
}

TEST(ScanPage, LeavesAPageAboveTheScanLimitAlone) {
  PageFolder dir;
  Task task;
  const std::string page = "<a href=\"http://h/dir/x.htm\">";
  const std::string file = dir.Write("a.htm", page);
  EXPECT_EQ(ScanPage("http://h/dir/", dir.path(), "/dir/a.htm", file, &task, false, page.size() - 1),
            ScanResult::TooLarge);
  EXPECT_EQ(PageFolder::Read(file), page);
  EXPECT_EQ(task.fileQueue->Count(), 0);

  EXPECT_EQ(ScanPage("http://h/dir/", dir.path(), "/dir/a.htm", file, &task, false, page.size()),
            ScanResult::Ok);
  EXPECT_EQ(PageFolder::Read(file), "<a href=\"x.htm\">");
  EXPECT_EQ(task.fileQueue->Count(), 1);
  EXPECT_EQ(ScanPage("http://h/dir/", dir.path(), "/dir/b.htm", dir.path() + "b.htm", &task, false),
            ScanResult::NotOpened);

  // The program-wide setting is what ScanPage uses unless told otherwise.
  EXPECT_EQ(ScanLimit(), kDefaultScanLimit);
  SetScanLimit(3);
  EXPECT_EQ(ScanPage("http://h/dir/", dir.path(), "/dir/a.htm", file, &task, false), ScanResult::TooLarge);
  SetScanLimit(kDefaultScanLimit);
}

}  // namespace
}  // namespace ov
