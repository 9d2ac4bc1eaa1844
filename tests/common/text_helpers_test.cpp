#include "common/text_helpers.h"

#include <gtest/gtest.h>

#include "common/byte_set.h"
#include "common/ptr_array.h"
#include "common/text_buffer.h"
#include "common/url_parts.h"

namespace ov {
namespace {

TEST(SplitWordList, CutsAtRunsOfSeparators) {
  struct Case {
    const char* list;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", {}},
      {" ,;. ", {}},
      {"gif", {"gif"}},
      {"gif,jpg", {"gif", "jpg"}},
      {"  gif ;; jpg..png ", {"gif", "jpg", "png"}},
      {"tar.gz", {"tar", "gz"}},
      {"a-b_c", {"a-b_c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitWordList(c.list), c.words) << c.list;
}

TEST(SplitWordList, ReadsAtMostTheListCapacity) {
  std::string list(kWordListCapacity - 2, 'a');
  list += ",bbb";
  const auto words = SplitWordList(list);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[1], "b");
}

TEST(TextHelpers, CaseFoldsAsciiLettersOnly) {
  EXPECT_EQ(FindNoCase("Hello World", "WORLD"), 6u);
  EXPECT_EQ(FindNoCase("Hello", "xyz"), std::string_view::npos);
  EXPECT_EQ(FindNoCase("ab", "abc"), std::string_view::npos);
  EXPECT_EQ(FindNoCase("\xC4" "b", "\xE4" "b"), std::string_view::npos);  // Latin-1 letters are not folded
  EXPECT_TRUE(HasPrefixNoCase("HTTP://x", "http://"));
  EXPECT_FALSE(HasPrefixNoCase("htt", "http"));
}

TEST(ExtensionListed, ComparesTheTextAfterTheLastDot) {
  struct Case {
    const char* name;
    const char* list;
    bool listed;
  };
  const Case cases[] = {
      {".GIF", "jpg,gif", true},
      {"c:/site/a.b/pic.gif", "gif", true},
      {"pic.gif", "jpg", false},
      {"README", "README", false},  // no dot: never listed
      {".gz", "tar.gz", true},      // the list's "tar.gz" is two words
      {".", "gif", false},
      {".gif", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtensionListed(c.name, c.list), c.listed) << c.name << " in " << c.list;
}

TEST(TextBuffer, AssignsExactlyAndCountsFailures) {
  TextBuffer b;
  EXPECT_STREQ(b.c_str(), "");
  ASSERT_TRUE(b.Assign("hello", TextBuffer::npos, 10));
  EXPECT_EQ(b.length(), 5u);
  EXPECT_EQ(b.capacity(), 16u);
  ASSERT_TRUE(b.Append(" world"));
  EXPECT_STREQ(b.c_str(), "hello world");
  ASSERT_TRUE(b.Append(std::string(100, 'x').c_str()));
  EXPECT_EQ(b.capacity() % TextBuffer::kBlockSize, 0u);
  EXPECT_EQ(b.length(), 111u);
  TextBuffer copy = b;
  EXPECT_STREQ(copy.c_str(), b.c_str());
  EXPECT_EQ(b.failures(), 0u);
}

TEST(PtrArray, KeepsExactSlotsAndAppendsOutOfRangeInserts) {
  int a = 1, b = 2, c = 3, d = 4;
  PtrArray<int> arr;
  EXPECT_TRUE(arr.Insert(-1, &a));
  EXPECT_TRUE(arr.Insert(5, &b));
  EXPECT_TRUE(arr.Insert(0, &c));
  EXPECT_TRUE(arr.Insert(1, &d));
  ASSERT_EQ(arr.Count(), 4);
  EXPECT_EQ(arr[0], &c);
  EXPECT_EQ(arr[1], &d);
  EXPECT_EQ(arr[2], &a);
  EXPECT_EQ(arr[3], &b);
  EXPECT_TRUE(arr.RemoveRange(1, 2));
  ASSERT_EQ(arr.Count(), 2);
  EXPECT_EQ(arr[1], &b);
  EXPECT_EQ(arr.At(2), nullptr);
  EXPECT_EQ(arr.IndexOf(&b), 1);
}

TEST(ByteSet, FindsTheFirstAndLastByteOfTheSet) {
  constexpr ByteSet kSet("/\\?");
  struct Case {
    const char* text;
    size_t from;
    size_t first;
    size_t last;
  };
  const size_t npos = std::string_view::npos;
  const Case cases[] = {
      {"", 0, npos, npos},
      {"abc", 0, npos, npos},
      {"/", 0, 0, 0},
      {"a/b\\c?d", 0, 1, 5},
      {"a/b\\c?d", 2, 3, 5},
      {"a/b", 3, npos, 1},
      {"?ab/", 1, 3, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindFirstOf(c.text, kSet, c.from), c.first) << c.text << " from " << c.from;
    EXPECT_EQ(FindLastOf(c.text, kSet), c.last) << c.text;
  }
  // Bytes beyond ASCII and NUL are bytes like any other.
  constexpr ByteSet kHigh("\xff");
  EXPECT_EQ(FindFirstOf(std::string_view("a\0\xff", 3), kHigh), 2u);
  EXPECT_EQ(FindFirstOf(std::string_view("a\0b", 3), kSet), npos);
}

TEST(CrackUrl, GivesSchemeHostPortAndPath) {
  struct Case {
    const char* url;
    bool ok;
    const char* host;
    uint16_t port;
    const char* path;
  };
  const Case cases[] = {
      {"http://Example.com/a/b.htm?x=1#top", true, "Example.com", 80, "/a/b.htm?x=1"},
      {"https://h:8443", true, "h", 8443, "/"},
      {"http://user:pw@h/p", true, "h", 80, "/p"},
      {"http://h?q", true, "h", 80, "/?q"},
      {"http://", true, "", 80, "/"},
      {"http://[::1]:81/x", true, "::1", 81, "/x"},
      {"http://h:0/", false, "", 0, ""},
      {"http://h:70000/", false, "", 0, ""},
      {"www.example.com", false, "", 0, ""},
      {"mailto:a@b", false, "", 0, ""},
  };
  for (const Case& c : cases) {
    UrlParts p;
    ASSERT_EQ(CrackUrl(c.url, &p), c.ok) << c.url;
    if (!c.ok) continue;
    EXPECT_EQ(p.host, c.host) << c.url;
    EXPECT_EQ(p.port, c.port) << c.url;
    EXPECT_EQ(p.path, c.path) << c.url;
  }
}

}  // namespace
}  // namespace ov
