// One link found in a text, as the syntax finders hand it to the link
// handler: where it stands, what it says once decoded, and what the page
// uses it for.  The finders (html_links, css_links, srcset_links,
// refresh_links) know the syntaxes; the link handler decides what becomes
// of the link and gives back the new text, which the finder writes in the
// link's own place, escaped for its quoting.
//
//   class Printer : public LinkSink {
//     bool OnLink(const LinkSpot& s, std::string*) override { puts(s.value); return false; }
//   };
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ov {

// What the page does with what a link names.
enum class LinkRole : unsigned char {
  Navigation,   // a page or frame the reader goes to (a, area, frame, meta refresh, ...)
  Stylesheet,   // <link rel=stylesheet>, CSS @import
  Script,       // <script src>
  Picture,      // img, srcset, background, poster, input, SVG image/use, icons
  CssResource,  // a CSS url(): a font or a picture the stylesheet uses
  Media,        // audio, video, track, embed, bgsound: played, not needed to render
  Base,         // <base href>: the base of the page's other links
};

// Whether the page needs what the link names to look as it does.
constexpr bool IsRequisite(LinkRole role) {
  return role == LinkRole::Stylesheet || role == LinkRole::Script || role == LinkRole::Picture ||
         role == LinkRole::CssResource;
}

struct LinkSpot {
  std::string_view tag;        // the tag's name as written ("a", "IMG"); "style" inside CSS
  std::string_view attribute;  // the attribute's name as written; "url" or "@import" in CSS
  std::string_view value;      // the link, with character references or CSS escapes decoded
  LinkRole role = LinkRole::Navigation;
  bool cut = false;  // the link is longer than 255 bytes or holds a NUL: no usable link
};

class LinkSink {
 public:
  // Called for every link, in page order (within a tag, in the order of the
  // link table).  Returns true with the new link text, unescaped, in
  // *replacement to have the link rewritten; false leaves it as it is.
  virtual bool OnLink(const LinkSpot& spot, std::string* replacement) = 0;

 protected:
  ~LinkSink() = default;
};

// Which syntax a stored text is read in.
enum class PageSyntax : unsigned char { Html, Css };

// Most bytes a link may have to be handed over whole.
constexpr size_t kMaxLinkBytes = 255;

}  // namespace ov
