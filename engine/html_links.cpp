#include "engine/html_links.h"

#include <string>
#include <vector>

#include "common/text_helpers.h"
#include "engine/css_links.h"
#include "engine/html_text.h"
#include "engine/refresh_links.h"
#include "engine/srcset_links.h"

namespace ov {

namespace {

constexpr size_t kMaxNameBytes = 31;

enum class ValueKind : unsigned char { Url, Srcset, Refresh };

struct LinkAttribute {
  std::string_view name;
  LinkRole role = LinkRole::Navigation;
  ValueKind kind = ValueKind::Url;
};

// Which attributes of which tags are links, in the order they are handed
// over.  The first row whose tags hold a tag's name is used.
struct LinkRow {
  std::string_view tags[7];
  LinkAttribute attributes[3];
};
constexpr LinkRole kNav = LinkRole::Navigation;
constexpr LinkRole kPicture = LinkRole::Picture;
constexpr LinkRole kMedia = LinkRole::Media;
const LinkRow kLinkTable[] = {
    {{"a", "area", "link"}, {{"href", kNav}}},  // a link's role comes from its rel
    {{"frame", "iframe"}, {{"src", kNav}}},
    {{"bgsound", "embed"}, {{"src", kMedia}}},
    {{"img"}, {{"src", kPicture}, {"srcset", kPicture, ValueKind::Srcset}}},
    {{"input"}, {{"src", kPicture}}},
    {{"script"}, {{"src", LinkRole::Script}}},
    {{"body", "table", "td", "th"}, {{"background", kPicture}}},
    {{"meta"}, {{"url", kNav}, {"content", kNav, ValueKind::Refresh}}},
    {{"object"}, {{"code", kNav}, {"codebase", kNav}, {"data", kNav}}},
    {{"applet"}, {{"code", kNav}, {"codebase", kNav}, {"src", kNav}}},
    {{"source"}, {{"src", kMedia}, {"srcset", kPicture, ValueKind::Srcset}}},
    {{"video"}, {{"src", kMedia}, {"poster", kPicture}}},
    {{"audio", "track"}, {{"src", kMedia}}},
    {{"base"}, {{"href", LinkRole::Base}}},
    {{"image", "use"}, {{"href", kPicture}, {"xlink:href", kPicture}}},
};

// The table's tag names by their first letter, in table order, so that a
// tag is compared only with the names that can be its own: every tag of a
// page is looked up, and most are in no row.
struct RowIndex {
  struct Entry {
    std::string_view tag;
    const LinkRow* row;
  };
  std::vector<Entry> byLetter[26];
  RowIndex() {
    for (const LinkRow& row : kLinkTable)
      for (std::string_view t : row.tags)
        if (!t.empty()) byLetter[t[0] - 'a'].push_back({t, &row});
  }
};

const LinkRow* RowFor(std::string_view tagName) {
  static const RowIndex index;
  if (tagName.empty() || tagName.size() > kMaxNameBytes) return nullptr;
  const char first = FoldAscii(tagName[0]);
  if (first < 'a' || first > 'z') return nullptr;
  for (const RowIndex::Entry& e : index.byLetter[first - 'a'])
    if (EqualsNoCase(e.tag, tagName)) return e.row;
  return nullptr;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// A set of bytes to stop at, tested by table: tag reading is the inner loop.
struct StopSet {
  bool has[256] = {};
  constexpr explicit StopSet(std::string_view bytes) {
    for (char c : bytes) has[static_cast<unsigned char>(c)] = true;
  }
  bool operator()(char c) const { return has[static_cast<unsigned char>(c)]; }
};
constexpr StopSet kTagNameEnd(" \t\n\r\f>\"/");
constexpr StopSet kAttributeNameEnd(" \t\n\r\f/=>");
constexpr StopSet kBareValueEnd(" \t\n\r\f>");

struct Attribute {
  std::string_view name;
  size_t valueBegin = 0, valueEnd = 0;  // in the page
  AttributeQuote quote = AttributeQuote::None;
  bool hasValue = false;
};

// Whether a rel value names a stylesheet or an icon among its words.
LinkRole RoleOfRel(std::string_view rel) {
  LinkRole role = kNav;
  size_t i = 0;
  while (i < rel.size()) {
    while (i < rel.size() && IsBlank(rel[i])) ++i;
    size_t j = i;
    while (j < rel.size() && !IsBlank(rel[j])) ++j;
    const std::string_view word = rel.substr(i, j - i);
    if (EqualsNoCase(word, "stylesheet")) return LinkRole::Stylesheet;
    if (EqualsNoCase(word, "icon") || EqualsNoCase(word, "apple-touch-icon") || EqualsNoCase(word, "mask-icon"))
      role = kPicture;
    i = j;
  }
  return role;
}

class HtmlReader {
 public:
  HtmlReader(std::string_view page, LinkSink& sink, TextEdits* edits) : page_(page), sink_(sink), edits_(edits) {}

  void Run() {
    const std::string_view p = page_;
    const size_t n = p.size();
    size_t cursor = 0;
    while (cursor < n) {
      if (p[cursor] != '<') {
        const size_t next = p.find('<', cursor);
        if (next == std::string_view::npos) break;
        cursor = next;
      }
      if (cursor + 1 >= n) break;
      // Read byte by byte: a compare() call per tag costs a memcmp.
      const char after = p[cursor + 1];
      if (after == '!' && cursor + 3 < n && p[cursor + 2] == '-' && p[cursor + 3] == '-') {
        // The search for the closer starts at the "<", so "<!-->" is whole.
        const size_t close = p.find("-->", cursor);
        if (close == std::string_view::npos) break;
        cursor = close + 3;
        continue;
      }
      const bool endTag = after == '/' && cursor + 2 < n && IsAsciiLetter(p[cursor + 2]);
      if (after == '!' || after == '?' || (after == '/' && !endTag)) {
        // A declaration, an instruction or a stray "</": to the first ">".
        const size_t close = p.find('>', cursor);
        if (close == std::string_view::npos) break;
        cursor = close + 1;
        continue;
      }
      if (!endTag && !IsAsciiLetter(after)) {
        ++cursor;  // a "<" that opens no tag is text
        continue;
      }
      const size_t next = Tag(cursor, endTag);
      if (next == std::string_view::npos) break;  // no end: the rest is text
      cursor = next;
    }
  }

 private:
  static bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

  // The tag whose "<" is at `begin`; returns where reading goes on, or npos
  // when the tag never ends.
  size_t Tag(size_t begin, bool endTag) {
    const std::string_view p = page_;
    size_t i = begin + 2;  // the first byte is the name's, even a "/"
    while (i < p.size() && !kTagNameEnd(p[i])) ++i;
    const std::string_view name = p.substr(begin + 1, i - begin - 1);
    const size_t close = ReadAttributes(i);
    if (close == std::string_view::npos) return close;
    if (endTag) return close + 1;  // an end tag's attributes are no links

    if (const LinkRow* row = RowFor(name)) {
      for (const LinkAttribute& la : row->attributes) {
        if (la.name.empty()) break;
        const Attribute* a = Find(la.name);
        if (!a || !a->hasValue) continue;
        LinkRole role = la.role;
        if (la.name == "href" && EqualsNoCase(name, "link")) {
          const Attribute* rel = Find("rel");
          if (rel && rel->hasValue) role = RoleOfRel(DecodeAttribute(ValueOf(*rel), &relScratch_));
        }
        if (la.kind == ValueKind::Refresh) {
          const Attribute* equiv = Find("http-equiv");
          if (!equiv || !equiv->hasValue || !EqualsNoCase(DecodeAttribute(ValueOf(*equiv), &relScratch_), "refresh"))
            continue;
        }
        Value(name, *a, role, la.kind);
      }
    }
    if (const Attribute* style = Find("style"); style && style->hasValue) Style(name, *style);

    if (EqualsNoCase(name, "style")) return StyleBlock(close + 1);
    return close + 1;
  }

  // Reads the attributes from `i` to the tag's end, the first ">" outside a
  // quoted value, and returns where that ">" is (npos when the page ends
  // first, also inside a quoted value).
  size_t ReadAttributes(size_t i) {
    const std::string_view p = page_;
    const size_t n = p.size();
    attributes_.clear();
    while (true) {
      while (i < n && (IsBlank(p[i]) || p[i] == '/')) ++i;
      if (i >= n) return std::string_view::npos;
      if (p[i] == '>') return i;
      const size_t nameBegin = i++;  // a first "=" is part of the name
      while (i < n && !kAttributeNameEnd(p[i])) ++i;
      Attribute a;
      a.name = p.substr(nameBegin, i - nameBegin);
      size_t j = i;
      while (j < n && IsBlank(p[j])) ++j;
      if (j < n && p[j] == '=') {
        ++j;
        while (j < n && IsBlank(p[j])) ++j;
        a.hasValue = true;
        if (j < n && (p[j] == '"' || p[j] == '\'')) {
          // A quoted value runs to its quote, whatever ">" it holds.
          a.quote = p[j] == '"' ? AttributeQuote::Double : AttributeQuote::Single;
          a.valueBegin = j + 1;
          const size_t q = p.find(p[j], j + 1);
          if (q == std::string_view::npos) return q;
          a.valueEnd = q;
          i = q + 1;
        } else {
          a.valueBegin = j;
          while (j < n && !kBareValueEnd(p[j])) ++j;
          a.valueEnd = j;
          i = j;
        }
      }
      attributes_.push_back(a);
    }
  }

  const Attribute* Find(std::string_view name) const {
    for (const Attribute& a : attributes_)
      if (a.name.size() <= kMaxNameBytes && EqualsNoCase(a.name, name)) return &a;
    return nullptr;
  }

  std::string_view ValueOf(const Attribute& a) const { return page_.substr(a.valueBegin, a.valueEnd - a.valueBegin); }

  void Value(std::string_view tag, const Attribute& a, LinkRole role, ValueKind kind) {
    const std::string_view raw = ValueOf(a);
    const std::string_view decoded = DecodeAttribute(raw, &valueScratch_);
    if (kind == ValueKind::Url) {
      LinkSpot spot;
      spot.tag = tag;
      spot.attribute = a.name;
      spot.value = decoded;
      spot.role = role;
      spot.cut = decoded.size() > kMaxLinkBytes || decoded.find('\0') != std::string_view::npos;
      std::string replacement;
      if (sink_.OnLink(spot, &replacement))
        edits_->Replace(a.valueBegin, a.valueEnd, EscapeAttribute(std::move(replacement), a.quote));
      return;
    }
    TextEdits inner;
    if (kind == ValueKind::Srcset) {
      FindSrcsetLinks(decoded, tag, sink_, &inner);
    } else {
      FindRefreshLink(decoded, tag, sink_, &inner);
    }
    if (!inner.empty()) edits_->Replace(a.valueBegin, a.valueEnd, EscapeAttribute(inner.Apply(decoded), a.quote));
  }

  void Style(std::string_view tag, const Attribute& a) {
    const std::string_view decoded = DecodeAttribute(ValueOf(a), &valueScratch_);
    TextEdits inner;
    FindCssLinks(decoded, 0, sink_, &inner, tag);
    if (!inner.empty()) edits_->Replace(a.valueBegin, a.valueEnd, EscapeAttribute(inner.Apply(decoded), a.quote));
  }

  // The CSS text of a <style> element from `begin` to its "</style".
  size_t StyleBlock(size_t begin) {
    size_t end = page_.size();
    for (size_t at = page_.find("</", begin); at != std::string_view::npos; at = page_.find("</", at + 2)) {
      if (HasPrefixNoCase(page_.substr(at + 2), "style")) {
        end = at;
        break;
      }
    }
    FindCssLinks(page_.substr(begin, end - begin), begin, sink_, edits_);
    return end;
  }

  std::string_view page_;
  LinkSink& sink_;
  TextEdits* edits_;
  std::vector<Attribute> attributes_;
  std::string valueScratch_;
  std::string relScratch_;
};

}  // namespace

void FindHtmlLinks(std::string_view page, LinkSink& sink, TextEdits* edits) {
  HtmlReader(page, sink, edits).Run();
}

}  // namespace ov
