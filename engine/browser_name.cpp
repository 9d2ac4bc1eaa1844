#include "engine/browser_name.h"

#include "common/byte_set.h"
#include "common/text_helpers.h"
#include "platform/percent.h"

namespace ov {

namespace {

constexpr std::string_view kQueryMark = "_&q&_";

// Views into the name given to SplitName. For "d/list.php_&q&_page=2" folder is "d/", segment is
// "list.php_&q&_page=2", base is "list.php" and query is true.
struct Split {
  std::string_view folder;  // up to and with the last separator
  std::string_view base;    // the last segment before the query mark
  bool query = false;       // the segment holds the mark
  std::string_view segment; // the whole last segment
};

Split SplitName(std::string_view name) {
  Split s;
  static constexpr ByteSet kSeparators("/\\");
  const size_t sep = FindLastOf(name, kSeparators);
  s.folder = sep == std::string_view::npos ? std::string_view{} : name.substr(0, sep + 1);
  s.segment = name.substr(s.folder.size());
  // The first mark counts, so a second one in the query text stays part of the text behind base.
  const size_t mark = s.segment.find(kQueryMark);
  s.query = mark != std::string_view::npos;
  s.base = s.query ? s.segment.substr(0, mark) : s.segment;
  return s;
}

// The extension of a name, without the dot; empty when it has none.
std::string_view NameExtension(std::string_view name) {
  // Callers pass a segment or base, never a whole path, so a dot in a folder name is not taken for
  // an extension. "a.tar.gz" gives "gz", and "a." gives an empty extension just as "a" does.
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

bool OneOf(std::string_view ext, std::initializer_list<std::string_view> list) {
  for (std::string_view e : list)
    if (EqualsNoCase(ext, e)) return true;
  return false;
}

bool IsServerProgram(std::string_view ext) {
  return OneOf(ext, {"php", "php3", "php4", "php5", "phtml", "asp", "aspx", "cgi", "pl", "jsp", "cfm", "dll", "exe"});
}
bool IsPageExt(std::string_view ext) {
  return OneOf(ext, {"htm", "html"});
}
bool IsPictureExt(std::string_view ext) {
  return OneOf(ext, {"png", "gif", "jpg", "jpeg", "jpe", "svg", "webp", "ico", "avif", "bmp", "tif", "tiff"});
}
bool IsFontExt(std::string_view ext) {
  return OneOf(ext, {"woff", "woff2", "ttf", "otf", "eot"});
}

// Pictures, fonts and unknown kinds have no single extension, so they get back the one passed in
// as own.
std::string_view ExtensionOfKind(NameKind kind, std::string_view own) {
  switch (kind) {
    case NameKind::Page:
      return "htm";
    case NameKind::Stylesheet:
      return "css";
    case NameKind::Script:
      return "js";
    default:
      return own;
  }
}

bool ExtensionFits(std::string_view ext, NameKind kind) {
  switch (kind) {
    case NameKind::Page:
      return IsPageExt(ext);
    case NameKind::Stylesheet:
      return EqualsNoCase(ext, "css");
    case NameKind::Script:
      return OneOf(ext, {"js", "mjs"});
    case NameKind::Picture:
      return IsPictureExt(ext);
    case NameKind::Font:
      return IsFontExt(ext);
    // With no known kind there is nothing to contradict, so any extension fits, even none.
    case NameKind::Unknown:
      return true;
  }
  return true;
}

}  // namespace

namespace {

NameKind PredictKindOf(const Split& split, LinkRole role) {
  // The role outranks the extension: "style.php" linked as a stylesheet is a stylesheet, not a
  // page.
  if (role == LinkRole::Stylesheet) return NameKind::Stylesheet;
  if (role == LinkRole::Script) return NameKind::Script;
  // Taken from base, so the query text has no say: "list.php_&q&_f=a.css" is judged by "php".
  const std::string_view ext = NameExtension(split.base);
  if (EqualsNoCase(ext, "css")) return NameKind::Stylesheet;
  if (OneOf(ext, {"js", "mjs"})) return NameKind::Script;
  if (IsPageExt(ext)) return NameKind::Page;
  // Only a link to a page says an extension-less name or a program's is a
  // page; a picture or a font from a program is told by its answer.
  if ((role == LinkRole::Navigation || role == LinkRole::Base) && (ext.empty() || IsServerProgram(ext)))
    return NameKind::Page;
  return NameKind::Unknown;
}

}  // namespace

NameKind PredictKind(std::string_view name, LinkRole role) {
  return PredictKindOf(SplitName(name), role);
}

NameKind KindOfContentType(std::string_view contentType, std::string* extension) {
  // Parameters are cut off: "text/html; charset=utf-8" becomes "text/html". Without a semicolon
  // find gives npos and substr keeps the whole text.
  std::string_view type = contentType.substr(0, contentType.find(';'));
  while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
  while (!type.empty() && type.front() == ' ') type.remove_prefix(1);
  // Left empty for pages, stylesheets and scripts, whose extension follows from the kind; only the
  // table below fills it. The pointer must not be null.
  extension->clear();
  if (OneOf(type, {"text/html", "application/xhtml+xml"})) return NameKind::Page;
  if (EqualsNoCase(type, "text/css")) return NameKind::Stylesheet;
  if (OneOf(type, {"text/javascript", "application/javascript", "application/x-javascript",
                   "application/ecmascript", "text/ecmascript"}))
    return NameKind::Script;
  static const struct {
    std::string_view type, ext;
    NameKind kind;
  } kTyped[] = {
      {"image/png", "png", NameKind::Picture},      {"image/gif", "gif", NameKind::Picture},
      {"image/jpeg", "jpg", NameKind::Picture},     {"image/svg+xml", "svg", NameKind::Picture},
      {"image/webp", "webp", NameKind::Picture},    {"image/x-icon", "ico", NameKind::Picture},
      {"image/vnd.microsoft.icon", "ico", NameKind::Picture}, {"image/avif", "avif", NameKind::Picture},
      {"image/bmp", "bmp", NameKind::Picture},      {"font/woff", "woff", NameKind::Font},
      {"font/woff2", "woff2", NameKind::Font},      {"application/font-woff", "woff", NameKind::Font},
      {"font/ttf", "ttf", NameKind::Font},          {"font/otf", "otf", NameKind::Font},
  };
  for (const auto& t : kTyped)
    if (EqualsNoCase(type, t.type)) {
      *extension = std::string(t.ext);
      return t.kind;
    }
  return NameKind::Unknown;
}

namespace {

// The extension that makes the name browser-ready, without the dot; empty
// when the name is ready as it is.
std::string_view BrowserExtensionOf(const Split& s, NameKind kind, std::string_view extension) {
  const std::string_view own = NameExtension(s.base);
  // An extension from the answer goes before the name's own: "pic.php" as a picture with "png"
  // gets "png". For a page, stylesheet or script neither matters, as the kind fixes it.
  const std::string_view target = ExtensionOfKind(kind, extension.empty() ? own : extension);
  // An unknown kind whose base has no extension ends here, so "photo_&q&_id=3" stays as it is,
  // mark or not.
  if (target.empty()) return {};
  // Without the mark a fitting name is left alone: "a.html" stays for a page, while "index.php"
  // does not fit and goes on to get "htm".
  if (!s.query && (kind == NameKind::Unknown || ExtensionFits(own, kind))) return {};
  return target;
}

std::string_view BrowserExtension(std::string_view localName, NameKind kind, std::string_view extension) {
  return BrowserExtensionOf(SplitName(localName), kind, extension);
}

}  // namespace

std::string BrowserReadyName(std::string_view localName, NameKind kind, std::string_view extension) {
  std::string out(localName);
  AppendBrowserExtension(&out, kind, extension);
  return out;
}

// Not to be applied twice to a name with the mark: "t.css_&q&_v=2" becomes "t.css_&q&_v=2.css",
// and a second call would add another ".css". A name without the mark fits its kind after the
// first call and then stays.
void AppendBrowserExtension(std::string* localName, NameKind kind, std::string_view extension) {
  // A copy: the extension may be the name's own, which the append may move.
  const std::string target(BrowserExtension(*localName, kind, extension));
  if (target.empty()) return;
  *localName += '.';
  *localName += target;
}

void AppendBrowserExtensionFor(std::string* localName, LinkRole role) {
  // The parts point into *localName and are of no use once the name has grown.
  const Split s = SplitName(*localName);
  // A copy: the extension may be the name's own, which the append may move.
  const std::string target(BrowserExtensionOf(s, PredictKindOf(s, role), {}));
  if (target.empty()) return;
  *localName += '.';
  *localName += target;
}

bool NameFitsKind(std::string_view localName, NameKind kind) {
  // Looks at the end of the whole segment, as a browser does: "t.css_&q&_v=2" does not fit a
  // stylesheet, but with ".css" behind it, it does.
  return ExtensionFits(NameExtension(SplitName(localName).segment), kind);
}

bool AnswerMayRename(std::string_view localName) {
  const std::string_view ext = NameExtension(SplitName(localName).segment);
  return !(EqualsNoCase(ext, "css") || OneOf(ext, {"js", "mjs"}) || IsPictureExt(ext) || IsFontExt(ext));
}

std::string WithoutAddedPageExtension(std::string_view localName, std::string_view urlPath) {
  const std::string_view segment = SplitName(localName).segment;
  const std::string_view ext = NameExtension(segment);
  if (!EqualsNoCase(ext, "htm") || ext.size() + 1 >= segment.size()) return {};
  const std::string_view path = urlPath.substr(0, urlPath.find('?'));
  const size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // A URL that names a page itself, or a name that is not the URL's own
  // (a folder's page: "docs/default0.htm" of "/docs" or "/docs/").
  if (last.empty() || IsPageExt(NameExtension(last))) return {};
  const std::string_view bare = localName.substr(0, localName.size() - ext.size() - 1);
  if (!HasPrefixNoCase(segment.substr(0, segment.size() - ext.size() - 1), last)) return {};
  return std::string(bare);
}

std::string_view WithoutBrowserExtensionView(std::string_view urlPath) {
  const Split s = SplitName(urlPath);
  if (!s.query) {
    // "x.php.htm", "x.php.css", "x.php.js": only a program's name gets the
    // extension of its kind behind its own.
    const std::string_view ext = NameExtension(s.segment);
    // The test on ext comes first and proves that there is a dot, so the subtraction cannot wrap.
    // "x.php.htm" leaves "x.php", a program's name, and loses ".htm"; "a.b.htm" leaves "a.b" and
    // is returned whole.
    if (OneOf(ext, {"htm", "css", "js"}) &&
        IsServerProgram(NameExtension(s.segment.substr(0, s.segment.size() - ext.size() - 1))))
      return urlPath.substr(0, urlPath.size() - ext.size() - 1);
    return urlPath;
  }
  // Only a dot behind the mark can belong to an appended extension. In "list.htm_&q&_page=2.htm"
  // this is "page=2.htm", and the final ".htm" is cut.
  const std::string_view afterMark = s.segment.substr(s.base.size() + kQueryMark.size());
  const size_t dot = afterMark.rfind('.');
  if (dot == std::string_view::npos) return urlPath;
  const std::string_view ext = afterMark.substr(dot + 1);
  // Names of unknown kind had their own extension repeated, so "a.zip_&q&_v=1.zip" loses its last
  // ".zip" because it equals the one in base.
  const std::string_view own = NameExtension(s.base);
  if (!(OneOf(ext, {"htm", "css", "js"}) || (!own.empty() && EqualsNoCase(ext, own)) || IsPictureExt(ext) ||
        IsFontExt(ext)))
    return urlPath;
  return urlPath.substr(0, urlPath.size() - ext.size() - 1);
}

std::string WithoutBrowserExtension(std::string_view urlPath) {
  return std::string(WithoutBrowserExtensionView(urlPath));
}

std::string WithoutRenamedExtension(std::string_view urlPath) {
  const std::string_view segment = SplitName(urlPath).segment;
  const std::string_view ext = NameExtension(segment);
  // Something must remain in front of the dot: for ".htm" 3 + 1 reaches the segment's size of 4,
  // and the answer is empty.
  if (ext.empty() || ext.size() + 1 >= segment.size()) return {};
  // "html" is not in the list because ExtensionOfKind gives pages "htm"; a name ending in ".html"
  // was not made by appending.
  if (!(OneOf(ext, {"htm", "css", "js"}) || IsPictureExt(ext) || IsFontExt(ext))) return {};
  return std::string(urlPath.substr(0, urlPath.size() - ext.size() - 1));
}

void AppendBrowserLink(std::string* out, std::string_view relativePath) {
  AppendPercentEncoded(out, relativePath, PercentSet::PageLink);
}

std::string BrowserLink(std::string_view relativePath) {
  std::string out;
  // Each escape adds two bytes, so the spare room covers four of them before the string has to
  // grow.
  out.reserve(relativePath.size() + 8);
  AppendBrowserLink(&out, relativePath);
  return out;
}

bool IsBrowserLinkOf(std::string_view link, std::string_view relativePath) {
  return IsPercentEncodingOf(link, relativePath, PercentSet::PageLink);
}

std::string BrowserLinkDecoded(std::string_view link) {
  std::string out;
  AppendBrowserLinkDecoded(&out, link);
  return out;
}

void AppendBrowserLinkDecoded(std::string* to, std::string_view link) {
  AppendPercentDecoded(to, link);
}

}  // namespace ov
