#include "engine/srcset_links.h"

#include <string>

namespace ov {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

}  // namespace

void FindSrcsetLinks(std::string_view srcset, std::string_view tag, LinkSink& sink, TextEdits* edits) {
  const size_t n = srcset.size();
  size_t i = 0;
  while (i < n) {
    // Blanks and commas before a candidate.
    while (i < n && (IsBlank(srcset[i]) || srcset[i] == ',')) ++i;
    if (i >= n) break;
    // The URL runs to a blank; commas at its end belong to the list.
    const size_t begin = i;
    while (i < n && !IsBlank(srcset[i])) ++i;
    size_t end = i;
    while (end > begin && srcset[end - 1] == ',') --end;
    const bool descriptors = end == i;
    LinkSpot spot;
    spot.tag = tag;
    spot.attribute = "srcset";
    spot.role = LinkRole::Picture;
    spot.value = srcset.substr(begin, end - begin);
    spot.cut = spot.value.size() > kMaxLinkBytes || spot.value.find('\0') != std::string_view::npos;
    std::string replacement;
    if (sink.OnLink(spot, &replacement)) edits->Replace(begin, end, std::move(replacement));
    if (!descriptors) continue;
    // The descriptors ("2x", "480w") run to the next comma outside brackets.
    int depth = 0;
    while (i < n) {
      const char c = srcset[i];
      if (c == '(') {
        ++depth;
      } else if (c == ')' && depth > 0) {
        --depth;
      } else if (c == ',' && depth == 0) {
        break;
      }
      ++i;
    }
  }
}

}  // namespace ov
