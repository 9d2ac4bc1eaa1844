#include "engine/local_name.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "common/url_parts.h"
#include "engine/relative_link.h"
#include "engine/url_combine.h"
#include "tests/support/separators.h"

namespace ov {
namespace {

const std::string kStore = Sep("/m/");

struct NameCase {
  const char* urlText;
  const char* expected;  // below the store folder, "/" for the separator
};

TEST(LocalName, FollowsTheUrlTextSafely) {
  const NameCase cases[] = {
      {"a.htm", "a.htm"},
      {"sub/b.htm", "sub/b.htm"},
      {"sub/", "sub/default0.htm"},
      {"", "default0.htm"},
      {"page.asp?id=3", "page.asp_&q&_id=3"},
      // Dot segments from the query are written, not walked.
      {"page.asp?x=/../../../x.htm", "page.asp_&q&_x=/%2E%2E/%2E%2E/%2E%2E/x.htm"},
      {"p?/./.", "p_&q&_/%2E/%2E"},
      {"...", "%2E%2E%2E"},
      {"%2E%2E/x.htm", "%2E%2E/x.htm"},  // already text: stays text
      // Bytes no Windows name can hold, and a second "?".
      {"q.asp?a=1?b=2", "q.asp_&q&_a=1%3Fb=2"},
      {"a:b*c|d<e>f\"g.htm", "a%3Ab%2Ac%7Cd%3Ce%3Ef%22g.htm"},
      {"q.asp?p=..\\x", "q.asp_&q&_p=..%5Cx"},
      {"a b\x01\x7F\xE9.htm", "a%20b%01%7F%E9.htm"},
      // Windows drops trailing dots and cannot open device names.
      {"x.htm.", "x.htm%2E"},
      {"dir./y.htm", "dir%2E/y.htm"},
      {"con.htm", "con_.htm"},
      {"sub/NUL", "sub/NUL_/default0.htm"},
      {"Com1.txt", "Com1_.txt"},
      {"lpt9", "lpt9_/default0.htm"},
      {"CONIN$", "CONIN$_/default0.htm"},
      {"aux.tar.gz", "aux_.tar.gz"},
      {"con%20.htm", "con_%20.htm"},
      {"prn.", "prn_%2E"},
      {"console.htm", "console.htm"},
      {"con_.htm", "con_.htm"},
      {"comx", "comx/default0.htm"},
      {"p.asp?con", "p.asp_&q&_con"},
      // No name starts at a root; inner empty folders stay.
      {"//x.htm", "x.htm"},
      // A name without "." may be a folder too: it is its folder's page,
      // so neither order of /docs and /docs/intro.htm needs a file and a
      // folder of one name.
      {"docs", "docs/default0.htm"},
      {"docs/", "docs/default0.htm"},
      {"docs/intro.htm", "docs/intro.htm"},
      {"api/v1", "api/v1/default0.htm"},
      {"api?v=1", "api_&q&_v=1"},
      {"v1.2", "v1.2"},
      {"a//b", "a//b/default0.htm"},
  };
  for (const NameCase& c : cases) {
    std::string local;
    ASSERT_TRUE(MakeLocalName(kStore, c.urlText, &local)) << c.urlText;
    EXPECT_EQ(local, kStore + Sep(c.expected)) << c.urlText;
  }
}

TEST(LocalName, FolderEmptinessAndLength) {
  std::string local;
  ASSERT_TRUE(MakeLocalName(Sep("/m"), "a.htm", &local));
  EXPECT_EQ(local, Sep("/m/a.htm"));
  EXPECT_FALSE(MakeLocalName("", "a.htm", &local));

  // 255 characters in all are allowed, 256 are not, counted after encoding.
  ASSERT_TRUE(MakeLocalName(kStore, std::string(248, 'a') + ".htm", &local));
  EXPECT_EQ(local.size(), 255u);
  EXPECT_FALSE(MakeLocalName(kStore, std::string(249, 'a') + ".htm", &local));
  // A name that is its folder's page counts with default0.htm.
  EXPECT_FALSE(MakeLocalName(kStore, std::string(245, 'a'), &local));
  EXPECT_FALSE(MakeLocalName(kStore, std::string(90, ':'), &local));
  // A folder name gets default0.htm, and that counts too.
  EXPECT_FALSE(MakeLocalName(kStore, std::string(245, 'a') + "/", &local));
}

TEST(LocalName, KeyPathUndoesTheQueryMarkDeviceSuffixAndFolderPage) {
  struct Case {
    const char* path;
    const char* key;
  };
  const Case cases[] = {
      {"/dir/page.asp_&q&_id=3", "/dir/page.asp?id=3"},
      {"/a_&q&_b_&q&_c", "/a?b_&q&_c"},
      {"/dir/x.htm", "/dir/x.htm"},
      {"/con_.htm", "/con.htm"},
      {"/sub/NUL_", "/sub/NUL"},
      {"/con_%20.htm", "/con%20.htm"},
      {"/prn_%2E", "/prn%2E"},
      {"/con__.htm", "/con__.htm"},
      {"/console_.htm", "/console_.htm"},
      {"/q_&q&_a=1/con_", "/q?a=1/con"},
      // A folder's page is its folder.
      {"/docs/default0.htm", "/docs/"},
      {"/default0.htm", "/"},
      {"/docs/DEFAULT0.HTM", "/docs/"},
      {"/docs/xdefault0.htm", "/docs/xdefault0.htm"},
      {"/p_&q&_x/default0.htm", "/p?x/default0.htm"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyPath(c.path), c.key) << c.path;
    // Appended behind a host, the host is none of the path: not even one
    // that looks like a mark or a folder's page.
    for (const char* host : {"h", "a_&q&_b", "default0.htm"}) {
      std::string key = host;
      AppendKeyPath(&key, c.path);
      EXPECT_EQ(key, std::string(host) + c.key) << host << c.path;
    }
  }
}

// A link to a browser-ready name loses what the name got and no URL would
// have; a name the site may have given keeps its extensions.
TEST(LocalName, KeyPathOfABrowserReadyNameUndoesTheAddedExtension) {
  struct Case {
    const char* path;
    const char* key;
  };
  const Case cases[] = {
      {"/x.php.htm", "/x.php"},
      {"/d/run.cgi.htm", "/d/run.cgi"},
      {"/d/Page.ASP.HTM", "/d/Page.ASP"},
      {"/d/style.php.css", "/d/style.php"},
      {"/d/app.aspx.js", "/d/app.aspx"},
      {"/con_.php.htm", "/con.php"},
      {"/d/list.php_&q&_page=2.htm", "/d/list.php?page=2"},
      {"/d/x.php", "/d/x.php"},
      {"/d/x.php.png", "/d/x.php.png"},
      {"/d/list.txt.htm", "/d/list.txt.htm"},
      {"/d/jquery.min.js", "/d/jquery.min.js"},
      {"/d/php.htm", "/d/php.htm"},
      {"/d.php/a.htm", "/d.php/a.htm"},
      {"/d/about/default0.htm", "/d/about/"},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyPath(c.path, true), c.key) << c.path;
  // A URL as a site gives it is not read as such a name.
  EXPECT_EQ(KeyPath("/x.php.htm"), "/x.php.htm");
}

// Two URLs are the same resource when they differ only in %XX escapes.
std::string Unescaped(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A page rewritten by one run is read by the next: each rewritten link must
// resolve to a URL that is named by the same file and keyed by the same
// resource as the URL it came from.  (A name without "." is its folder's
// page, and comes back as the folder URL.)
TEST(LocalName, RewrittenLinksLeadBackToTheirUrls) {
  const char* paths[] = {
      "/sub/b.htm",      "/sub/x/",      "/page.asp?id=3", "/page.asp?x=/../../../x.htm",
      "/q.asp?a=1?b=2",  "/a:b*c|d.htm", "/q.asp?p=..\\x", "/q.asp?a=b c&d=\"<>\"",
      "/con.htm",        "/sub/NUL",     "/prn.",          "/x.htm.",
      "/dir./y.htm",     "/a%20b.htm",   "/%2E%2E/x.htm",  "/q.asp?\x01\xE9",
      "/sub/aux.tar.gz", "/p?con",       "/c/CONIN$",
  };
  const std::string page = kStore + Sep("sub/index.htm");
  for (const char* path : paths) {
    std::string local;
    ASSERT_TRUE(MakeLocalName(kStore, std::string_view(path).substr(1), &local)) << path;
    const std::string rel = RelativeLink(kStore, page, local).Text();
    std::string again;
    ASSERT_TRUE(CombineUrl("http://h/sub/index.htm", rel, &again)) << path;
    UrlParts parts;
    ASSERT_TRUE(CrackUrl(again, &parts)) << again;
    std::string localAgain;
    ASSERT_TRUE(MakeLocalName(kStore, std::string_view(parts.path).substr(1), &localAgain));
    EXPECT_EQ(localAgain, local) << path << " came back as " << again;
    const std::string key = KeyPath(parts.path);
    std::string expected = path;
    if (NamesFolderPage(expected)) expected += "/";
    EXPECT_EQ(Unescaped(key), Unescaped(expected)) << path << " keyed as " << key;
  }
}

TEST(LocalName, StartPageFollowsTheTopFolder) {
  struct Case {
    const char* startPath;
    const char* topPath;
    const char* expected;
  };
  const Case cases[] = {
      {"/a/b/c.htm?x=1", "/a/", "b/c.htm_&q&_x=1"},
      {"/a/", "/a/", "default0.htm"},
      {"/a/b/", "/a/", "b/default0.htm"},
      {"/a/b", "/a/", "b/default0.htm"},
      {"/a/x.htm", "/a/index.htm", "x.htm"},
      {"/a/x.asp?p=/../../e", "/a/", "x.asp_&q&_p=/%2E%2E/%2E%2E/e"},
      {"/a/con", "/a/", "con_/default0.htm"},
      {"/a", "/a/b/", "default0.htm"},
  };
  for (const Case& c : cases) {
    std::string local;
    ASSERT_TRUE(StartPageLocalName(kStore, c.startPath, c.topPath, &local)) << c.startPath;
    EXPECT_EQ(local, kStore + Sep(c.expected)) << c.startPath;
  }
  std::string local;
  EXPECT_FALSE(StartPageLocalName(kStore, "/" + std::string(300, 'a'), "/", &local));
}

}  // namespace
}  // namespace ov
