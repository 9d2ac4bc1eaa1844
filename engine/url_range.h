// The range of a task: the part of the web that its top URL bounds.
//
// The range is the top URL's folder: the top URL with everything after
// the last "/" of its path cut (TopFolderSize), the folder that the start
// page's local name is made under, too.  A top URL that names a page
// ("http://h/dir/index.htm", as the window makes of a top URL left empty)
// bounds its folder, as the tool's default top URL (the start URL's
// folder) does.  A URL is in the range when it is on the top URL's host
// (ignoring case) and its text from the host part on begins with the top
// folder's, ignoring case and the scheme, so the http and https pages of
// one site are one range.  The port is part of that text: the start host
// on another port is outside.
//
//   const UrlRange range("http://h/dir/index.htm");
//   range.Contains("https://H/dir/sub/x.htm");  // true
//   range.Contains("http://h/other/x.htm");     // false
//
// A few places still ask a looser question of their own, each named below
// after what it compares; they answer as they always did and are kept
// apart so that a change of the rule is made here for all of them.
#pragma once

#include <string>
#include <string_view>

namespace ov {

// The length of the folder part of a top URL's path (or of its text from
// the host part on): up to and with the last "/" before any query or
// fragment; all of it when it holds no "/".
size_t TopFolderSize(std::string_view topPath);

class UrlRange {
 public:
  UrlRange() = default;
  explicit UrlRange(std::string_view topUrl);

  // Whether the absolute URL `url` is in the range (see above).
  bool Contains(std::string_view url) const;
  // The same for a URL cracked already: its host and its text from the host
  // part on (FromHostOn).
  bool Contains(std::string_view host, std::string_view fromHost) const;
  // Whether `host` is the top URL's host, ignoring case.
  bool OnHost(std::string_view host) const;

  // The looser questions, each asked of the top folder too.
  // The text of `url` from the host part on begins with the top URL's; the
  // host is not compared on its own (whether a start URL lies in its task's
  // range).
  bool BeginsWithTop(std::string_view url) const;
  // The URL path `path` begins with the top URL's path; neither host nor
  // port is compared (the download loop's picture rule).
  bool ContainsPath(std::string_view path) const;
  // The filtered list's key `hostAndPath` (host and path joined, without
  // port) begins with the top URL's host and path; false when the top URL
  // does not crack (whether a filtered entry may be forced back).
  bool ContainsKey(std::string_view hostAndPath) const;

  // The top folder from its host part on: the text a URL in range continues.
  std::string_view FromHost() const { return fromHost_; }
  // Whether the top URL cracked into host and path.
  bool cracked() const { return cracked_; }

 private:
  std::string fromHost_;     // the top folder after its "://"
  std::string host_;         // its host, when it cracks
  std::string path_;         // its folder's path, when it cracks
  std::string hostAndPath_;  // host_ followed by path_
  bool cracked_ = false;
};

}  // namespace ov
