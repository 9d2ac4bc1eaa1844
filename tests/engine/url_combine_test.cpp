#include "engine/url_combine.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

struct Case {
  const char* reference;
  const char* expected;
};

void ExpectCombined(const char* base, const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    std::string out;
    ASSERT_TRUE(CombineUrl(base, c->reference, &out)) << c->reference;
    EXPECT_EQ(out, c->expected) << "reference \"" << c->reference << "\"";
  }
}

// RFC 3986, section 5.4: every normal and abnormal example against its base.
TEST(CombineUrl, ReferenceResolutionExamples) {
  const Case cases[] = {
      // 5.4.1 normal examples
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g/"},  // browsers give an http URL without path the path "/"
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      // 5.4.2 abnormal examples
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"http:g", "http://a/b/c/g"},  // the non-strict reading, as browsers do
  };
  ExpectCombined("http://a/b/c/d;p?q", std::begin(cases), std::end(cases));
}

// How links are read in pages: links rewritten by an earlier run, blanks,
// and the browser mode (nothing after "?" or "#" is touched).
TEST(CombineUrl, LinksAsBrowsersReadThem) {
  const Case cases[] = {
      // A link that an earlier run rewrote leads back to its URL.
      {"..\\sub\\b.htm", "http://h/dir/sub/b.htm"},
      {"sub\\b.htm", "http://h/dir/sub/sub/b.htm"},
      {"\\\\other\\x.gif", "http://other/x.gif"},
      {"http:\\\\other\\x.gif", "http://other/x.gif"},
      // After "?" a backslash is query text.
      {"a.asp?p=..\\x", "http://h/dir/sub/a.asp?p=..\\x"},
      {"a.asp#..\\x", "http://h/dir/sub/a.asp#..\\x"},
      // Blanks around the link and line breaks inside it are dropped.
      {"  x.htm \r\n", "http://h/dir/sub/x.htm"},
      {"x\n.h\ttm", "http://h/dir/sub/x.htm"},
      // Unsafe bytes of the path are escaped; the query is left alone; no
      // escape is ever decoded, and encoded dots are not walked.
      {"my page.htm", "http://h/dir/sub/my%20page.htm"},
      {"a\"<b>\x01\xE9.htm", "http://h/dir/sub/a%22%3Cb%3E%01%E9.htm"},
      {"q.asp?a=b c&d=\"<>\"", "http://h/dir/sub/q.asp?a=b c&d=\"<>\""},
      {"%41%2e%2E/x.htm", "http://h/dir/sub/%41%2e%2E/x.htm"},
      {"%2E%2E/%2E%2E/x.htm", "http://h/dir/sub/%2E%2E/%2E%2E/x.htm"},
      // Schemes: other schemes stand alone, web schemes get a path.
      {"HTTPS://H", "https://H/"},
      {"mailto:a@b.com", "mailto:a@b.com"},
      {"javascript:go('..\\x')", "javascript:go('..\\x')"},
      {"ftp://f/a/../b", "ftp://f/b"},
      {"?x=1", "http://h/dir/sub/a.htm?x=1"},
  };
  ExpectCombined("http://h/dir/sub/a.htm", std::begin(cases), std::end(cases));
}

TEST(CombineUrl, OnlyWebBasesReadBackslashesAsSlashes) {
  std::string out;
  ASSERT_TRUE(CombineUrl("ftp://f/a/b", "c\\d", &out));
  EXPECT_EQ(out, "ftp://f/a/c\\d");
  // A base that was rewritten the same way is read the same way.
  ASSERT_TRUE(CombineUrl("http://h/a\\b\\c.htm", "d.htm", &out));
  EXPECT_EQ(out, "http://h/a/b/d.htm");
}

TEST(CombineUrl, NeedsAnAbsoluteBase) {
  std::string out = "kept";
  EXPECT_FALSE(CombineUrl("/dir/a.htm", "b.htm", &out));
  EXPECT_FALSE(CombineUrl("", "b.htm", &out));
  EXPECT_EQ(out, "kept");
}

}  // namespace
}  // namespace ov
