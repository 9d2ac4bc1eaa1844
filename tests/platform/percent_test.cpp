#include "platform/percent.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ov {
namespace {

using namespace std::string_view_literals;

struct Case {
  std::string_view input;
  std::string_view expected;
};

// Encodes every case with `set`, and checks that IsPercentEncodingOf
// recognises the result and that decoding it gives the input back (no
// case holds a "%" that would be read as an escape).
void ExpectEncodes(PercentSet set, const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    const std::string encoded = PercentEncode(c->input, set);
    EXPECT_EQ(encoded, c->expected) << c->input;
    std::string appended = "x";
    AppendPercentEncoded(&appended, c->input, set);
    EXPECT_EQ(appended, "x" + std::string(c->expected)) << c->input;
    EXPECT_TRUE(IsPercentEncodingOf(c->expected, c->input, set)) << c->input;
  }
}

template <size_t N>
void ExpectEncodes(PercentSet set, const Case (&cases)[N]) {
  ExpectEncodes(set, cases, cases + N);
}

// The bytes every set shares: controls and bytes beyond ASCII are escaped,
// letters and digits are kept, and a "%" is kept (encoded text is not
// encoded twice).
TEST(PercentEncode, EverySetEscapesControlsAndNonAsciiAndKeepsPercent) {
  for (PercentSet set :
       {PercentSet::RequestTarget, PercentSet::LocalName, PercentSet::PageLink, PercentSet::UrlPath,
        PercentSet::UrlQuery, PercentSet::UrlFragment, PercentSet::UrlUserinfo}) {
    const Case cases[] = {
        {""sv, ""sv},
        {"\x00"sv, "%00"sv},
        {"\x1F"sv, "%1F"sv},
        {"\x7F"sv, "%7F"sv},
        {"\x80"sv, "%80"sv},
        {"\xFF"sv, "%FF"sv},
        {"caf\xC3\xA9"sv, "caf%C3%A9"sv},
        {"azAZ09"sv, "azAZ09"sv},
    };
    ExpectEncodes(set, cases);
    EXPECT_EQ(PercentEncode("%41%zz%", set), set == PercentSet::PageLink ? "%2541%25zz%25" : "%41%zz%");
  }
}

TEST(PercentEncode, RequestTarget) {
  const Case cases[] = {
      {"/a b/x.htm?q=1 2"sv, "/a%20b/x.htm?q=1%202"sv},
      {"\x20\x21"sv, "%20!"sv},  // space is the last byte escaped below "!"
      {"\x7E\x7F"sv, "~%7F"sv},  // "~" is the last byte kept
      {"/x#frag"sv, "/x%23frag"sv},
      {"\"<>`{}|\\^[]'"sv, "\"<>`{}|\\^[]'"sv},
      {"?:@&=+$,;*"sv, "?:@&=+$,;*"sv},
  };
  ExpectEncodes(PercentSet::RequestTarget, cases);
}

TEST(PercentEncode, LocalName) {
  const Case cases[] = {
      {"a b"sv, "a%20b"sv},
      {"\x20\x21"sv, "%20!"sv},
      {"\x7E\x7F"sv, "~%7F"sv},
      {"\"#*:<>?\\`{|}"sv, "%22%23%2A%3A%3C%3E%3F%5C%60%7B%7C%7D"sv},
      {"!$&'()+,;=@[]^_-.~/"sv, "!$&'()+,;=@[]^_-.~/"sv},
  };
  ExpectEncodes(PercentSet::LocalName, cases);
}

TEST(PercentEncode, PageLink) {
  const Case cases[] = {
      {"sub/a b.htm"sv, "sub/a%20b.htm"sv},
      {"..\\sub\\x.htm"sv, "..\\sub\\x.htm"sv},
      {"-._~/\\!$&*+;=@"sv, "-._~/\\!$&*+;=@"sv},
      {"\x20\x21\x22"sv, "%20!%22"sv},
      {"#%'(),:<>?[]^`{|}"sv, "%23%25%27%28%29%2C%3A%3C%3E%3F%5B%5D%5E%60%7B%7C%7D"sv},
      {"/@AZ[`az{"sv, "/@AZ%5B%60az%7B"sv},  // the letters' neighbours
      {"x.htm_&q&_a=1"sv, "x.htm_&q&_a=1"sv},
      {"a%20b.htm"sv, "a%2520b.htm"sv},
  };
  ExpectEncodes(PercentSet::PageLink, cases);
}

TEST(PercentEncode, UrlPath) {
  const Case cases[] = {
      {"\x1F\x20\x21"sv, "%1F%20!"sv},
      {"\x7E\x7F"sv, "~%7F"sv},
      {"\"#<>?`{}"sv, "%22%23%3C%3E%3F%60%7B%7D"sv},
      {"!$&'()*+,;=:@[]\\^|/"sv, "!$&'()*+,;=:@[]\\^|/"sv},
  };
  ExpectEncodes(PercentSet::UrlPath, cases);
}

TEST(PercentEncode, UrlQuery) {
  const Case cases[] = {
      {"\x1F\x20\x21"sv, "%1F%20!"sv},
      {"\x7E\x7F"sv, "~%7F"sv},
      {"\"#<>'"sv, "%22%23%3C%3E%27"sv},
      {"?`{}|\\^[]:@/=&"sv, "?`{}|\\^[]:@/=&"sv},
  };
  ExpectEncodes(PercentSet::UrlQuery, cases);
}

TEST(PercentEncode, UrlFragment) {
  const Case cases[] = {
      {"\x1F\x20\x21"sv, "%1F%20!"sv},
      {"\x7E\x7F"sv, "~%7F"sv},
      {"\"<>`"sv, "%22%3C%3E%60"sv},
      {"#?'{}|\\^[]:@/="sv, "#?'{}|\\^[]:@/="sv},
  };
  ExpectEncodes(PercentSet::UrlFragment, cases);
}

TEST(PercentEncode, UrlUserinfo) {
  const Case cases[] = {
      {"\x1F\x20\x21"sv, "%1F%20!"sv},
      {"\x7E\x7F"sv, "~%7F"sv},
      {"\"#<>?`{}"sv, "%22%23%3C%3E%3F%60%7B%7D"sv},  // the path's set
      {"/:;=@[\\]^|"sv, "%2F%3A%3B%3D%40%5B%5C%5D%5E%7C"sv},
      {"ZZ[\\]^_`"sv, "ZZ%5B%5C%5D%5E_%60"sv},  // "[" to "^" and no further
      {"!$&'()*+,-._~"sv, "!$&'()*+,-._~"sv},
  };
  ExpectEncodes(PercentSet::UrlUserinfo, cases);
}

TEST(IsPercentEncodingOf, RefusesAnythingButTheExactEncoding) {
  struct Refused {
    std::string_view encoded, text;
  };
  const Refused cases[] = {
      {"a%20b", "a b "},  // shorter than the text
      {"a%20b ", "a b"},  // longer than the encoding
      {"a%20c", "a b"},   // another byte kept
      {"a%2", "a "},      // an escape cut short
      {"a b", "a b"},     // a byte of the set left as it is
      {"a%3a", "a:"},     // lower-case hex is not what is written
      {"a%41", "aA"},     // a kept byte escaped
      {"", "x"},
  };
  for (const Refused& c : cases)
    EXPECT_FALSE(IsPercentEncodingOf(c.encoded, c.text, PercentSet::PageLink)) << c.encoded;
  EXPECT_TRUE(IsPercentEncodingOf("a%3A", "a:", PercentSet::PageLink));
  EXPECT_TRUE(IsPercentEncodingOf("", "", PercentSet::PageLink));
}

TEST(PercentDecode, EscapesOfEitherCaseOnceAndMalformedOnesKept) {
  const Case cases[] = {
      {""sv, ""sv},
      {"plain"sv, "plain"sv},
      {"a%20b"sv, "a b"sv},
      {"%41%62%7e%7E"sv, "Ab~~"sv},
      {"%00%1f%FF%c3%A9"sv, "\x00\x1F\xFF\xC3\xA9"sv},
      {"%2541"sv, "%41"sv},  // decoded once
      {"%"sv, "%"sv},
      {"%4"sv, "%4"sv},  // cut short at the end
      {"a%"sv, "a%"sv},
      {"%%41"sv, "%A"sv},
      {"%G1%1G%g0%-1%+1%  "sv, "%G1%1G%g0%-1%+1%  "sv},
      {"%4%41"sv, "%4A"sv},
      {"100%"sv, "100%"sv},
      {"\x80%80"sv, "\x80\x80"sv},  // bytes beyond ASCII pass through
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PercentDecode(c.input), c.expected) << c.input;
    std::string appended = "x";
    AppendPercentDecoded(&appended, c.input);
    EXPECT_EQ(appended, "x" + std::string(c.expected)) << c.input;
  }
}

TEST(HexDigits, ValuesAndBothCases) {
  const struct {
    char c;
    int value;
  } cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15},  {'/', -1},
               {':', -1}, {'@', -1}, {'G', -1}, {'`', -1}, {'g', -1}, {'\0', -1}, {'\xFF', -1}};
  for (const auto& c : cases) EXPECT_EQ(HexDigitValue(c.c), c.value) << c.c;
  std::string out;
  AppendHexByte(&out, 0x0A);
  AppendHexByte(&out, 0xBF, HexCase::Lower);
  AppendHexByte(&out, 0xF0, HexCase::Upper);
  EXPECT_EQ(out, "0AbfF0");
}

}  // namespace
}  // namespace ov
