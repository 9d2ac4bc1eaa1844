#include "engine/url_host.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "common/byte_set.h"
#include "common/text_helpers.h"
#include "platform/idna.h"
#include "platform/percent.h"

namespace ov {

namespace {

constexpr ByteSet kForbiddenInDomain(
    "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a"
    "\x1b\x1c\x1d\x1e\x1f\x7f #/:<>?@[\\]^|%");

bool ForbiddenInDomain(unsigned char c) { return c == 0 || kForbiddenInDomain(static_cast<char>(c)); }

// One part of an IPv4 address: decimal, 0x hex or 0 octal.
bool Ipv4Number(std::string_view part, uint64_t* value) {
  if (part.empty()) return false;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  uint64_t v = 0;
  for (char c : part) {
    const int d = HexDigitValue(c);
    if (d < 0 || d >= radix) return false;
    v = v * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
    if (v > 0xFFFFFFFFull) v = 0x100000000ull;  // too large, whatever follows
  }
  *value = v;
  return true;
}

// Whether the host ends in a number (and so must be an IPv4 address).
bool EndsInNumber(std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  const size_t dot = host.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (last.empty()) return false;
  bool digits = true;
  for (char c : last)
    if (c < '0' || c > '9') digits = false;
  if (digits) return true;
  uint64_t v;
  return (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X')) && Ipv4Number(last, &v);
}

// Appends the dotted form of an IPv4 host, without a room of its own:
// hosts such as 127.0.0.1 are written out for every page and many links.
bool AppendIpv4(std::string_view host, std::string* out) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  uint64_t numbers[4];
  size_t count = 0;
  size_t start = 0;
  while (true) {
    const size_t dot = host.find('.', start);
    uint64_t v;
    if (!Ipv4Number(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start), &v))
      return false;
    if (count == 4) return false;  // more than four parts
    numbers[count++] = v;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (size_t i = 0; i + 1 < count; ++i)
    if (numbers[i] > 255) return false;
  const uint64_t limit = 1ull << (8 * (5 - count));
  if (numbers[count - 1] >= limit) return false;
  uint64_t address = numbers[count - 1];
  for (size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  for (int shift = 24; shift >= 0; shift -= 8) {
    const unsigned byte = static_cast<unsigned>((address >> shift) & 255);
    if (byte >= 100) *out += static_cast<char>('0' + byte / 100);
    if (byte >= 10) *out += static_cast<char>('0' + byte / 10 % 10);
    *out += static_cast<char>('0' + byte % 10);
    if (shift > 0) *out += '.';
  }
  return true;
}

// The rest of AppendHost for a host with "%" or bytes beyond ASCII:
// decoded, then in its ASCII form.
bool AppendDecodedHost(std::string_view text, std::string* out) {
  const std::string decoded = PercentDecode(text);
  bool ascii = true;
  for (char c : decoded)
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  const size_t start = out->size();
  if (ascii) {
    out->append(decoded);
    for (size_t i = start; i < out->size(); ++i) (*out)[i] = FoldAscii((*out)[i]);
  } else {
    std::string domain;
    if (!HostToAscii(decoded, &domain)) return false;
    out->append(domain);
  }
  for (char c : std::string_view(*out).substr(start))
    if (ForbiddenInDomain(static_cast<unsigned char>(c))) return false;
  return true;
}

// Appends the host as browsers write it.
bool AppendHost(std::string_view text, std::string* out) {
  if (text.empty()) return false;
  if (text.front() == '[') {
    // An IPv6 address is kept as written, lower-cased.
    if (text.back() != ']') return false;
    for (char c : text) {
      if (!(HexDigitValue(c) >= 0 || c == ':' || c == '.' || c == '[' || c == ']')) return false;
      *out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return true;
  }
  const size_t start = out->size();
  // A host of plain ASCII without "%", as nearly every link has, is
  // lower-cased and checked in one pass.
  bool plain = true;
  for (char c : text)
    if (c == '%' || static_cast<unsigned char>(c) >= 0x80) plain = false;
  if (plain) {
    out->append(text);
    for (size_t i = start; i < out->size(); ++i) {
      const char c = FoldAscii((*out)[i]);
      if (ForbiddenInDomain(static_cast<unsigned char>(c))) return false;
      (*out)[i] = c;
    }
  } else if (!AppendDecodedHost(text, out)) {
    return false;
  }
  const std::string_view domain = std::string_view(*out).substr(start);
  if (domain.empty()) return false;
  if (EndsInNumber(domain)) {
    const std::string name(domain);
    out->resize(start);
    return AppendIpv4(name, out);
  }
  return true;
}

}  // namespace

bool AppendWebAuthority(std::string_view authority, int defaultPort, std::string* out) {
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    const size_t colon = userinfo.find(':');
    const std::string user = PercentEncode(userinfo.substr(0, colon), PercentSet::UrlUserinfo);
    const std::string password = colon == std::string_view::npos
                                     ? std::string()
                                     : PercentEncode(userinfo.substr(colon + 1), PercentSet::UrlUserinfo);
    if (!user.empty() || !password.empty()) {
      *out += user;
      if (!password.empty()) {
        *out += ':';
        *out += password;
      }
      *out += '@';
    }
    authority.remove_prefix(at + 1);
  }
  // The port follows the last ":" outside an IPv6 address.
  const size_t bracket = authority.rfind(']');
  size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && bracket != std::string_view::npos && colon < bracket)
    colon = std::string_view::npos;
  if (!AppendHost(authority.substr(0, colon), out)) return false;
  if (colon != std::string_view::npos) {
    const std::string_view portText = authority.substr(colon + 1);
    uint32_t port = 0;
    for (char c : portText) {
      if (c < '0' || c > '9') return false;
      port = port * 10 + static_cast<uint32_t>(c - '0');
      if (port > 65535) return false;
    }
    if (!portText.empty() && static_cast<int>(port) != defaultPort) {
      *out += ':';
      *out += std::to_string(port);
    }
  }
  return true;
}

bool NormalizeWebAuthority(std::string_view authority, int defaultPort, std::string* out) {
  std::string result;
  if (!AppendWebAuthority(authority, defaultPort, &result)) return false;
  *out = std::move(result);
  return true;
}

bool NormalizeWebUrlAuthority(std::string_view url, int defaultPort, std::string* out) {
  const size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return false;
  const size_t from = scheme + 3;
  const size_t end = std::min(url.find_first_of("/?#\\", from), url.size());
  std::string normal(url.substr(0, from));
  if (!AppendWebAuthority(url.substr(from, end - from), defaultPort, &normal)) return false;
  normal.append(url.substr(end));
  *out = std::move(normal);
  return true;
}

}  // namespace ov
