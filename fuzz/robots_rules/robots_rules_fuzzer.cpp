// Feeds arbitrary bytes to the robots.txt rules.  The input is a crawler's
// product token, a path and a body, separated by NUL bytes; without a NUL it
// is a body for the crawler "bot".  Besides the given path, the body's own
// rule values are asked as paths.
//
// Invariants:
// - "/robots.txt" is always allowed, and the crawl delay is a number of
//   seconds from 0 to the maximum;
// - the answers do not change with the token's letter case, with LF line
//   ends turned into CRLF, with a group for another crawler put first, nor
//   when an unreserved character of the path is written as an escape;
// - the same question gets the same answer twice.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/robots_rules.h"

namespace {

using namespace ov;

constexpr std::string_view kOther = "zz-other-crawler";

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string Crlf(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// The path with its first letter or digit written as "%XX".
std::string EscapeOne(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      // Not inside an escape already: "%4" followed by a digit would change.
      if (i > 0 && path[i - 1] == '%') continue;
      if (i > 1 && path[i - 2] == '%') continue;
      return path.substr(0, i) + '%' + kHex[c >> 4] + kHex[c & 15] + path.substr(i + 1);
    }
  }
  return path;
}

// The values of the body's first lines with a colon, as paths.
std::vector<std::string> PathsOf(std::string_view body) {
  std::vector<std::string> paths;
  while (!body.empty() && paths.size() < 8) {
    const size_t end = body.find('\n');
    std::string_view line = body.substr(0, end);
    body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string value(line.substr(colon + 1));
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    if (value.empty() || value.front() != '/') value.insert(0, 1, '/');
    paths.push_back(value);
  }
  return paths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view token = "bot";
  std::string_view body = input;
  std::vector<std::string> paths = {"/", "/a", "/index.html", "/x/y.gif", "/q?x=1"};
  if (const size_t nul = input.find('\0'); nul != std::string_view::npos) {
    token = input.substr(0, nul);
    body = input.substr(nul + 1);
    if (const size_t next = body.find('\0'); next != std::string_view::npos) {
      std::string path(body.substr(0, next));
      if (path.empty() || path.front() != '/') path.insert(0, 1, '/');
      paths.push_back(path);
      body = body.substr(next + 1);
    }
  }
  for (std::string& p : PathsOf(body)) paths.push_back(std::move(p));
  // A byte-order mark counts only at the very start, so the group put first
  // goes after it.
  std::string_view bom;
  if (body.substr(0, 3) == "\xEF\xBB\xBF") bom = body.substr(0, 3);

  const RobotsRules rules = RobotsRules::Parse(body, token);
  if (!rules.Allowed("/robots.txt")) __builtin_trap();
  const double delay = rules.CrawlDelay();
  if (!(delay >= 0 && delay <= kRobotsMaxCrawlDelaySec)) __builtin_trap();

  const RobotsRules upper = RobotsRules::Parse(body, Upper(token));
  const std::string crlf = Crlf(body);
  const bool crlfFits = crlf.size() <= kRobotsParseLimit;
  const RobotsRules crlfRules = RobotsRules::Parse(crlf, token);
  const std::string prefixed = std::string(bom) + "User-agent: " + std::string(kOther) +
                               "\nDisallow: /\nCrawl-delay: 9\n" + std::string(body.substr(bom.size()));
  const bool prefixFits = prefixed.size() <= kRobotsParseLimit && Upper(token) != Upper(kOther);
  const RobotsRules prefixedRules = RobotsRules::Parse(prefixed, token);

  if (upper.CrawlDelay() != delay) __builtin_trap();
  if (crlfFits && crlfRules.CrawlDelay() != delay) __builtin_trap();
  if (prefixFits && prefixedRules.CrawlDelay() != delay) __builtin_trap();
  for (const std::string& path : paths) {
    const bool allowed = rules.Allowed(path);
    if (rules.Allowed(path) != allowed) __builtin_trap();
    if (upper.Allowed(path) != allowed) __builtin_trap();
    if (crlfFits && crlfRules.Allowed(path) != allowed) __builtin_trap();
    if (prefixFits && prefixedRules.Allowed(path) != allowed) __builtin_trap();
    if (rules.Allowed(EscapeOne(path)) != allowed) __builtin_trap();
  }
  return 0;
}
