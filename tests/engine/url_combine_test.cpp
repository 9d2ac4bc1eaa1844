#include "engine/url_combine.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

struct Case {
  const char* reference;
  const char* expected;
};

// Each case against the base, and all of them in a row against one base
// read once, as the links of a page are.
void ExpectCombined(const char* base, const Case* begin, const Case* end) {
  UrlBase once(base);
  std::string reused;
  for (const Case* c = begin; c != end; ++c) {
    std::string out;
    ASSERT_TRUE(CombineUrl(base, c->reference, &out)) << c->reference;
    EXPECT_EQ(out, c->expected) << "reference \"" << c->reference << "\"";
    ASSERT_TRUE(CombineUrl(once, c->reference, &reused)) << c->reference;
    EXPECT_EQ(reused, c->expected) << "reference \"" << c->reference << "\" against a base read once";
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
      {"q.asp?a=b c&d=\"<>\"", "http://h/dir/sub/q.asp?a=b%20c&d=%22%3C%3E%22"},
      {"%41%2e%2E/x.htm", "http://h/dir/sub/%41%2e%2E/x.htm"},
      {"%2E%2E/%2E%2E/x.htm", "http://h/dir/sub/%2E%2E/%2E%2E/x.htm"},
      // Schemes: other schemes stand alone, web schemes get a path.
      {"HTTPS://H", "https://h/"},
      {"mailto:a@b.com", "mailto:a@b.com"},
      {"javascript:go('..\\x')", "javascript:go('..\\x')"},
      {"ftp://f/a/../b", "ftp://f/b"},
      {"?x=1", "http://h/dir/sub/a.htm?x=1"},
  };
  ExpectCombined("http://h/dir/sub/a.htm", std::begin(cases), std::end(cases));
}

// Climbing out of a base folder with empty segments, or with dot segments
// of its own, ends where removing the dot segments of the merged path does.
TEST(CombineUrl, ClimbsOutOfOddBaseFolders) {
  const Case emptySegments[] = {
      {"../g", "http://h/a//g"},       {"../../g", "http://h/a/g"},     {"../../../g", "http://h/g"},
      {"./../.././g", "http://h/a/g"}, {"..", "http://h/a//"},          {"../..", "http://h/a/"},
      {"...", "http://h/a//b/..."},    {"../.g/../h", "http://h/a//h"},
  };
  ExpectCombined("http://h/a//b/c", std::begin(emptySegments), std::end(emptySegments));
  const Case dotSegments[] = {
      {"g", "http://h/a/c/g"},
      {"../g", "http://h/a/g"},
      {"../../../g", "http://h/g"},
  };
  ExpectCombined("http://h/a/./b/../c/d", std::begin(dotSegments), std::end(dotSegments));
}

TEST(CombineUrl, OnlyWebBasesReadBackslashesAsSlashes) {
  std::string out;
  ASSERT_TRUE(CombineUrl("ftp://f/a/b", "c\\d", &out));
  EXPECT_EQ(out, "ftp://f/a/c\\d");
  // A base that was rewritten the same way is read the same way.
  ASSERT_TRUE(CombineUrl("http://h/a\\b\\c.htm", "d.htm", &out));
  EXPECT_EQ(out, "http://h/a/b/d.htm");
}

// The blanks around a link and the tabs in it are dropped before its
// scheme is read, on a page of any scheme.
TEST(CombineUrl, ReadsTheSchemeOfTheCleanedLink) {
  const Case cases[] = {
      {"http:h/x", "http://h/x"},
      {" http:h/x\n", "http://h/x"},
      {"ht\ttp:///h/x", "http://h/x"},
      {"\x01https:\\\\h\\x", "https://h/x"},
  };
  ExpectCombined("file:///C:/dir/", std::begin(cases), std::end(cases));
}

TEST(CombineUrl, NeedsAnAbsoluteBase) {
  std::string out = "kept";
  EXPECT_FALSE(CombineUrl("/dir/a.htm", "b.htm", &out));
  EXPECT_FALSE(CombineUrl("", "b.htm", &out));
  EXPECT_EQ(out, "kept");
}

// Web URLs as the WHATWG URL Standard writes them, case by case from its
// text: host parsing (percent-decoding, domain to ASCII, IPv4 numbers),
// default ports, the percent-encode sets, and the slashes of special URLs.
TEST(CombineUrl, WebUrlsAgreeWithTheUrlStandard) {
  struct Case {
    const char* base;
    const char* reference;
    const char* expected;  // nullptr: no URL
  };
  const Case cases[] = {
      // Hosts are lower-cased; a default port is dropped, another kept.
      {"http://h/", "http://HOST.Example/A", "http://host.example/A"},
      {"http://h/", "http://h:80/x", "http://h/x"},
      {"http://h/", "https://h:443/x", "https://h/x"},
      {"http://h/", "https://h:80/x", "https://h:80/x"},
      {"http://h/", "http://h:0080/x", "http://h/x"},
      {"http://h/", "http://h:/x", "http://h/x"},
      {"http://h/", "http://h:65536/x", nullptr},
      {"http://h/", "http://h:8a/x", nullptr},
      // Slashes: any number starts the host of a special URL.
      {"http://h/a/b", "///other/path", "http://other/path"},
      {"http://h/a/b", "http:///other/path", "http://other/path"},
      {"http://h/a/b", "https:other/path", "https://other/path"},
      {"http://h/a/b", "https:\\\\other\\path", "https://other/path"},
      {"http://h/a/b", "http:/x", "http://h/x"},
      // IPv4 in its spellings; a host ending in a number must be one.
      {"http://h/", "http://0x7f.1/", "http://127.0.0.1/"},
      {"http://h/", "http://127.0.0.1./", "http://127.0.0.1/"},
      {"http://h/", "http://2130706433/", "http://127.0.0.1/"},
      {"http://h/", "http://0/", "http://0.0.0.0/"},
      {"http://h/", "http://10.0.99.255:8080/x", "http://10.0.99.255:8080/x"},
      {"http://h/", "http://1.2.3.4.5.6/", nullptr},
      {"http://h/", "http://0177.0.0.01/", "http://127.0.0.1/"},
      {"http://h/", "http://1.2.3.256/", nullptr},
      {"http://h/", "http://1.2.3.4.5/", nullptr},
      {"http://h/", "http://ex.1a/", "http://ex.1a/"},
      {"http://h/", "http://[::1]:8080/x", "http://[::1]:8080/x"},
      // Percent-encoded hosts are decoded; forbidden code points fail.
      {"http://h/", "http://%48%6f%53t/", "http://host/"},
      {"http://h/", "http://a<b/", nullptr},
      {"http://h/", "http://a%20b/", nullptr},
      {"http://h/", "http:///", nullptr},
      // Domain to ASCII.
      {"http://h/",
       "http://B\xC3\xBC"
       "cher.example/",
       "http://xn--bcher-kva.example/"},
      {"http://h/", "http://\xE6\x97\xA5\xE6\x9C\xAC.jp/", "http://xn--wgv71a.jp/"},
      // Percent-encode sets: user part, path, special query, fragment.
      {"http://h/", "http://us er:p@ss@h/", "http://us%20er:p%40ss@h/"},
      {"http://h/", "http://:@h/", "http://h/"},
      {"http://h/", "/a b/c\"d{e}`f", "http://h/a%20b/c%22d%7Be%7D%60f"},
      {"http://h/", "/p?q= 'x'\"<>`{}", "http://h/p?q=%20%27x%27%22%3C%3E`{}"},
      {"http://h/", "/p#f= '\"<>`{}", "http://h/p#f=%20'%22%3C%3E%60{}"},
      {"http://h/", "/caf\xC3\xA9?\xC3\xA9#\xC3\xA9", "http://h/caf%C3%A9?%C3%A9#%C3%A9"},
      {"http://h/", "/already%20encoded?x=%41", "http://h/already%20encoded?x=%41"},
  };
  for (const Case& c : cases) {
    std::string out;
    const bool ok = CombineUrl(c.base, c.reference, &out);
    if (!c.expected) {
      EXPECT_FALSE(ok) << c.reference << " gave " << out;
    } else {
      EXPECT_TRUE(ok) << c.reference;
      EXPECT_EQ(out, c.expected) << c.reference;
    }
  }
}

}  // namespace
}  // namespace ov
