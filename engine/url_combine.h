// Combining a link with the URL of the page it was found in: reference
// resolution as browsers read links, written once for every platform.
//
//   std::string url;
//   CombineUrl("http://h/dir/a.htm", "..\\sub\\b.htm?x=1", &url);
//   // url == "http://h/sub/b.htm?x=1"
//
// The rules, in order:
// - leading and trailing spaces and control bytes of the link are dropped,
//   tabs and line breaks inside it are removed;
// - with an http or https base (or an http or https link), a "\" before the
//   first "?" or "#" is read as "/", so links that an earlier run rewrote to
//   local paths resolve back to the URLs they came from;
// - a link whose scheme is the base's http or https scheme is resolved as a
//   relative one ("http:x.htm"); any number of slashes starts the host of a
//   web URL ("///h/x", "http:///h/x"), and another web scheme needs none;
// - the reference is resolved against the base and its dot segments are
//   removed (RFC 3986, section 5.2; a "%2e" is no dot here, unlike the URL
//   Standard, so the "%2E" segments of local names lead back to their URLs);
// - an http or https result is written as the WHATWG URL Standard writes
//   it: the host percent-decoded, in its ASCII form (IDNA) and lower-cased,
//   an IPv4 address in dotted decimal whatever its spelling, the scheme's
//   default port dropped, "/" for an empty path, and the path, query,
//   fragment and user part percent-encoded with the Standard's sets (no
//   %XX is ever decoded there).  A host or port no browser accepts makes
//   the combination fail.
#pragma once

#include <string>
#include <string_view>

namespace ov {

// False when `base` has no scheme (it must be an absolute URL), or the
// result is an http or https URL without a valid host or port.
[[nodiscard]] bool CombineUrl(std::string_view base, std::string_view reference, std::string* out);

// A base URL read once for the many links of one page: split, its path
// read as the links are, and its scheme and authority written as the
// results begin.  Used by one thread at a time.
class UrlBase {
 public:
  explicit UrlBase(std::string_view base);
  UrlBase(const UrlBase&) = delete;
  UrlBase& operator=(const UrlBase&) = delete;

  const std::string& text() const { return text_; }

 private:
  friend bool CombineUrl(UrlBase& base, std::string_view reference, std::string* out);

  std::string text_;
  bool hasScheme_ = false, webBase_ = false, hasAuthority_ = false, hasQuery_ = false;
  std::string_view scheme_, authority_, query_;  // in text_
  std::string path_;                             // "\" read as "/" for a web base
  std::string_view folder_;                      // in path_: what a relative path is merged with
  bool plainFolder_ = false;                     // folder_ starts at "/" and has no dot segment
  bool originValid_ = false;                     // the authority is one a browser accepts
  std::string origin_;   // "scheme:" and, with an authority, "//" and it as written out
  std::string scratch_;  // the merged path of a link
};

// The same against a base read once.  *out is overwritten (its room is
// reused); on false it holds nothing of use.
[[nodiscard]] bool CombineUrl(UrlBase& base, std::string_view reference, std::string* out);

}  // namespace ov
