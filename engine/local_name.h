// Local file names of the mirror: where a URL is stored under the task's
// store folder, and the key path by which a link to that file (its
// relative link: relative_link.h) leads back to its URL.
//
//   std::string local;
//   MakeLocalName("/m/", "sub/page.asp?id=3", &local);
//   // local == "/m/sub/page.asp_&q&_id=3"  ("c:\m\sub\..." on Windows)
//   KeyPath("/dir/sub/page.asp_&q&_id=3")  // "/dir/sub/page.asp?id=3"
//
// Which URL text a link's name is made from: inside the top URL, the path
// below the top URL's folder ("/dir/sub/p.htm" under "http://h/dir/" is
// "sub/p.htm"); anywhere else, on the start host as on any other, the host
// folder (the host name, with "_" and the port when it is not the scheme's
// default) and the whole path ("http://h:8080/pics/x.gif" is
// "h_8080/pics/x.gif").  So a file outside the range never takes the name
// of one inside it: /pics/x.gif is not stored where /dir/pics/x.gif is.
//
// The URL text is cut at "/" into segments, which become folders joined
// with the platform separator ("\" on Windows, "/" elsewhere).  Every
// segment is made into a name that every file system accepts and that can
// never leave the store folder:
// - the first "?" of the text becomes "_&q&_";
// - bytes a Windows file name cannot hold or a request path cannot carry
//   are written as %XX with upper-case hex: control bytes, space, '"', "#",
//   "*", ":", "<", ">", every later "?", "\", "`", "{", "|", "}" and bytes
//   above 0x7E ("%" itself is kept, so the name read back as a URL is the
//   same URL);
// - a segment of dots only ("." or ".."), and the dots at the end of any
//   segment, are written as %2E, so nothing is walked;
// - a Windows device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$,
//   CONOUT$) before the segment's first dot or its trailing spaces gets "_"
//   behind it: "con.htm" is stored as "con_.htm";
// - empty segments at the start are dropped, so no name starts at a root.
// A name that ends at a folder is the file default0.htm in it.  Names are at
// most 255 characters; longer ones are refused.
//
// Files and folders never need one name.  A URL may name a file and a
// folder at once: nginx answers /docs with a redirect to /docs/, and /api
// may have /api/v1.html below it.  So a URL whose last segment has no "."
// and no query ("docs", "api", "sub/NUL") is stored as the page of the
// folder of that name, the file its folder URL gets: /docs and /docs/ are
// both docs/default0.htm, /api is api/default0.htm beside api/v1.html.  A
// folder's page leads back to the folder URL (KeyPath of
// "/docs/default0.htm" is "/docs/"); the download loop asks for the name
// without its "/" when a server does not know the folder URL, so /api is
// found again by the next run.  A name with a "." can still name a folder
// too (/v1.2 beside /v1.2/x.htm); the URL that comes second is then
// dropped with its reason, as a name that cannot be made.
//
// Browser-ready names (a task setting): the name then also ends in an
// extension that a browser opens as what the file holds (browser_name.h):
// a page ends in ".htm" (or keeps ".htm"/".html"), also when its URL has a
// query or ends in ".php", ".asp", ".cgi" or no extension; a stylesheet in
// ".css", a script in ".js", a picture in its own extension.  A name with
// the query mark always gets the extension behind it and keeps the rest:
// "theme.css?v=2" is "theme.css_&q&_v=2.css", "list.htm?page=2" is
// "list.htm_&q&_page=2.htm", "index.php" is "index.php.htm", "a.htm" stays.
// The kind is predicted from the URL and the link's role when the link is
// rewritten; when the answer's Content-Type proves it wrong, the stored
// file is renamed and the links to it mended before the run ends
// (link_fixes.h).
// A link that an earlier run wrote to a browser-ready name leads back to
// its URL: KeyPath, told that the link names such a name, takes off what
// the name got and no URL of a page would have: the extension behind a
// query ("list.htm_&q&_page=2.htm" is "/list.htm?page=2") and the ".htm",
// ".css" or ".js" behind a server program's extension ("x.php.htm" is
// "/x.php").  A link fetched from a site is its URL as it stands, so a page
// really named "/x.php.htm" is asked for by that name.  What a rename added
// cannot be told from a name the site gave ("list.txt.htm" may be either):
// the download loop asks for such a name first and, when the server does
// not know it, for the URL without the rename's extension (list.txt.htm,
// then /list.txt; avatar/default0.htm.png, then /avatar/ and /avatar).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/link_spot.h"

namespace ov {

constexpr size_t kMaxLocalName = 255;

// The file that stands for a folder URL.
inline constexpr char kFolderPageName[] = "default0.htm";

// Whether URL text ends in a name that is stored as its folder's page: a
// last segment that is not empty and has neither "." nor "?" (nor "%2E" or
// "_&q&_", which stand for them in a rewritten link).
bool NamesFolderPage(std::string_view urlText);

// The file beside a local name into which a page is fetched before it takes
// that name: the name with "{p}" behind it.  No URL is ever given a name
// with "{" (it is written as %7B), so such a file is never linked, never
// scanned and never taken for a stored page; a later fetch of the page
// overwrites what a crash left of it, and finding the page unchanged
// removes it.
std::string PartialName(std::string_view localPath);

// The store folder with the platform separator at its end.
std::string WithTrailingSeparator(std::string_view folder);

// The encoded, separator-joined form of URL text (see above).
std::string EncodeLocalText(std::string_view urlText);

// storeFolder (given a trailing separator) followed by EncodeLocalText
// (urlText), with default0.htm for a folder, made browser-ready for a link
// of that role when `browserRole` is given.  False when the store folder is
// empty or the name would be longer than 255 characters.
[[nodiscard]] bool MakeLocalName(std::string_view storeFolder, std::string_view urlText, std::string* out,
                                 std::optional<LinkRole> browserRole = std::nullopt);
// The same made in *room, whose capacity is reused from name to name; on
// false *room holds nothing of use.
[[nodiscard]] bool MakeLocalNameIn(std::string_view storeFolder, std::string_view urlText, std::string* room,
                                   std::optional<LinkRole> browserRole = std::nullopt);

// The path by which a URL is queued and searched: the first "_&q&_"
// becomes "?", the "_" behind a device name goes again and a folder's page
// default0.htm becomes its folder, so a link that an earlier run rewrote to
// a local name leads back to the URL it came from.  With `browserNames`
// (the path is a link to a browser-ready name), the extension that name got
// goes too (see above).
std::string KeyPath(std::string_view urlPath, bool browserNames = false);
// The same appended to *out.
void AppendKeyPath(std::string* out, std::string_view urlPath, bool browserNames = false);

// The local file of a task's start page: storeFolder followed by the start
// path after the top URL's folder (the top path cut after its last "/"),
// named as above, so a start folder's page is default0.htm, the file every
// link to that folder names.  With `browserNames` the name is browser-ready
// as a page link's is (a page by its name; its answer may rename it).
// False when the store folder is empty or the name is longer than 255.
[[nodiscard]] bool StartPageLocalName(std::string_view storeFolder, std::string_view startPath,
                                      std::string_view topPath, std::string* out, bool browserNames = false);

}  // namespace ov
