#include "engine/refresh_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/link_calls.h"

namespace ov {
namespace {

// The URL of a refresh instruction: after the delay (digits and dots), a
// ";" or ",", and "url=" that may be left out; quoted or bare.  Without a
// delay, or with nothing after it, there is no link.
TEST(RefreshLinks, HandsOverTheUrlAfterTheDelay) {
  struct Case {
    const char* content;
    std::vector<std::string> links;
  };
  const Case cases[] = {
      {"", {}},
      {"3", {}},
      {"5; ", {}},
      {"url=x.htm", {}},
      {"0;url=x.htm", {"meta content=x.htm"}},
      {"5; URL='next.htm'", {"meta content=next.htm"}},
      {"0.5, url = \"a b.htm\" ", {"meta content=a b.htm"}},
      {"  7 ;  Url=a.htm  ", {"meta content=a.htm"}},
      {"1 url=x.htm", {"meta content=x.htm"}},
      {"1; x.htm", {"meta content=x.htm"}},
      {"1; 'x.htm", {"meta content=x.htm"}},  // unclosed: to the end
      {"1; urlx.htm", {"meta content=urlx.htm"}},
      {"1; url", {"meta content=url"}},
      {"1; url=", {"meta content="}},
  };
  for (const Case& c : cases) {
    LinkCalls calls;
    TextEdits edits;
    FindRefreshLink(c.content, "meta", calls, &edits);
    EXPECT_EQ(calls.seen, c.links) << c.content;
    EXPECT_TRUE(edits.empty()) << c.content;
  }
}

TEST(RefreshLinks, RewritesTheUrlInItsPlaceAndCutsALongOne) {
  LinkCalls calls;
  calls.replacement = "y.htm";
  TextEdits edits;
  const std::string content = "5; url='x.htm' ";
  FindRefreshLink(content, "META", calls, &edits);
  EXPECT_EQ(edits.Apply(content), "5; url='y.htm' ");
  EXPECT_EQ(calls.seen, std::vector<std::string>{"META content=x.htm"});

  LinkCalls cut;
  FindRefreshLink("0; url=" + std::string(256, 'u'), "meta", cut, &edits);
  EXPECT_EQ(cut.seen, std::vector<std::string>{"meta content=" + std::string(256, 'u') + " (cut)"});
}

}  // namespace
}  // namespace ov
