// Cracking a URL into its parts: scheme, login, host, port and the path with
// its query.  One implementation for every platform.
//
//   UrlParts p;
//   CrackUrl("http://Example.com:8080/a/b.htm?x=1#top", &p);
//   // p.scheme "http", p.host "Example.com", p.port 8080,
//   // p.path "/a/b.htm?x=1", p.fragment "top"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ov {

enum class UrlScheme : uint8_t { Other = 0, Http = 1, Https = 2 };

struct UrlParts {
  std::string scheme;    // lower case, without "://"; empty for a relative text
  UrlScheme kind = UrlScheme::Other;
  std::string user;      // from "user:password@", when given
  std::string password;
  std::string host;      // as written, without brackets for IPv6
  uint16_t port = 0;     // the explicit port, or the scheme's default (80, 443), or 0
  bool explicitPort = false;
  std::string path;      // from the first "/" after the host, query included; "/" when absent
  std::string fragment;  // after "#", without it
};

// How CrackUrl treats a URL without "//" after its scheme.
enum class CrackMode : uint8_t {
  Hierarchical,  // refused
  AllowOpaque,   // "mailto:a@b": the scheme, no host, the rest as the path
};

// False when the text has no scheme followed by "//" (unless opaque URLs are
// allowed) or the port is not a number from 1 to 65535.  A URL without host
// ("http://") cracks with an empty host.  `url` must not view into *out.
[[nodiscard]] bool CrackUrl(std::string_view url, UrlParts* out, CrackMode mode = CrackMode::Hierarchical);

// The parts as views into the cracked text, for the loops that crack a URL
// per link only to look at it.  The scheme is as written (not lower-cased);
// the path as UrlParts has it, which only for a host followed by nothing or
// by "?" is not a view of the text but of `pathStore` (so a UrlView is
// read where it was cracked, not copied).
struct UrlView {
  std::string_view scheme;
  UrlScheme kind = UrlScheme::Other;
  std::string_view user, password, host;
  uint16_t port = 0;
  bool explicitPort = false;
  std::string_view path, fragment;
  std::string pathStore;
};

// CrackUrl without copies; `out` views into `url`, which must outlive it.
[[nodiscard]] bool CrackUrlView(std::string_view url, UrlView* out, CrackMode mode = CrackMode::Hierarchical);

// The URL from its host part on: the text after "://", or the whole text
// when it has none.  Ranges are compared on this part, so http and https
// URLs of one site share a range.
std::string_view FromHostOn(std::string_view url);

uint16_t DefaultPort(UrlScheme scheme);
UrlScheme SchemeKind(std::string_view scheme);

// "scheme://host", with ":port" when the port was written and is not the
// scheme's default: the start of a URL written back from its parts.
std::string UrlOrigin(const UrlParts& url);

}  // namespace ov
