/*
 * Reads a refresh instruction in one forward pass over delay, separator, optional "url=" and
 * quotes, then offers the rest to the sink and records its rewrite as an edit.
 */
#include "engine/refresh_links.h"

#include <string>

#include "common/text_helpers.h"

namespace ov {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

}  // namespace

void FindRefreshLink(std::string_view content, std::string_view tag, LinkSink& sink, TextEdits* edits) {
  const size_t n = content.size();
  size_t i = 0;
  while (i < n && IsBlank(content[i])) ++i;
  // The delay: digits and dots.
  const size_t delay = i;
  while (i < n && ((content[i] >= '0' && content[i] <= '9') || content[i] == '.')) ++i;
  // Text without a leading delay, such as "url=a.htm", yields no link.
  if (i == delay) return;
  while (i < n && IsBlank(content[i])) ++i;
  if (i < n && (content[i] == ';' || content[i] == ',')) ++i;
  while (i < n && IsBlank(content[i])) ++i;
  if (i >= n) return;  // a plain reload
  // "url" with its "=" may be left out.
  size_t j = i;
  // `i` moves on only once the "=" is seen, so a target such as "urls.htm" stays whole.
  if (HasPrefixNoCase(content.substr(j), "url")) {
    j += 3;
    while (j < n && IsBlank(content[j])) ++j;
    if (j < n && content[j] == '=') {
      ++j;
      while (j < n && IsBlank(content[j])) ++j;
      i = j;
    }
  }
  size_t begin = i, end = n;
  if (i < n && (content[i] == '"' || content[i] == '\'')) {
    begin = i + 1;
    // In "5; url='a.htm' x" the link ends at the second quote; without one it runs to the end.
    const size_t close = content.find(content[i], begin);
    if (close != std::string_view::npos) end = close;
  }
  while (end > begin && IsBlank(content[end - 1])) --end;
  LinkSpot spot;
  spot.tag = tag;
  spot.attribute = "content";
  spot.role = LinkRole::Navigation;
  spot.value = content.substr(begin, end - begin);
  spot.cut = spot.value.size() > kMaxLinkBytes || spot.value.find('\0') != std::string_view::npos;
  std::string replacement;
  if (sink.OnLink(spot, &replacement)) edits->Replace(begin, end, std::move(replacement));
}

}  // namespace ov
