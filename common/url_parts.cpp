/*
 * Takes URLs apart and writes their start back. CrackUrlView does all the parsing, on views;
 * CrackUrl copies its result into strings and folds the scheme. The order of the cuts matters:
 * first the fragment, then the end of the authority, then the login, and the port last. The result
 * is written only after every check has passed, so a refused URL leaves it unchanged.
 */
#include "common/url_parts.h"

#include "common/byte_set.h"
#include "common/text_helpers.h"

namespace ov {

uint16_t DefaultPort(UrlScheme scheme) {
  switch (scheme) {
    case UrlScheme::Http: return 80;
    case UrlScheme::Https: return 443;
    default: return 0;
  }
}

UrlScheme SchemeKind(std::string_view scheme) {
  if (EqualsNoCase(scheme, "http")) return UrlScheme::Http;
  if (EqualsNoCase(scheme, "https")) return UrlScheme::Https;
  return UrlScheme::Other;
}

std::string_view FromHostOn(std::string_view url) {
  const size_t mark = url.find("://");
  return mark == std::string_view::npos ? url : url.substr(mark + 3);
}

bool CrackUrlView(std::string_view url, UrlView* out, CrackMode mode) {
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  // A scheme starts with a letter; digits, "+", "-" and "." count only after it. This refuses
  // "/a:b", whose colon belongs to a path.
  for (size_t i = 0; i < colon; ++i) {
    const char c = url[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return false;
  }
  const std::string_view scheme = url.substr(0, colon);
  std::string_view user, password, host, path, fragment;
  // colon + 1 is at most the size of the text, where substr gives an empty view, so "http:" is
  // simply not hierarchical.
  bool hierarchical = url.substr(colon + 1, 2) == "//";
  uint16_t port = 0;
  bool explicitPort = false;
  if (!hierarchical) {
    if (mode != CrackMode::AllowOpaque) return false;
    // An opaque URL such as mailto: has no host; what follows the scheme is
    // its path.
    std::string_view rest = url.substr(colon + 1);
    const size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
      fragment = rest.substr(hash + 1);
      rest = rest.substr(0, hash);
    }
    path = rest;
  } else {
    std::string_view rest = url.substr(colon + 3);
    const size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
      fragment = rest.substr(hash + 1);
      rest = rest.substr(0, hash);
    }
    static constexpr ByteSet kAuthorityEnd("/?\\");
    const size_t authorityEnd = FindFirstOf(rest, kAuthorityEnd);
    std::string_view authority = rest.substr(0, authorityEnd);
    path = authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);

    // The last "@" ends the login and the first ":" splits it, so a password may contain both:
    // "u:p@q@h" gives the password "p@q" and the host "h".
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
      std::string_view login = authority.substr(0, at);
      const size_t sep = login.find(':');
      user = login.substr(0, sep);
      if (sep != std::string_view::npos) password = login.substr(sep + 1);
      authority = authority.substr(at + 1);
    }

    host = authority;
    std::string_view portText;
    // The colons of an IPv6 host stand inside the brackets, so a port is looked for only behind
    // "]": "[::1]:8080" gives host "::1" and port 8080.
    if (!host.empty() && host[0] == '[') {
      const size_t close = host.find(']');
      if (close == std::string_view::npos) return false;
      if (host.size() > close + 1) {
        if (host[close + 1] != ':') return false;
        portText = host.substr(close + 2);
      }
      host = host.substr(1, close - 1);
    } else {
      const size_t c = host.rfind(':');
      if (c != std::string_view::npos) {
        portText = host.substr(c + 1);
        host = host.substr(0, c);
      }
    }
    port = DefaultPort(SchemeKind(scheme));
    if (!portText.empty()) {
      uint32_t value = 0;
      for (char c : portText) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
        // Tested after each digit, so value never exceeds 655359 and cannot wrap, however many
        // digits follow.
        if (value > 65535) return false;
      }
      if (value == 0) return false;
      port = static_cast<uint16_t>(value);
      explicitPort = true;
    }
  }
  out->scheme = scheme;
  out->kind = SchemeKind(scheme);
  out->user = user;
  out->password = password;
  out->host = host;
  out->port = port;
  out->explicitPort = explicitPort;
  if (!hierarchical) {
    out->path = path;
  } else if (path.empty()) {
    out->path = "/";
  } else if (path[0] == '?') {
    out->pathStore = "/";
    out->pathStore.append(path);
    out->path = out->pathStore;
  } else {
    out->path = path;
  }
  out->fragment = fragment;
  return true;
}

bool CrackUrl(std::string_view url, UrlParts* out, CrackMode mode) {
  UrlView view;
  if (!CrackUrlView(url, &view, mode)) return false;
  // The parts are copied while view is alive, because its path may point into its own pathStore.
  out->scheme.assign(view.scheme);
  for (char& c : out->scheme) c = FoldAscii(c);
  out->kind = view.kind;
  out->user.assign(view.user);
  out->password.assign(view.password);
  out->host.assign(view.host);
  out->port = view.port;
  out->explicitPort = view.explicitPort;
  out->path.assign(view.path);
  out->fragment.assign(view.fragment);
  return true;
}

std::string UrlOrigin(const UrlParts& url) {
  std::string origin = url.scheme + "://" + url.host;
  // explicitPort is also true for a written ":80", hence the comparison; for other schemes the
  // default is 0, so a written port is kept.
  if (url.explicitPort && url.port != DefaultPort(url.kind)) {
    origin += ':';  // appended: g++ 12 at -O3 warns wrongly about "x" + std::string
    origin += std::to_string(url.port);
  }
  return origin;
}

}  // namespace ov
