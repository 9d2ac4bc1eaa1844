#include "engine/srcset_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/link_calls.h"

namespace ov {
namespace {

// The candidates of a srcset as browsers split the list: a URL runs to a
// blank, the commas at its end belong to the list, and its descriptors run
// to the next comma outside brackets.
TEST(SrcsetLinks, HandsOverEveryCandidate) {
  struct Case {
    const char* srcset;
    std::vector<std::string> links;
  };
  const Case cases[] = {
      {"", {}},
      {" , , ", {}},
      {"a.png", {"img srcset=a.png (picture)"}},
      {"a.png 1x, b.png 2x", {"img srcset=a.png (picture)", "img srcset=b.png (picture)"}},
      {"a.png 1x,b.png 2x", {"img srcset=a.png (picture)", "img srcset=b.png (picture)"}},
      {"a.png, b.png", {"img srcset=a.png (picture)", "img srcset=b.png (picture)"}},
      {"a.png,, b.png", {"img srcset=a.png (picture)", "img srcset=b.png (picture)"}},
      {"a.png,b.png", {"img srcset=a.png,b.png (picture)"}},  // no blank: one URL
      {"s,1.jpg 480w", {"img srcset=s,1.jpg (picture)"}},
      {"  ,, a.png  2x  ,  ", {"img srcset=a.png (picture)"}},
      {"a.png 1x (x, y), b.png 2x", {"img srcset=a.png (picture)", "img srcset=b.png (picture)"}},
      {"data:image/png;base64,AA== 1x, b.png 2x",
       {"img srcset=data:image/png;base64,AA== (picture)", "img srcset=b.png (picture)"}},
      {"a.png\t1x,\nb.png\f2x", {"img srcset=a.png (picture)", "img srcset=b.png (picture)"}},
  };
  for (const Case& c : cases) {
    LinkCalls calls;
    TextEdits edits;
    FindSrcsetLinks(c.srcset, "img", calls, &edits);
    EXPECT_EQ(calls.seen, c.links) << c.srcset;
    EXPECT_TRUE(edits.empty()) << c.srcset;
  }
}

TEST(SrcsetLinks, RewritesEachUrlInItsPlaceAndCutsLongOnes) {
  LinkCalls calls;
  calls.replacement = "n.png";
  TextEdits edits;
  const std::string srcset = "a.png, b.png 2x," + std::string(256, 'c') + " 3x";
  FindSrcsetLinks(srcset, "source", calls, &edits);
  EXPECT_EQ(edits.Apply(srcset), "n.png, n.png 2x,n.png 3x");
  EXPECT_EQ(calls.seen,
            (std::vector<std::string>{"source srcset=a.png (picture)", "source srcset=b.png (picture)",
                                      "source srcset=" + std::string(256, 'c') + " (picture) (cut)"}));
}

}  // namespace
}  // namespace ov
