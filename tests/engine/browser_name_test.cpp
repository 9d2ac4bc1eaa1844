#include "engine/browser_name.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/local_name.h"
#include "tests/support/separators.h"

namespace ov {
namespace {

// The name a link gets, predicted from its URL and role.
TEST(BrowserName, NamesEndInWhatTheyHold) {
  struct Case {
    const char* urlText;
    LinkRole role;
    const char* expected;  // below /m/
  };
  const Case cases[] = {
      {"theme.css?v=2", LinkRole::Stylesheet, "theme.css_&q&_v=2.css"},
      {"list.htm?page=2", LinkRole::Navigation, "list.htm_&q&_page=2.htm"},
      {"index.php", LinkRole::Navigation, "index.php.htm"},
      {"run.cgi?x=1", LinkRole::Navigation, "run.cgi_&q&_x=1.htm"},
      {"a.htm", LinkRole::Navigation, "a.htm"},
      {"A.HTML", LinkRole::Navigation, "A.HTML"},
      {"x.php?f=a.htm", LinkRole::Navigation, "x.php_&q&_f=a.htm.htm"},  // the query's end is no extension
      {"css?family=Sans", LinkRole::Stylesheet, "css_&q&_family=Sans.css"},
      {"app.js?7", LinkRole::Script, "app.js_&q&_7.js"},
      {"loader", LinkRole::Script, "loader/default0.htm.js"},
      {"pic.png?w=2", LinkRole::Picture, "pic.png_&q&_w=2.png"},
      {"pic.png", LinkRole::Picture, "pic.png"},
      {"captcha.php", LinkRole::Picture, "captcha.php"},  // told by its answer
      {"data.json?x", LinkRole::Navigation, "data.json_&q&_x.json"},
      {"notes.txt", LinkRole::Navigation, "notes.txt"},
      {"sub/", LinkRole::Navigation, "sub/default0.htm"},
  };
  for (const Case& c : cases) {
    std::string local;
    ASSERT_TRUE(MakeLocalName(Sep("/m/"), c.urlText, &local, c.role)) << c.urlText;
    EXPECT_EQ(local, Sep("/m/") + Sep(c.expected)) << c.urlText;
    std::string plain;
    ASSERT_TRUE(MakeLocalName(Sep("/m/"), c.urlText, &plain));
    EXPECT_EQ(plain.find(".htm.js"), std::string::npos);
  }
}

// What an answer says, and the name it asks for when the prediction was
// wrong.
TEST(BrowserName, AnswersMendNamesThatSayOtherwise) {
  struct Case {
    const char* name;
    const char* contentType;
    const char* expected;
  };
  const Case cases[] = {
      {"avatar/default0.htm", "image/png", "avatar/default0.htm.png"},
      {"data.json", "text/html; charset=utf-8", "data.json.htm"},
      {"feed_&q&_x=1", "text/css", "feed_&q&_x=1.css"},
      {"x.htm", "TEXT/HTML", "x.htm"},
      {"x.php.htm", "text/html", "x.php.htm"},
      {"p.gif", "image/png", "p.gif"},  // any picture extension shows a picture
      {"x.htm", "application/octet-stream", "x.htm"},
      {"x.htm", "", "x.htm"},
  };
  for (const Case& c : cases) {
    std::string extension;
    const NameKind kind = KindOfContentType(c.contentType, &extension);
    const std::string mended =
        kind == NameKind::Unknown || NameFitsKind(c.name, kind) ? c.name : BrowserReadyName(c.name, kind, extension);
    EXPECT_EQ(mended, c.expected) << c.name << " " << c.contentType;
  }
  // Extensions that pages use by their role keep their names, whatever
  // the server calls them; names that say nothing, or "page", do not.
  for (const char* kept : {"f.ttf", "f.woff2", "t.css", "a.js", "p.png", "t.css_&q&_v=2.css"})
    EXPECT_FALSE(AnswerMayRename(kept)) << kept;
  for (const char* renamed : {"x.htm", "data.json", "about/default0.htm", "x"}) EXPECT_TRUE(AnswerMayRename(renamed)) << renamed;
}

TEST(BrowserName, KeyPathsLeadBackAndLinksAreEncoded) {
  struct Key {
    const char* name;
    const char* url;
  };
  const Key keys[] = {
      {"/d/theme.css_&q&_v=2.css", "/d/theme.css?v=2"},
      {"/d/list.htm_&q&_page=2.htm", "/d/list.htm?page=2"},
      {"/d/x.php_&q&_f=a.htm.htm", "/d/x.php?f=a.htm"},
      {"/d/pic.png_&q&_w=2.png", "/d/pic.png?w=2"},
      {"/d/a.htm", "/d/a.htm"},
      {"/d/q_&q&_x=1", "/d/q?x=1"},
  };
  for (const Key& k : keys) EXPECT_EQ(KeyPath(k.name, true), k.url) << k.name;
  // What a rename may have added, and the URL asked for when the server
  // does not know the name ("" when nothing is to be asked).
  const Key renamed[] = {
      {"/d/list.txt.htm", "/d/list.txt"},
      {"/d/avatar/default0.htm.png", "/d/avatar/default0.htm"},
      {"/d/q?x=1.gif", "/d/q?x=1"},
      {"/d/f.bin.woff2", "/d/f.bin"},
      {"/d/list.txt", ""},
      {"/d/archive.tar.gz", ""},
      {"/d/", ""},
      {"/.htm", ""},
  };
  for (const Key& k : renamed) EXPECT_EQ(WithoutRenamedExtension(k.name), k.url) << k.name;
  EXPECT_EQ(KeyPath("/d/list.htm_&q&_page=2.htm"), "/d/list.htm?page=2.htm");  // names as the site gives them

  struct Link {
    const char* rel;
    const char* link;
  };
  const Link links[] = {
      {"a%20b.htm", "a%2520b.htm"},
      {"caf%C3%A9.htm", "caf%25C3%25A9.htm"},
      {"../sub/x_&q&_a=1,2.htm", "../sub/x_&q&_a=1%2C2.htm"},
      {"..\\sub\\it's (1).htm", "..\\sub\\it%27s%20%281%29.htm"},
      {"caf\xC3\xA9.htm", "caf%C3%A9.htm"},
  };
  for (const Link& l : links) {
    EXPECT_EQ(BrowserLink(l.rel), l.link) << l.rel;
    EXPECT_TRUE(IsBrowserLinkOf(l.link, l.rel)) << l.rel;
    EXPECT_EQ(BrowserLinkDecoded(l.link), l.rel) << l.link;
  }
  // Near misses: what BrowserLink would not have written.
  const Link others[] = {
      {"a%20b.htm", "a%2520b.ht"},           // cut
      {"a%20b.htm", "a%2520b.htmx"},         // longer
      {"a%20b.htm", "a%20b.htm"},            // the "%" not encoded
      {"caf\xC3\xA9.htm", "caf%c3%a9.htm"},  // lower-case hex
      {"caf\xC3\xA9", "caf%C3%A"},           // a cut escape
      {"a b", "a%20c"},
  };
  for (const Link& l : others) EXPECT_FALSE(IsBrowserLinkOf(l.link, l.rel)) << l.link;
  EXPECT_TRUE(IsBrowserLinkOf("", ""));
}

}  // namespace
}  // namespace ov
