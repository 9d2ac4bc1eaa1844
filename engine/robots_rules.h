// The rules of a host's robots.txt for one crawler: which paths it may
// fetch and how long it should wait between requests.
//
//   RobotsRules rules = RobotsRules::Parse(body, RobotsProductToken(agent));
//   if (!rules.Allowed(parts.path)) refuse (FilterReason::RobotsTxt);
//   wait = std::max(wait, rules.CrawlDelay());
//
// The body is read as the Robots Exclusion Protocol says: lines of
// "key: value", "#" starting a comment, keys in any case.  A group is one or
// more "User-agent" lines followed by its rules; the crawler obeys every
// group that names its product token (compared ignoring case, merged into
// one), else every "*" group, else nothing.  "Allow" and "Disallow" take a
// path pattern matched from the start of the path and query, in which "*"
// stands for any characters and a final "$" anchors the end.  The longest
// matching pattern decides, "Allow" winning a tie; no match allows.
// "/robots.txt" itself is always allowed.  "Crawl-delay" gives seconds
// (fractions allowed, at most kRobotsMaxCrawlDelaySec).  Lines that do not
// parse are passed over, and nothing past kRobotsParseLimit bytes is read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

constexpr size_t kRobotsParseLimit = 500 * 1024;
constexpr double kRobotsMaxCrawlDelaySec = 3600;

// The product token of a user agent: its leading letters, digits, "_" and
// "-" ("Ottervane/1.0 (+...)" gives "Ottervane").
std::string RobotsProductToken(std::string_view userAgent);

class RobotsRules {
 public:
  // No rules: everything is allowed (a host whose robots.txt is missing).
  RobotsRules() = default;

  // The rules of `body` for the crawler named `productToken`.
  static RobotsRules Parse(std::string_view body, std::string_view productToken);
  // Nothing is allowed (a host whose robots.txt could not be had).
  static RobotsRules DisallowAll();

  // Whether a path with its query ("/a/b.htm?x=1") may be fetched.
  [[nodiscard]] bool Allowed(std::string_view pathAndQuery) const;
  // The least pause between two requests, in seconds; 0 when none is asked.
  double CrawlDelay() const { return crawlDelay_; }

 private:
  struct Rule {
    std::string pattern;  // percent-encoding normalised
    bool allow = false;
  };
  std::vector<Rule> rules_;
  double crawlDelay_ = 0;
  bool disallowAll_ = false;
};

}  // namespace ov
