#include "engine/css_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/link_calls.h"

namespace ov {
namespace {

std::vector<std::string> LinksOf(const std::string& css) {
  LinkCalls calls;
  TextEdits edits;
  FindCssLinks(css, 0, calls, &edits);
  EXPECT_EQ(edits.Apply(css), css) << "nothing replaced, so nothing may change";
  return calls.seen;
}

// A stylesheet: @import in its string and url() forms, url() in its three
// quotings, escapes, comments and strings that only look like links.
TEST(CssLinks, HandsOverTheLinksOfAStylesheet) {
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
  EXPECT_EQ(LinksOf(css),
            (std::vector<std::string>{
                "style @import=base.css (stylesheet)", "style @import=print.css (stylesheet)",
                "style @import=bare.css (stylesheet)", "style url=f.woff2 (css)", "style url=f.ttf (css)",
                "style url=bg 1.png (css)", "style url=a(b).png (css)", "style url=spaced.png (css)"}));
}

// One rule a row: where @import and url() begin and end, and what is no
// link though it looks like one.
TEST(CssLinks, HandsOverTheLinksOfTheTable) {
  struct Case {
    const char* css;
    std::vector<std::string> links;
  };
  const std::string longUrl(300, 'a');
  const Case cases[] = {
      {"", {}},
      {"p{x:URL(A.PNG)}", {"style url=A.PNG (css)"}},
      {"@import url(\"a.css\") screen;", {"style @import=a.css (stylesheet)"}},
      {"@import/* why */'a.css';", {"style @import=a.css (stylesheet)"}},
      {"@import 'a.css", {"style @import=a.css (stylesheet)"}},  // unclosed: to the end
      {"@importx 'a.css';", {}},                                 // another at-rule
      {"p{x:url( \"a.png\" )}", {"style url=a.png (css)"}},
      {"p{x:url('a\\'b.png')}", {"style url=a'b.png (css)"}},
      {"p{x:url(a\\29 b.png)}", {"style url=a)b.png (css)"}},  // a hex escape ends at one blank
      {"p{x:url()}", {"style url= (css)"}},
      {"p{content:'it\\'s url(no.png)'}", {}},
      {"/* never closed url(a.png)", {}},
      {"p{x:myurl(a.png)}", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(LinksOf(c.css), c.links) << c.css;
  EXPECT_EQ(LinksOf("p{x:url(" + longUrl + ")}"),
            std::vector<std::string>{"style url=" + longUrl + " (css) (cut)"});
}

}  // namespace
}  // namespace ov
