#include "engine/page_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/separators.h"
#include "tests/support/temp_folder.h"

namespace ov {
namespace {

const char* RoleName(LinkRole role) {
  switch (role) {
    case LinkRole::Navigation:
      return "";
    case LinkRole::Stylesheet:
      return " (stylesheet)";
    case LinkRole::Script:
      return " (script)";
    case LinkRole::Picture:
      return " (picture)";
    case LinkRole::CssResource:
      return " (css)";
    case LinkRole::Media:
      return " (media)";
    case LinkRole::Base:
      return " (base)";
  }
  return "?";
}

// A scanner whose link handler records what it is handed and, when asked,
// gives each link a fixed new text.
class Recorder : public PageScanner {
 public:
  explicit Recorder(PageSyntax syntax = PageSyntax::Html) : PageScanner("http://h/dir/", Sep("/m/"), false, syntax) {}
  bool OnLink(Task*, const LinkSpot& spot, std::string* out) noexcept override {
    calls.push_back(std::string(spot.tag) + " " + std::string(spot.attribute) + "=" + std::string(spot.value) +
                    RoleName(spot.role) + (spot.cut ? " (cut)" : ""));
    if (replacement.empty()) return false;
    *out = replacement;
    return true;
  }
  std::vector<std::string> calls;
  std::string replacement;
};

std::vector<std::string> LinksOf(const std::string& page, PageSyntax syntax = PageSyntax::Html) {
  Recorder r(syntax);
  EXPECT_EQ(r.ParseText("/dir/a.htm", Sep("/m/a.htm"), page), ScanResult::Ok);
  r.WalkLinks(nullptr);
  EXPECT_EQ(r.Text(), page) << "nothing replaced, so nothing may change";
  return r.calls;
}

// One table for the tokenizer.  Rows marked "was:" are read otherwise than
// by the first tokenizer, whose attribute names ran to "=" with white space
// inside, whose values knew only double quotes, and which passed character
// references through; every other row reads as it did.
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
      {"<img alt=\"pic\" src=\"x.gif\">", {"img src=x.gif (picture)"}},
      {"<a title=\"x.htm\" href=\"x.htm\">", {"a href=x.htm"}},
      {"<a href=x.htm href=y.htm>", {"a href=x.htm"}},  // first of a name only
      {"<object code=\"c.class\" codebase=\"cb/\" data=\"d.dat\">",
       {"object code=c.class", "object codebase=cb/", "object data=d.dat"}},
      {"<object data=d codebase=cb code=c>", {"object code=c", "object codebase=cb", "object data=d"}},
      {"<applet src=s codebase=cb code=c>", {"applet code=c", "applet codebase=cb", "applet src=s"}},
      {"<frame src=f><iframe src=i><bgsound src=s><input src=b><script src=j><embed src=e>",
       {"frame src=f", "iframe src=i", "bgsound src=s (media)", "input src=b (picture)", "script src=j (script)",
        "embed src=e (media)"}},
      {"<body background=b><table background=t><td background=d><th background=h>",
       {"body background=b (picture)", "table background=t (picture)", "td background=d (picture)",
        "th background=h (picture)"}},
      {"<META URL=m.htm><link href=l.css><area href=ar.htm>", {"META URL=m.htm", "link href=l.css", "area href=ar.htm"}},
      // Not followed: end tags, comments, other tags, an unterminated tag.
      {"</a href=\"x.htm\">", {}},
      {"<!-- <a href=\"x.htm\"> -->", {}},
      {"<!-- never closed <a href=\"x.htm\">", {}},
      {"<p href=x.htm><div src=y.gif>", {}},
      {"text <a href=\"x.htm\"", {}},
      // "<!-->" is a whole comment: the search for "-->" starts at "<".
      {"<!--><a href=\"x.htm\">-->", {"a href=x.htm"}},
      // Values: quoted to their quote or the tag's end, bare to a blank or ">".
      {"<a href=\"x y.htm\">", {"a href=x y.htm"}},
      {"<a href=x y.htm>", {"a href=x"}},
      {"<a href=\"x.htm>", {"a href=x.htm"}},
      {"<a\nhref=x.htm>", {"a href=x.htm"}},
      {"<a href=\"x.htm\"title=\"t\">", {"a href=x.htm"}},
      {"<img src=\"a.gif\" alt=\">\">", {"img src=a.gif (picture)"}},
      {"<a href=>", {"a href="}},
      {"<a href=\"\">", {"a href="}},
      // Attribute names end at white space, "=" or ">"; an attribute without
      // a value is one of its own; white space may stand around "=".
      {"<a href = \"x.htm\"><a href =x.htm>", {"a href=x.htm", "a href=x.htm"}},  // was: not followed
      {"<a nowrap href=x.htm>", {"a href=x.htm"}},                                // was: not followed
      {"<script async defer src=\"a.js\"><script defer src=c.js>",
       {"script src=a.js (script)", "script src=c.js (script)"}},  // was: not followed
      {"<a \"href\"=x.htm>", {}},
      {"<a href=x\ty.htm>", {"a href=x"}},  // was: "x\ty.htm"
      // Single quotes, and references decoded before the link is handed over.
      {"<a href='x.html'>", {"a href=x.html"}},                                // was: "'x.html'"
      {"<a href='it\"s.htm'>", {"a href=it\"s.htm"}},                          // was: "'it"
      {"<a href=\"?a=1&amp;b=2&#38;c=3&#x26;d&copy=4\">", {"a href=?a=1&b=2&c=3&d&copy=4"}},  // was: undecoded
      {"<a href=\"&lt;&gt;&quot;&apos;&#0;\">", {"a href=<>\"'\xEF\xBF\xBD"}},
      {"<img src=a.png/>", {"img src=a.png/ (picture)"}},
      {"<link rel=stylesheet href=\"t.css\"/>", {"link href=t.css (stylesheet)"}},
      // More link sources.
      {"<link rel=\"shortcut icon\" href=f.ico><link rel=canonical href=c.htm>",
       {"link href=f.ico (picture)", "link href=c.htm"}},
      {"<img src=a.png srcset=\"a2.png 2x, a3.png 3x\">",
       {"img src=a.png (picture)", "img srcset=a2.png (picture)", "img srcset=a3.png (picture)"}},
      {"<source srcset=\"s,1.jpg 480w,l.jpg\" src=v.mp4>",
       {"source src=v.mp4 (media)", "source srcset=s,1.jpg (picture)", "source srcset=l.jpg (picture)"}},
      {"<video src=v.webm poster=p.jpg><audio src=a.ogg><track src=t.vtt>",
       {"video src=v.webm (media)", "video poster=p.jpg (picture)", "audio src=a.ogg (media)",
        "track src=t.vtt (media)"}},
      {"<meta http-equiv=\"Refresh\" content=\"5; URL='next.htm'\"><meta http-equiv=refresh content=3>"
       "<meta name=x content=\"1; url=no.htm\">",
       {"meta content=next.htm"}},
      {"<base href=\"http://h/other/\">", {"base href=http://h/other/ (base)"}},
      {"<svg><image href=i.svg /><use xlink:href=\"u.svg#a\"/></svg>",
       {"image href=i.svg (picture)", "use xlink:href=u.svg#a (picture)"}},
      {"<p style=\"background: url(&quot;b.png&quot;)\">", {"p url=b.png (css)"}},
      {"<style>p{background:url(s.png)} a[x='url(no)']{}</style><a href=x.htm>",
       {"style url=s.png (css)", "a href=x.htm"}},
      {"<style>p{}</STYLE><a href=after.htm>", {"a href=after.htm"}},
  };
  for (const Case& c : cases) EXPECT_EQ(LinksOf(c.page), c.calls) << c.page;
}

// A stylesheet: @import in its string and url() forms, url() in its three
// quotings, escapes, comments and strings that only look like links.
TEST(PageScanner, HandsOverTheLinksOfAStylesheet) {
  const std::string css =
      "@import \"base.css\";\n"
      "@import url('print.css') print;\n"
      "@IMPORT url(bare.css);\n"
      "/* url(comment.png) @import 'no.css'; */\n"
      "@font-face { font-family: F; src: url(\"f.woff2\") format(\"woff2\"), url(f.ttf); }\n"
      "body { background: #fff URL( 'bg\\ 1.png' ) no-repeat; }\n"
      "p::after { content: \"url(not-a-link.png)\"; }\n"
      "i { background-image: url(a\\(b\\).png), url(  spaced.png  ), url(bad url.png); }\n"
      "b { mask: xurl(no.png); }\n";
  EXPECT_EQ(LinksOf(css, PageSyntax::Css),
            (std::vector<std::string>{"style @import=base.css (stylesheet)", "style @import=print.css (stylesheet)",
                                      "style @import=bare.css (stylesheet)", "style url=f.woff2 (css)",
                                      "style url=f.ttf (css)", "style url=bg 1.png (css)", "style url=a(b).png (css)",
                                      "style url=spaced.png (css)"}));
}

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

TEST(PageScanner, CutsLongValues) {
  const std::string longValue(300, 'v');
  const char tail[] = "><img src=\"x\0y\"><a href=ok>";
  const std::string page = "<a href=" + longValue + std::string(tail, sizeof tail - 1);
  EXPECT_EQ(LinksOf(page), (std::vector<std::string>{"a href=" + longValue + " (cut)",
                                                     std::string("img src=x\0y (picture) (cut)", 27), "a href=ok"}));
  // A srcset or a style attribute may be long; its links are cut one by one.
  const std::string srcset = "<img srcset=\"" + std::string(200, 's') + " 1x, " + std::string(200, 't') + " 2x\">";
  EXPECT_EQ(LinksOf(srcset), (std::vector<std::string>{"img srcset=" + std::string(200, 's') + " (picture)",
                                                       "img srcset=" + std::string(200, 't') + " (picture)"}));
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
