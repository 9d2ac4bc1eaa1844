#include "engine/url_pattern.h"

namespace ov {

namespace {

std::vector<std::string> SplitLines(std::string_view lines) {
  std::vector<std::string> out;
  while (!lines.empty()) {
    const size_t end = lines.find('\n');
    std::string_view line = lines.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) out.emplace_back(line);
    if (end == std::string_view::npos) break;
    lines.remove_prefix(end + 1);
  }
  return out;
}

bool AnyMatches(const std::vector<std::string>& patterns, std::string_view pathAndQuery) {
  for (const std::string& p : patterns)
    if (UrlPatternMatches(p, pathAndQuery)) return true;
  return false;
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view text, WildcardRules rules) {
  // Greedy, going back to the last "*" on a mismatch: with "*" as the only
  // repeat, the last star is the only one worth retrying, so this is
  // O(pattern x text) at worst and never recursive.
  size_t p = 0, t = 0;
  size_t starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p == pattern.size() && rules.prefixOnly) return true;
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() &&
               ((rules.questionMarkIsAnyChar && pattern[p] == '?') || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool UrlPatternMatches(std::string_view pattern, std::string_view pathAndQuery) {
  if (pattern.empty()) return false;
  if (pattern.front() == '/' || pattern.front() == '*') return WildcardMatch(pattern, pathAndQuery);
  for (size_t slash = pathAndQuery.find('/'); slash != std::string_view::npos;
       slash = pathAndQuery.find('/', slash + 1)) {
    if (WildcardMatch(pattern, pathAndQuery.substr(slash + 1))) return true;
  }
  return false;
}

UrlPatterns::UrlPatterns(std::string_view includeLines, std::string_view excludeLines)
    : include_(SplitLines(includeLines)), exclude_(SplitLines(excludeLines)) {}

bool UrlPatterns::Follows(std::string_view pathAndQuery, bool isStartUrl) const {
  if (isStartUrl) return true;
  if (AnyMatches(exclude_, pathAndQuery)) return false;
  return include_.empty() || AnyMatches(include_, pathAndQuery);
}

}  // namespace ov
