// Percent-encoding: the one place where bytes of URL text are written as
// %XX (upper-case hex) and read back.  Each place the program writes such
// text has a byte set named after it; a byte outside the set is kept.
// Portable code, kept in the lowest library so that the request line the
// HTTP stacks send is encoded here too.
//
//   PercentEncode("/a b#c", PercentSet::RequestTarget)  // "/a%20b%23c"
//   PercentDecode("a%20b%zz")                           // "a b%zz"
#pragma once

#include <string>
#include <string_view>

namespace ov {

enum class PercentSet : unsigned char {
  // A path sent on the request line: control bytes, space, 0x7F and up,
  // and "#", which would end the target.
  RequestTarget,
  // A segment of a local file name: as RequestTarget, and what a Windows
  // name cannot hold ("\"*:<>?\\|") with "`{}".  The caller writes the
  // first "?" of a name as its query mark before encoding the rest.
  LocalName,
  // A relative link written into a saved page: every byte but letters,
  // digits and "-._~/\\!$&*+;=@", so a browser that decodes the link before
  // it opens the file finds the stored name.
  PageLink,
  // The URL Standard's sets for a special (http, https) URL: its path,
  // query, fragment and userinfo percent-encode sets.
  UrlPath,
  UrlQuery,
  UrlFragment,
  UrlUserinfo,
};

// Appends `text` with its bytes in `set` written as %XX.  A "%" outside the
// set is kept, so text that is encoded already is not encoded again.
// Inline (below): it runs over every name, link and request.
inline void AppendPercentEncoded(std::string* out, std::string_view text, PercentSet set);
std::string PercentEncode(std::string_view text, PercentSet set);

// Whether `encoded` is PercentEncode(text, set), told without making it.
bool IsPercentEncodingOf(std::string_view encoded, std::string_view text, PercentSet set);

// Appends `text` with every "%" followed by two hex digits (of either case)
// read as that byte; any other "%" stays as it is.  Decodes once:
// "%2541" is "%41".
void AppendPercentDecoded(std::string* out, std::string_view text);
std::string PercentDecode(std::string_view text);

// The value of a hex digit of either case, or -1.
int HexDigitValue(char c);

// Appends the two hex digits of `byte`: upper-case as percent-encoding
// writes them, lower-case for the escapes that want them so (CSS).
enum class HexCase : unsigned char { Upper, Lower };
void AppendHexByte(std::string* out, unsigned char byte, HexCase letters = HexCase::Upper);

namespace percent_internal {
// in[set][byte]: whether `byte` is in `set`.
struct Tables {
  bool in[static_cast<int>(PercentSet::UrlUserinfo) + 1][256];
};
extern const Tables kTables;
extern const char kUpperHex[];
}  // namespace percent_internal

inline void AppendPercentEncoded(std::string* out, std::string_view text, PercentSet set) {
  const bool* in = percent_internal::kTables.in[static_cast<int>(set)];
  size_t plain = 0;  // the bytes before i that are kept, appended in one piece
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!in[c]) continue;
    out->append(text.substr(plain, i - plain));
    const char escape[3] = {'%', percent_internal::kUpperHex[c >> 4], percent_internal::kUpperHex[c & 15]};
    out->append(escape, 3);
    plain = i + 1;
  }
  out->append(text.substr(plain));
}

}  // namespace ov
