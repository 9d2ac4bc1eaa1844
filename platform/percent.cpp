#include "platform/percent.h"

namespace ov {

namespace {

constexpr bool Among(unsigned char c, std::string_view bytes) {
  for (char b : bytes)
    if (static_cast<unsigned char>(b) == c) return true;
  return false;
}

constexpr bool InSet(unsigned char c, PercentSet set) {
  switch (set) {
    case PercentSet::RequestTarget:
      return c <= 0x20 || c >= 0x7F || c == '#';
    case PercentSet::LocalName:
      return c <= 0x20 || c >= 0x7F || Among(c, "\"#*:<>?\\`{|}");
    case PercentSet::PageLink:
      return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               Among(c, "-._~/\\!$&*+;=@"));
    case PercentSet::UrlFragment:
      return c < 0x20 || c > 0x7E || Among(c, " \"<>`");
    case PercentSet::UrlQuery:  // the query of a special URL
      return c < 0x20 || c > 0x7E || Among(c, " \"#<>'");
    case PercentSet::UrlPath:
      return c < 0x20 || c > 0x7E || Among(c, " \"#<>?`{}");
    case PercentSet::UrlUserinfo:
      return InSet(c, PercentSet::UrlPath) || Among(c, "/:;=@[\\]^|");
  }
  return false;
}

constexpr percent_internal::Tables MakeTables() {
  percent_internal::Tables t{};
  constexpr int kSets = sizeof t.in / sizeof t.in[0];
  for (int set = 0; set < kSets; ++set)
    for (int c = 0; c < 256; ++c)
      t.in[set][c] = InSet(static_cast<unsigned char>(c), static_cast<PercentSet>(set));
  return t;
}

constexpr char kLowerHex[] = "0123456789abcdef";

}  // namespace

namespace percent_internal {

// The sets as tables, made at compile time.
constexpr Tables kTables = MakeTables();
constexpr char kUpperHex[] = "0123456789ABCDEF";

}  // namespace percent_internal

using percent_internal::kUpperHex;

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendHexByte(std::string* out, unsigned char byte, HexCase letters) {
  const char* digits = letters == HexCase::Upper ? kUpperHex : kLowerHex;
  *out += digits[byte >> 4];
  *out += digits[byte & 15];
}

std::string PercentEncode(std::string_view text, PercentSet set) {
  std::string out;
  out.reserve(text.size() + 8);
  AppendPercentEncoded(&out, text, set);
  return out;
}

bool IsPercentEncodingOf(std::string_view encoded, std::string_view text, PercentSet set) {
  if (encoded.size() < text.size()) return false;
  const bool* in = percent_internal::kTables.in[static_cast<int>(set)];
  size_t j = 0;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (!in[u]) {
      if (j >= encoded.size() || encoded[j] != c) return false;
      ++j;
    } else {
      if (encoded.size() - j < 3 || encoded[j] != '%' || encoded[j + 1] != kUpperHex[u >> 4] ||
          encoded[j + 2] != kUpperHex[u & 15])
        return false;
      j += 3;
    }
  }
  return j == encoded.size();
}

void AppendPercentDecoded(std::string* out, std::string_view text) {
  out->reserve(out->size() + text.size());
  size_t plain = 0;  // the bytes before i that stay as they are, appended in one piece
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
        HexDigitValue(text[i + 2]) >= 0) {
      out->append(text.substr(plain, i - plain));
      *out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      i += 2;
      plain = i + 1;
    }
  }
  out->append(text.substr(plain));
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  AppendPercentDecoded(&out, text);
  return out;
}

}  // namespace ov
