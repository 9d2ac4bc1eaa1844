// The links a finder hands over, written one per line for a table of
// expected links: "tag attribute=value (role)", and " (cut)" for a link
// handed over as cut.  Navigation links name no role.
//
//   LinkCalls calls;
//   TextEdits edits;
//   FindHtmlLinks("<img src=x.gif>", calls, &edits);
//   // calls.seen == {"img src=x.gif (picture)"}
#pragma once

#include <string>
#include <vector>

#include "engine/link_spot.h"

namespace ov {

inline const char* LinkRoleName(LinkRole role) {
  switch (role) {
    case LinkRole::Navigation:
      return "";
    case LinkRole::Stylesheet:
      return " (stylesheet)";
    case LinkRole::Script:
      return " (script)";
    case LinkRole::Picture:
      return " (picture)";
    case LinkRole::CssResource:
      return " (css)";
    case LinkRole::Media:
      return " (media)";
    case LinkRole::Base:
      return " (base)";
  }
  return "?";
}

inline std::string LinkCall(const LinkSpot& spot) {
  return std::string(spot.tag) + " " + std::string(spot.attribute) + "=" + std::string(spot.value) +
         LinkRoleName(spot.role) + (spot.cut ? " (cut)" : "");
}

// Records every link it is handed; with a `replacement`, gives each one
// that new text.
class LinkCalls : public LinkSink {
 public:
  bool OnLink(const LinkSpot& spot, std::string* out) override {
    seen.push_back(LinkCall(spot));
    if (replacement.empty()) return false;
    *out = replacement;
    return true;
  }
  std::vector<std::string> seen;
  std::string replacement;
};

}  // namespace ov
