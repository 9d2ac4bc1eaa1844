#include "engine/css_links.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/text_helpers.h"
#include "platform/percent.h"

namespace ov {

namespace {

enum class CssQuote : unsigned char { Double, Single, None };

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsIdent(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The link text of raw CSS: escapes decoded ("\\" + up to six hex digits
// and one blank, an escaped line break dropped, "\\x" read as "x").
std::string_view Unescape(std::string_view raw, std::string* scratch) {
  if (raw.find('\\') == std::string_view::npos) return raw;
  scratch->clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\' || i + 1 >= raw.size()) {
      *scratch += raw[i];
      continue;
    }
    ++i;
    if (HexDigitValue(raw[i]) >= 0) {
      uint32_t cp = 0;
      size_t n = 0;
      while (n < 6 && i < raw.size() && HexDigitValue(raw[i]) >= 0) {
        cp = cp * 16 + static_cast<uint32_t>(HexDigitValue(raw[i]));
        ++i;
        ++n;
      }
      if (!(i < raw.size() && IsBlank(raw[i]))) --i;
      AppendUtf8(scratch, cp);
    } else if (raw[i] != '\n') {
      *scratch += raw[i];
    }
  }
  return *scratch;
}

std::string Escape(std::string_view text, CssQuote quote) {
  std::string out;
  out.reserve(text.size() + 4);
  for (char c : text) {
    if (c == '\\' || (c == '"' && quote != CssQuote::Single) || (c == '\'' && quote != CssQuote::Double) ||
        (quote == CssQuote::None && (c == '(' || c == ')'))) {
      out += '\\';
      out += c;
    } else if (c == '\n' || c == '\r' || c == '\f' || c == '<' || (quote == CssQuote::None && IsBlank(c))) {
      // "<" too: a "</style" written into a <style> block would end it.
      out += '\\';
      AppendHexByte(&out, static_cast<unsigned char>(c), HexCase::Lower);
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

class CssReader {
 public:
  CssReader(std::string_view css, size_t base, LinkSink& sink, TextEdits* edits, std::string_view tag)
      : css_(css), base_(base), sink_(sink), edits_(edits), tag_(tag) {}

  void Run() {
    size_t i = 0;
    const size_t n = css_.size();
    while (i < n) {
      const char c = css_[i];
      if (c == '/' && i + 1 < n && css_[i + 1] == '*') {
        i = SkipComment(i);
      } else if (c == '"' || c == '\'') {
        i = StringEnd(i);
      } else if (c == '\\') {
        i += 2;
      } else if (c == '@' && HasPrefixNoCase(css_.substr(i), "@import") &&
                 !(i + 7 < n && IsIdent(css_[i + 7]))) {
        i = Import(i + 7);
      } else if ((c == 'u' || c == 'U') && HasPrefixNoCase(css_.substr(i), "url(") &&
                 !(i > 0 && (IsIdent(css_[i - 1]) || css_[i - 1] == '\\'))) {
        i = Url(i + 4, LinkRole::CssResource);
      } else {
        ++i;
      }
    }
  }

 private:
  size_t SkipComment(size_t i) const {
    const size_t close = css_.find("*/", i + 2);
    return close == std::string_view::npos ? css_.size() : close + 2;
  }

  // The position after a string that opens at `i` (its closing quote, a
  // line break or the end).
  size_t StringEnd(size_t i) const {
    const char q = css_[i];
    for (++i; i < css_.size(); ++i) {
      if (css_[i] == '\\') {
        ++i;
      } else if (css_[i] == q) {
        return i + 1;
      } else if (css_[i] == '\n') {
        return i;
      }
    }
    return css_.size();
  }

  size_t SkipBlanksAndComments(size_t i) const {
    while (i < css_.size()) {
      if (IsBlank(css_[i])) {
        ++i;
      } else if (css_[i] == '/' && i + 1 < css_.size() && css_[i + 1] == '*') {
        i = SkipComment(i);
      } else {
        break;
      }
    }
    return i;
  }

  size_t Import(size_t i) {
    i = SkipBlanksAndComments(i);
    if (i >= css_.size()) return i;
    if (css_[i] == '"' || css_[i] == '\'') {
      const size_t end = StringEnd(i);
      const bool closed = end > i + 1 && css_[end - 1] == css_[i];
      Hand(i + 1, closed ? end - 1 : end, css_[i] == '"' ? CssQuote::Double : CssQuote::Single,
           LinkRole::Stylesheet, "@import");
      return end;
    }
    if (HasPrefixNoCase(css_.substr(i), "url(")) return Url(i + 4, LinkRole::Stylesheet);
    return i;
  }

  // A url( whose "(" ends just before `i`.
  size_t Url(size_t i, LinkRole role) {
    const size_t n = css_.size();
    while (i < n && IsBlank(css_[i])) ++i;
    if (i < n && (css_[i] == '"' || css_[i] == '\'')) {
      const size_t end = StringEnd(i);
      const bool closed = end > i + 1 && css_[end - 1] == css_[i];
      Hand(i + 1, closed ? end - 1 : end, css_[i] == '"' ? CssQuote::Double : CssQuote::Single, role,
           role == LinkRole::Stylesheet ? "@import" : "url");
      return end;
    }
    // Bare: to ")" with escapes; a quote, "(" or a blank inside makes it no link.
    size_t j = i;
    while (j < n && css_[j] != ')') {
      if (css_[j] == '\\') ++j;
      ++j;
    }
    j = std::min(j, n);
    size_t end = j;
    while (end > i && IsBlank(css_[end - 1])) --end;
    for (size_t k = i; k < end; ++k) {
      const char c = css_[k];
      if (c == '\\' && k + 1 < end && HexDigitValue(css_[k + 1]) >= 0) {
        // A hex escape and the one blank that may end it.
        size_t n = 0;
        while (n < 6 && k + 1 < end && HexDigitValue(css_[k + 1]) >= 0) {
          ++k;
          ++n;
        }
        if (k + 1 < end && IsBlank(css_[k + 1])) ++k;
      } else if (c == '\\') {
        ++k;
      } else if (c == '"' || c == '\'' || c == '(' || IsBlank(c)) {
        return j;
      }
    }
    Hand(i, end, CssQuote::None, role, role == LinkRole::Stylesheet ? "@import" : "url");
    return j;
  }

  void Hand(size_t begin, size_t end, CssQuote quote, LinkRole role, std::string_view attribute) {
    const std::string_view raw = css_.substr(begin, end - begin);
    LinkSpot spot;
    spot.tag = tag_;
    spot.attribute = attribute;
    spot.role = role;
    spot.value = Unescape(raw, &scratch_);
    spot.cut = spot.value.size() > kMaxLinkBytes || spot.value.find('\0') != std::string_view::npos;
    std::string replacement;
    if (sink_.OnLink(spot, &replacement)) edits_->Replace(base_ + begin, base_ + end, Escape(replacement, quote));
  }

  std::string_view css_;
  size_t base_;
  LinkSink& sink_;
  TextEdits* edits_;
  std::string_view tag_;
  std::string scratch_;
};

}  // namespace

void FindCssLinks(std::string_view css, size_t base, LinkSink& sink, TextEdits* edits, std::string_view tag) {
  CssReader(css, base, sink, edits, tag).Run();
}

}  // namespace ov
