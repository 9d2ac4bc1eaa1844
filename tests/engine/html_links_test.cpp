#include "engine/html_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/link_calls.h"

namespace ov {
namespace {

// The links of an HTML page, in the order they are handed over; nothing
// is replaced, so nothing may change.
std::vector<std::string> LinksOf(const std::string& page) {
  LinkCalls calls;
  TextEdits edits;
  FindHtmlLinks(page, calls, &edits);
  EXPECT_EQ(edits.Apply(page), page) << "nothing replaced, so nothing may change";
  return calls.seen;
}

// One table for the tokenizer.  Rows marked "was:" are read otherwise than
// by the first tokenizer, whose attribute names ran to "=" with white space
// inside, whose values knew only double quotes, and which passed character
// references through; every other row reads as it did.
TEST(HtmlLinks, HandsOverTheLinksOfTheLinkTable) {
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
       {"frame src=f", "iframe src=i", "bgsound src=s (media)", "input src=b (picture)",
        "script src=j (script)", "embed src=e (media)"}},
      {"<body background=b><table background=t><td background=d><th background=h>",
       {"body background=b (picture)", "table background=t (picture)", "td background=d (picture)",
        "th background=h (picture)"}},
      {"<META URL=m.htm><link href=l.css><area href=ar.htm>",
       {"META URL=m.htm", "link href=l.css", "area href=ar.htm"}},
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
      {"<a href=\"x.htm>", {}},  // was: "x.htm"; the quote never closes, so neither does the tag
      {"<a\nhref=x.htm>", {"a href=x.htm"}},
      {"<a href=\"x.htm\"title=\"t\">", {"a href=x.htm"}},
      {"<img src=\"a.gif\" alt=\">\">", {"img src=a.gif (picture)"}},
      // The tag ends at the first ">" outside a quoted value (was: at the first ">").
      {"<img alt=\"next > page\" src=\"one.png\">", {"img src=one.png (picture)"}},
      {"<a title=\"a -> b\" href=\"two.html\">", {"a href=two.html"}},
      {"<a onclick=\"if(a>b){go()}\" href=\"three.html\">", {"a href=three.html"}},
      {"<a onclick='x>1' href='t.html'>", {"a href=t.html"}},
      {"<a href=\"four>x.html\">", {"a href=four>x.html"}},
      {"<a title=\"x\n>\n\" href=y.htm>", {"a href=y.htm"}},
      {"<a href=four>x.html>", {"a href=four"}},  // a bare value ends at ">"
      {"<a title=\"never closed><a href=x.htm>", {}},
      {"</a title=\">\"><a href=after.htm>", {"a href=after.htm"}},
      // A "<" opens a tag only before a letter, "/", "!" or "?".
      {"<b \"c>\" <a href=x.htm>", {"a href=x.htm"}},  // a quote opens a value only after "="
      {"1 < 2 \"q\" <a href=x.htm>", {"a href=x.htm"}},
      {"<<a href=x.htm>", {"a href=x.htm"}},  // was: not followed
      {"<!DOCTYPE html \"x><a href=d.htm>", {"a href=d.htm"}},
      {"<?xml v=\"1>\"?><a href=p.htm>", {"a href=p.htm"}},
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
      {"<a href='x.html'>", {"a href=x.html"}},        // was: "'x.html'"
      {"<a href='it\"s.htm'>", {"a href=it\"s.htm"}},  // was: "'it"
      {"<a href=\"?a=1&amp;b=2&#38;c=3&#x26;d&copy=4\">",
       {"a href=?a=1&b=2&c=3&d&copy=4"}},  // was: undecoded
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

TEST(HtmlLinks, CutsLongValues) {
  const std::string longValue(300, 'v');
  const char tail[] = "><img src=\"x\0y\"><a href=ok>";
  const std::string page = "<a href=" + longValue + std::string(tail, sizeof tail - 1);
  EXPECT_EQ(LinksOf(page),
            (std::vector<std::string>{"a href=" + longValue + " (cut)",
                                      std::string("img src=x\0y (picture) (cut)", 27), "a href=ok"}));
  // A srcset or a style attribute may be long; its links are cut one by one.
  const std::string srcset =
      "<img srcset=\"" + std::string(200, 's') + " 1x, " + std::string(200, 't') + " 2x\">";
  EXPECT_EQ(LinksOf(srcset),
            (std::vector<std::string>{"img srcset=" + std::string(200, 's') + " (picture)",
                                      "img srcset=" + std::string(200, 't') + " (picture)"}));
}

}  // namespace
}  // namespace ov
