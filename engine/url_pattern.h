// A task's include and exclude patterns: shell wildcards over a URL's path
// and query, deciding which URLs a run follows.
//
//   UrlPatterns patterns(settings.politeness.includePatterns,
//                        settings.politeness.excludePatterns);
//   if (!patterns.Follows(parts.path, isStartUrl)) refuse (FilterReason::UrlPattern);
//
// A pattern is matched against the whole path and query ("/docs/a.htm?x=1"):
// "*" stands for any characters, "/" and "?" included, and "?" for exactly
// one.  A pattern that begins with neither "/" nor "*" may match from any
// "/" on, so "private/*" matches "/private/a" and "/x/private/a".  The
// comparison is exact (paths are case-sensitive on most servers).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ov {

// How a pattern reads: "?" as any one character (shell wildcards) or as
// itself (robots.txt); matching all of the text or only its start.
struct WildcardRules {
  bool questionMarkIsAnyChar = true;
  bool prefixOnly = false;
};

// Whether `pattern` ("*" for any run of characters) matches `text` by `rules`.
bool WildcardMatch(std::string_view pattern, std::string_view text, WildcardRules rules = {});

// Whether one pattern of a task matches a path and query, by the rules above.
bool UrlPatternMatches(std::string_view pattern, std::string_view pathAndQuery);

// The patterns of a task's two lists, one a line; blank lines and the CR of
// a CRLF are passed over.
class UrlPatterns {
 public:
  UrlPatterns() = default;
  UrlPatterns(std::string_view includeLines, std::string_view excludeLines);

  // Whether a URL is followed: never when an exclude pattern matches it;
  // with any include pattern, only when one matches; the start URL always.
  [[nodiscard]] bool Follows(std::string_view pathAndQuery, bool isStartUrl) const;

  bool Empty() const { return include_.empty() && exclude_.empty(); }

 private:
  std::vector<std::string> include_;
  std::vector<std::string> exclude_;
};

}  // namespace ov
