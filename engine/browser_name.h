// Names a browser opens as what they hold.  Opened from a file, a browser
// goes by the name's extension alone: a page named "list.php" or
// "list.htm_&q&_page=2" shows as source text, a stylesheet named
// "theme.css_&q&_v=2" is not applied.  With browser-ready names the local
// name of a URL ends in an extension that says what the file holds:
//
//   BrowserReadyName("theme.css_&q&_v=2", NameKind::Stylesheet)  // "theme.css_&q&_v=2.css"
//   BrowserReadyName("list.htm_&q&_page=2", NameKind::Page)      // "list.htm_&q&_page=2.htm"
//   BrowserReadyName("index.php", NameKind::Page)                // "index.php.htm"
//   BrowserReadyName("a.htm", NameKind::Page)                    // "a.htm"
//
// The rule, on the name's last segment:
// - a name with the query mark always gets the extension of its kind
//   behind it, so the mark and the text after it stay as they were;
// - a name without one keeps its extension when that already says its
//   kind, and gets the kind's extension behind it otherwise;
// - the kind's extension: ".htm" for a page (".htm" and ".html" both say
//   page), ".css" for a stylesheet, ".js" for a script, and a picture's or
//   font's own extension; a name of no known kind keeps its own extension
//   (behind the query mark, too).
// The kind is predicted from the URL when the link is rewritten (see
// PredictKind); the answer's Content-Type may prove it wrong later
// (KindOfContentType, NameFitsKind), and then the stored file and the links
// to it are mended (link_fixes.h).  Only an answer that says page
// (text/html, application/xhtml+xml) keeps a ".htm" the prediction added:
// a "c.exe" sent as application/octet-stream is stored as "c.exe".
#pragma once

#include <string>
#include <string_view>

#include "engine/link_spot.h"

namespace ov {

enum class NameKind : unsigned char { Unknown, Page, Stylesheet, Script, Picture, Font };

// What a URL's name and the link's role say the resource is: a stylesheet
// or script link is one; a page link whose name has no extension, or the
// extension of a server program (".php", ".asp", ".cgi", ...), or ".htm"
// is a page; ".css" and ".js" say stylesheet and script; anything else is
// Unknown.  `name` is the last segment of the local name (with the mark).
NameKind PredictKind(std::string_view name, LinkRole role);

// The kind and (for pictures and fonts) the extension, without the dot,
// that a Content-Type names; Unknown for anything else or nothing.
NameKind KindOfContentType(std::string_view contentType, std::string* extension);

// The local name (a path; only its last segment changes) made browser-ready
// for `kind`, whose extension (pictures and fonts) is `extension`.
std::string BrowserReadyName(std::string_view localName, NameKind kind, std::string_view extension = {});
// The same made in place.
void AppendBrowserExtension(std::string* localName, NameKind kind, std::string_view extension = {});
// In place for the kind PredictKind gives the name's last segment and the
// role of the link to it, the name read once for both.
void AppendBrowserExtensionFor(std::string* localName, LinkRole role);

// Whether the name already says `kind` by its extension (for a picture or
// font: any picture or font extension).
bool NameFitsKind(std::string_view localName, NameKind kind);

// Whether the answer's Content-Type may rename the stored file: not when
// its extension names a stylesheet, script, picture or font, which pages
// use by their role whatever a server calls them (servers often send a
// font or a picture as text/html or text/plain).
bool AnswerMayRename(std::string_view localName);

// The name without the ".htm" that the rule put behind a name it took for
// a page's, when the URL path `urlPath` (its query, if any, after "?")
// does not end in a page's extension itself: "c.exe.htm" of "/c.exe" is
// "c.exe", "list_&q&_p=2.htm" of "/list?p=2" is "list_&q&_p=2".  Empty
// when no such extension was added: a folder's page ("docs/default0.htm")
// keeps the name it has without browser-ready names, too.
std::string WithoutAddedPageExtension(std::string_view localName, std::string_view urlPath);

// The URL path that a browser-ready name came from, as far as it can be
// told: the extension that a name with the query mark got is taken off,
// and so is the ".htm", ".css" or ".js" behind a server program's
// extension ("x.php.htm" came from "x.php").
std::string WithoutBrowserExtension(std::string_view urlPath);
// The same as the part of `urlPath` it is.
std::string_view WithoutBrowserExtensionView(std::string_view urlPath);

// The URL path that the name of a file renamed by its answer came from:
// the extension of its kind that the rename put behind the name (".htm",
// ".css", ".js", a picture's or a font's own) taken off; "/list.txt.htm"
// came from "/list.txt".  Empty when the path ends in no such extension.
std::string WithoutRenamedExtension(std::string_view urlPath);

// The relative link to a stored file as it is written into a page: every
// byte but letters, digits, the separators and "-._~!$&*+;=@" as %XX, so a
// browser that decodes the link before it opens the file finds the stored
// name ("a%20b.htm" is linked as "a%2520b.htm").
std::string BrowserLink(std::string_view relativePath);
// The same appended to *out.
void AppendBrowserLink(std::string* out, std::string_view relativePath);
// Whether `link` is BrowserLink(relativePath), told without making it: a
// page an earlier run wrote holds its links in that form already.
bool IsBrowserLinkOf(std::string_view link, std::string_view relativePath);

// The relative path a browser link names: every %XX decoded once, the
// inverse of BrowserLink.
std::string BrowserLinkDecoded(std::string_view link);
// The same appended to *out.
void AppendBrowserLinkDecoded(std::string* out, std::string_view link);

}  // namespace ov
