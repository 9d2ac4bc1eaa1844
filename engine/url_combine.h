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
//   relative one ("http:x.htm");
// - the reference is resolved against the base and its dot segments are
//   removed (RFC 3986, section 5.2);
// - an http or https result without a path gets "/", and the bytes of its
//   path that cannot stand in a request (spaces, control bytes, '"', "<",
//   ">", "`", "{", "}" and bytes above 0x7E) are written as %XX; nothing
//   after "?" or "#" is escaped or unescaped, and no %XX is ever decoded.
#pragma once

#include <string>
#include <string_view>

namespace ov {

// False when `base` has no scheme (it must be an absolute URL).
[[nodiscard]] bool CombineUrl(std::string_view base, std::string_view reference, std::string* out);

}  // namespace ov
