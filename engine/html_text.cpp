#include "engine/html_text.h"

#include "common/text_helpers.h"

#include <cstdint>
#include <utility>

namespace ov {

namespace {

bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A numeric reference at raw[at] ("&#..."); its length, or 0.
size_t NumericReference(std::string_view raw, size_t at, std::string* out) {
  size_t i = at + 2;
  const bool hex = i < raw.size() && (raw[i] == 'x' || raw[i] == 'X');
  if (hex) ++i;
  const size_t digits = i;
  uint32_t cp = 0;
  for (; i < raw.size(); ++i) {
    const char c = raw[i];
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      break;
    }
    if (cp <= 0x10FFFF) cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
  }
  if (i == digits) return 0;
  if (i < raw.size() && raw[i] == ';') ++i;
  AppendUtf8(out, cp);
  return i - at;
}

struct Named {
  std::string_view name;
  std::string_view text;
};
constexpr Named kNamed[] = {
    {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"},
};

// A named reference at raw[at]; its length, or 0.
size_t NamedReference(std::string_view raw, size_t at, std::string* out) {
  const std::string_view rest = raw.substr(at + 1);
  for (const Named& n : kNamed) {
    if (rest.substr(0, n.name.size()) != n.name) continue;
    const size_t after = n.name.size();
    if (after < rest.size() && rest[after] == ';') {
      out->append(n.text);
      return after + 2;
    }
    // Without ";" only the old names count, and not before a letter, digit
    // or "=" (so "&amp=" and "&ltx" stay text).
    if (n.name == "apos") return 0;
    if (after < rest.size() && (IsAlnum(rest[after]) || rest[after] == '=')) return 0;
    out->append(n.text);
    return after + 1;
  }
  return 0;
}

}  // namespace

std::string_view DecodeAttribute(std::string_view raw, std::string* scratch) {
  if (raw.find('&') == std::string_view::npos) return raw;
  scratch->clear();
  scratch->reserve(raw.size());
  for (size_t i = 0; i < raw.size();) {
    if (raw[i] == '&') {
      const size_t n = i + 1 < raw.size() && raw[i + 1] == '#' ? NumericReference(raw, i, scratch)
                                                              : NamedReference(raw, i, scratch);
      if (n > 0) {
        i += n;
        continue;
      }
    }
    *scratch += raw[i++];
  }
  return *scratch;
}

std::string EscapeAttribute(std::string text, AttributeQuote quote) {
  if (quote == AttributeQuote::None) {
    bool bare = !text.empty();
    for (char c : text)
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '"' || c == '\'' || c == '=' ||
          c == '<' || c == '>' || c == '`')
        bare = false;
    if (!bare) return '"' + EscapeAttribute(std::move(text), AttributeQuote::Double) + '"';
  }
  // Most links hold nothing to escape.
  bool clean = true;
  for (char c : text)
    if (c == '&' || c == '>' || (c == '"' && quote == AttributeQuote::Double) ||
        (c == '\'' && quote == AttributeQuote::Single))
      clean = false;
  if (clean) return text;
  const std::string_view view = text;
  std::string out;
  out.reserve(text.size() + 8);
  size_t plain = 0;  // the bytes before i that stay as they are, appended in one piece
  for (size_t i = 0; i < view.size(); ++i) {
    const char c = view[i];
    std::string_view reference;
    if (c == '&') {
      reference = "&amp;";
    } else if (c == '>') {
      reference = "&gt;";  // the tag would end here
    } else if (c == '"' && quote == AttributeQuote::Double) {
      reference = "&quot;";
    } else if (c == '\'' && quote == AttributeQuote::Single) {
      reference = "&#39;";
    } else {
      continue;
    }
    out.append(view.substr(plain, i - plain));
    out.append(reference);
    plain = i + 1;
  }
  out.append(view.substr(plain));
  return out;
}

}  // namespace ov
