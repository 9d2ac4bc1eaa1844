#include "engine/link_fixes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/page_folder.h"
#include "tests/support/separators.h"

namespace ov {
namespace {

// Pages written with links to a name the run changed later are mended at
// the end: in HTML, in CSS, from a page one folder down, with the fragment
// kept; other links and pages stay byte for byte.
TEST(LinkFixes, ApplyMendsTheLinksToMovedAndPointedNames) {
  PageFolder dir;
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
  EXPECT_EQ(PageFolder::Read(index), "<a href=\"x.htm.png#top\">x</a> <img src='" + Sep("img/y.gif") +
                                         "'> <a href=\"z.htm\">z</a> <a href=http://h/gone.htm>");
  EXPECT_EQ(PageFolder::Read(css), "p{background:url(\"a%2520b.htm.png\")}");
  // One folder down: sub/x.htm is another file; ../x.htm is the moved one.
  EXPECT_EQ(PageFolder::Read(page), "<a href=\"x.htm\"><a href=\"" + Sep("../x.htm.png") + "\">");

  // Nothing fixed: nothing read or written.
  LinkFixes none;
  none.PageWritten(index, PageSyntax::Html);
  EXPECT_EQ(none.Apply(store, true), 0);
}

}  // namespace
}  // namespace ov
