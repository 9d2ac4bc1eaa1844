#include "engine/page_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/separators.h"
#include "tests/support/temp_folder.h"

namespace ov {
namespace {

// A scanner whose link handler, when asked, gives each link a fixed new
// text.
class Recorder : public PageScanner {
 public:
  explicit Recorder(PageSyntax syntax = PageSyntax::Html) : PageScanner("http://h/dir/", Sep("/m/"), false, syntax) {}
  bool OnLink(Task*, const LinkSpot&, std::string* out) noexcept override {
    if (replacement.empty()) return false;
    *out = replacement;
    return true;
  }
  std::string replacement;
};

// The rewrite replaces the value in its own place, written back for its
// quoting; nested links (srcset, style, refresh) are rewritten inside
// their attribute.
TEST(PageScanner, RewritesEachLinkInItsOwnPlace) {
  struct Case {
    const char* page;
    const char* replacement;
    const char* written;
    PageSyntax syntax = PageSyntax::Html;
  };
  const Case cases[] = {
      {"<a title=\"x.htm\" href=\"x.htm\">", "N", "<a title=\"x.htm\" href=\"N\">"},  // was: the title's
      {"<a href='x.htm' title='x.htm'>", "it's&", "<a href='it&#39;s&amp;' title='x.htm'>"},
      {"<a href=\"x.htm\">", "say \"&\">", "<a href=\"say &quot;&amp;&quot;&gt;\">"},
      {"<a href=x.htm>", "y.htm", "<a href=y.htm>"},
      {"<a href=x.htm>", "p_&q&_v=2.htm", "<a href=\"p_&amp;q&amp;_v=2.htm\">"},
      {"<a href=>", "y.htm", "<a href=y.htm>"},
      {"<a href=\"?a=1&amp;b=2\">", "b.htm", "<a href=\"b.htm\">"},
      {"<object code=c codebase=cb data=d>", "N", "<object code=N codebase=N data=N>"},
      {"<img srcset=\"a.png 1x, b.png 2x\" src=a.png>", "n.png", "<img srcset=\"n.png 1x, n.png 2x\" src=n.png>"},
      {"<p style='background:url(&quot;b.png&quot;)'>", "n'.png", "<p style='background:url(\"n&#39;.png\")'>"},
      {"<style>a{b:url(x.png)}</style>", "a b).png", "<style>a{b:url(a\\20 b\\).png)}</style>"},
      {"<meta http-equiv=refresh content=\"0;url=x.htm\">", "y.htm", "<meta http-equiv=refresh content=\"0;url=y.htm\">"},
      {"@import 'a.css'; p{x:url(\"b.png\")}", "..\\n\".css",
       "@import '..\\\\n\".css'; p{x:url(\"..\\\\n\\\".css\")}", PageSyntax::Css},
  };
  for (const Case& c : cases) {
    Recorder r(c.syntax);
    r.replacement = c.replacement;
    ASSERT_EQ(r.ParseText("/dir/a.htm", Sep("/m/a.htm"), c.page), ScanResult::Ok);
    r.WalkLinks(nullptr);
    EXPECT_EQ(r.Text(), c.written) << c.page;
  }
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
  EXPECT_EQ(r.Text(), "");
}

TEST(PageScanner, ParseAndWriteBackWorkOnTheFile) {
  testing::TempFolder dir;
  const std::string file = dir.Write("a.htm", "<a href=\"x.htm\">x</a>");
  Recorder r;
  r.replacement = "y.htm";
  ASSERT_EQ(r.Parse("/dir/a.htm", file), ScanResult::Ok);
  r.WalkLinks(nullptr);
  ASSERT_TRUE(r.WriteBack());
  EXPECT_EQ(testing::ReadTextFile(file), "<a href=\"y.htm\">x</a>");
  ASSERT_TRUE(r.WriteBack(dir.path() + "copy.htm"));
  EXPECT_EQ(testing::ReadTextFile(dir.path() + "copy.htm"), "<a href=\"y.htm\">x</a>");
  EXPECT_FALSE(r.WriteBack(dir.path() + "no" + Sep("/") + "such.htm"));

  // Pages of any size come out whole, each link in its place.
  for (const size_t filler : {size_t{0}, size_t{1000}, size_t{5} << 20}) {
    const std::string body(filler, 'f');
    const std::string page = "<a href=x.htm>" + body + "<img src='p.png'>" + body + "<a href=\"q.htm\">";
    const std::string path = dir.Write("big.htm", page);
    Recorder big;
    big.replacement = "it's.htm";
    ASSERT_EQ(big.Parse("/dir/big.htm", path), ScanResult::Ok);
    big.WalkLinks(nullptr);
    ASSERT_TRUE(big.WriteBack());
    EXPECT_TRUE(testing::ReadTextFile(path) ==
                "<a href=\"it's.htm\">" + body + "<img src='it&#39;s.htm'>" + body + "<a href=\"it's.htm\">")
        << filler;
  }

  // A page that cannot be read is never written.
  Recorder missing;
  EXPECT_EQ(missing.Parse("/dir/b.htm", dir.path() + "b.htm"), ScanResult::NotOpened);
  EXPECT_FALSE(missing.WriteBack());
  EXPECT_EQ(testing::ReadTextFile(dir.path() + "b.htm"), "<missing>");
}

}  // namespace
}  // namespace ov
