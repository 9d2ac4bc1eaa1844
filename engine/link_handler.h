// The link handler: what happens to one link found in a stored page.
//
// The link is resolved against the page's URL and judged by the task's
// rules (scheme, range, depth, file kinds); it gets a local file name under
// the store folder; an accepted link is rewritten in the page to the
// relative path of that file and queued unless the run knows it already; a
// refused one goes to the filtered list and stays as it is in the page.
//
// Range: a URL is in the task's range when its host equals the top URL's
// host (ignoring case) and its text from the host part on begins with the
// top URL's from the host part on, ignoring case and the scheme, so http
// and https pages of one site are mirrored as one.  A URL's scheme and port
// are queued with it.
//
// Thread: OnLink and ListLink run under the receiver's lock, while it
// handles a report; they reach the task's lists only through their locked
// operations and read task->settings().  JudgePageLink touches neither, so any
// thread may judge the links of a page it holds.
#pragma once

#include <cstdint>
#include <string>

#include "engine/filter_reason.h"
#include "engine/page_scanner.h"
#include "engine/task.h"

namespace ov {

// What became of one link.
enum class LinkOutcome {
  Ignored,  // not a usable link: nothing listed, the page keeps it
  Refused,  // not followed: in the filtered list, the page keeps it
  Known,    // followed and rewritten, but already known in this run
  Queued,   // followed, rewritten and queued
};

// Handles the link `attribute` of the tag chunk `tag` of the page described
// by `page`.  Cuts the attribute's value at "#"; may rewrite the tag's text
// (ReplaceInTag) and add to task's fileQueue or filteredList.  A link whose
// value was cut by the scanner, that does not resolve to a URL of at most
// 255 characters, or whose local name or relative link would be longer than
// 255 characters is ignored.
LinkOutcome OnLink(const PageContext& page, Task* task, PageChunk* tag, TagAttribute* attribute) noexcept;

// OnLink in two steps, for a page scanned away from the task's lists: the
// judgement and the rewrite, which touch no list, and then the list steps.
// OnLink is JudgePageLink with task->settings() followed by ListLink.
struct LinkVerdict {
  FilterReason refused = FilterReason::None;  // None: followed (and rewritten)
  std::string local;        // the local file
  std::string path;         // the key path, as the queue and downloaded list hold it
  std::string hostAndPath;  // as the filtered list holds it
  std::string host;
  UrlScheme scheme = UrlScheme::Http;
  uint16_t port = 0;        // 0: the scheme's default
};
// False for a link OnLink would ignore.  Reads `settings` and the task's
// RedirectedTop, no list.
bool JudgePageLink(const PageContext& page, const TaskWorker& task, const TaskSettings& settings, PageChunk* tag,
                   TagAttribute* attribute, LinkVerdict* verdict) noexcept;
// The filtered list or the queue, as OnLink's last step; `forced` is the
// page's PageContext::forced.
LinkOutcome ListLink(const LinkVerdict& link, Task* task, bool forced) noexcept;

}  // namespace ov
