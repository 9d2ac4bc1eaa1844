#include "engine/robots_rules.h"

#include <cstdint>

#include "common/text_helpers.h"
#include "engine/url_pattern.h"

namespace ov {

namespace {

bool IsTokenChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

void AppendEncoded(std::string* out, unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  out->push_back('%');
  out->push_back(kHex[c >> 4]);
  out->push_back(kHex[c & 15]);
}

// One spelling for paths that mean the same: an escaped unreserved
// character is decoded, other escapes get upper-case digits, and bytes that
// a URL may not hold as they are (controls, blanks, non-ASCII) are escaped.
std::string NormalizeEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      const auto v = static_cast<unsigned char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      if (IsUnreserved(v)) {
        out.push_back(static_cast<char>(v));
      } else {
        AppendEncoded(&out, v);
      }
      i += 2;
    } else if (c <= 0x20 || c >= 0x7F) {
      AppendEncoded(&out, c);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// Whether a rule's pattern matches the path: from its start, "*" for any
// characters, a final "$" for the path's end.  Greedy with a return to the
// last "*", so never worse than pattern x path steps.
bool RuleMatches(std::string_view pattern, std::string_view path) {
  const bool anchored = !pattern.empty() && pattern.back() == '$';
  if (anchored) pattern.remove_suffix(1);
  return WildcardMatch(pattern, path, {.questionMarkIsAnyChar = false, .prefixOnly = !anchored});
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// "2", "0.5", "10.": seconds; false for anything else.
bool ParseSeconds(std::string_view text, double* out) {
  double v = 0;
  size_t i = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (v < kRobotsMaxCrawlDelaySec * 10) v = v * 10 + (text[i] - '0');
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      v += (text[i] - '0') * scale;
      scale /= 10;
      digits = true;
    }
  }
  if (!digits || i != text.size()) return false;
  *out = v < kRobotsMaxCrawlDelaySec ? v : kRobotsMaxCrawlDelaySec;
  return true;
}

// The rules of the groups of one kind (those naming the crawler, or "*").
struct Collected {
  bool seen = false;  // a group of this kind exists, even an empty one
  std::vector<std::string> allow, disallow;
  double crawlDelay = 0;
};

}  // namespace

std::string RobotsProductToken(std::string_view userAgent) {
  userAgent = Trim(userAgent);
  size_t n = 0;
  while (n < userAgent.size() && IsTokenChar(userAgent[n])) ++n;
  return std::string(userAgent.substr(0, n));
}

RobotsRules RobotsRules::DisallowAll() {
  RobotsRules r;
  r.disallowAll_ = true;
  return r;
}

RobotsRules RobotsRules::Parse(std::string_view body, std::string_view productToken) {
  if (body.size() > kRobotsParseLimit) body = body.substr(0, kRobotsParseLimit);
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);

  Collected named, star;
  // The group being read: which kinds it belongs to, and whether its
  // user-agent lines are over (a rule came), so the next one starts anew.
  bool forNamed = false, forStar = false, inRules = false, inGroup = false;
  while (!body.empty()) {
    const size_t end = body.find_first_of("\r\n");
    std::string_view line = body.substr(0, end);
    body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
    line = line.substr(0, line.find('#'));
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, colon));
    const std::string_view value = Trim(line.substr(colon + 1));

    if (EqualsNoCase(key, "user-agent")) {
      if (!inGroup || inRules) {
        forNamed = forStar = inRules = false;
        inGroup = true;
      }
      const std::string token = RobotsProductToken(value);
      if (value.substr(0, 1) == "*") {
        forStar = star.seen = true;
      } else if (!token.empty() && !productToken.empty() && EqualsNoCase(token, productToken)) {
        forNamed = named.seen = true;
      }
      continue;
    }
    const bool allow = EqualsNoCase(key, "allow");
    const bool disallow = EqualsNoCase(key, "disallow");
    const bool delay = EqualsNoCase(key, "crawl-delay");
    if (!allow && !disallow && !delay) continue;  // sitemap and the rest
    if (!inGroup) continue;                       // rules before any group
    inRules = true;
    for (Collected* c : {forNamed ? &named : nullptr, forStar ? &star : nullptr}) {
      if (c == nullptr) continue;
      if (delay) {
        double seconds = 0;
        if (ParseSeconds(value, &seconds) && seconds > c->crawlDelay) c->crawlDelay = seconds;
      } else if (!value.empty()) {
        std::string pattern = NormalizeEscapes(value);
        if (pattern.front() != '/' && pattern.front() != '*') pattern.insert(0, 1, '/');
        (allow ? c->allow : c->disallow).push_back(std::move(pattern));
      }
    }
  }

  const Collected& use = named.seen ? named : star;
  RobotsRules rules;
  rules.crawlDelay_ = use.crawlDelay;
  for (const std::string& p : use.allow) rules.rules_.push_back({p, true});
  for (const std::string& p : use.disallow) rules.rules_.push_back({p, false});
  return rules;
}

bool RobotsRules::Allowed(std::string_view pathAndQuery) const {
  const std::string path = NormalizeEscapes(pathAndQuery.empty() ? std::string_view("/") : pathAndQuery);
  if (path == "/robots.txt") return true;  // "/%72obots.txt" too
  if (disallowAll_) return false;
  size_t bestLength = 0;
  bool matched = false, allowed = true;
  for (const Rule& r : rules_) {
    if (!RuleMatches(r.pattern, path)) continue;
    const size_t length = r.pattern.size();
    if (!matched || length > bestLength) {
      bestLength = length;
      allowed = r.allow;
      matched = true;
    } else if (length == bestLength && r.allow) {
      allowed = true;  // an allow wins a tie
    }
  }
  return allowed;
}

}  // namespace ov
