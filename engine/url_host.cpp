#include "engine/url_host.h"

#include <cstdint>
#include <vector>

#include "platform/idna.h"

namespace ov {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool InSet(unsigned char c, PercentSet set) {
  if (c < 0x20 || c > 0x7E) return true;  // C0 controls and beyond ASCII
  switch (set) {
    case PercentSet::Fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case PercentSet::Query:  // the query of a special URL
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '\'';
    case PercentSet::Path:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' || c == '{' ||
             c == '}';
    case PercentSet::Userinfo:
      return InSet(c, PercentSet::Path) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
             (c >= '[' && c <= '^') || c == '|';
  }
  return false;
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool ForbiddenInDomain(unsigned char c) {
  static constexpr std::string_view kForbidden = " #/:<>?@[\\]^|%";
  return c <= 0x20 || c == 0x7F || kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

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
    const int d = HexValue(c);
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

bool ParseIpv4(std::string_view host, std::string* out) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  std::vector<uint64_t> numbers;
  size_t start = 0;
  while (true) {
    const size_t dot = host.find('.', start);
    uint64_t v;
    if (!Ipv4Number(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start), &v))
      return false;
    numbers.push_back(v);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (numbers.size() > 4) return false;
  for (size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return false;
  const uint64_t limit = 1ull << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return false;
  uint64_t address = numbers.back();
  for (size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  *out = std::to_string((address >> 24) & 255) + "." + std::to_string((address >> 16) & 255) + "." +
         std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
  return true;
}

bool ParseHost(std::string_view text, std::string* out) {
  if (text.empty()) return false;
  if (text.front() == '[') {
    // An IPv6 address is kept as written, lower-cased.
    if (text.back() != ']') return false;
    out->clear();
    for (char c : text) {
      if (!(HexValue(c) >= 0 || c == ':' || c == '.' || c == '[' || c == ']')) return false;
      *out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return true;
  }
  const std::string decoded = PercentDecode(text);
  bool ascii = true;
  for (char c : decoded)
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  std::string domain;
  if (ascii) {
    domain = decoded;
    for (char& c : domain)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  } else if (!HostToAscii(decoded, &domain)) {
    return false;
  }
  if (domain.empty()) return false;
  for (char c : domain)
    if (ForbiddenInDomain(static_cast<unsigned char>(c))) return false;
  if (EndsInNumber(domain)) return ParseIpv4(domain, out);
  *out = std::move(domain);
  return true;
}

}  // namespace

std::string PercentEncode(std::string_view text, PercentSet set) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (InSet(c, set)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

bool NormalizeWebAuthority(std::string_view authority, int defaultPort, std::string* out) {
  std::string result;
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    const size_t colon = userinfo.find(':');
    const std::string user = PercentEncode(userinfo.substr(0, colon), PercentSet::Userinfo);
    const std::string password =
        colon == std::string_view::npos ? std::string() : PercentEncode(userinfo.substr(colon + 1), PercentSet::Userinfo);
    if (!user.empty() || !password.empty()) {
      result = user;
      if (!password.empty()) result += ":" + password;
      result += '@';
    }
    authority.remove_prefix(at + 1);
  }
  // The port follows the last ":" outside an IPv6 address.
  const size_t bracket = authority.rfind(']');
  size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && bracket != std::string_view::npos && colon < bracket)
    colon = std::string_view::npos;
  std::string host;
  if (!ParseHost(authority.substr(0, colon), &host)) return false;
  result += host;
  if (colon != std::string_view::npos) {
    const std::string_view portText = authority.substr(colon + 1);
    uint32_t port = 0;
    for (char c : portText) {
      if (c < '0' || c > '9') return false;
      port = port * 10 + static_cast<uint32_t>(c - '0');
      if (port > 65535) return false;
    }
    if (!portText.empty() && static_cast<int>(port) != defaultPort) result += ":" + std::to_string(port);
  }
  *out = std::move(result);
  return true;
}

}  // namespace ov
