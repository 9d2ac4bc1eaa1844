// The link handler: what happens to one link found in a stored page.
//
// The link is resolved against the page's URL and judged by the task's
// rules (scheme, range, depth, file kinds); it gets a local file name under
// the store folder; an accepted link is rewritten in the page to the
// relative path of that file and queued unless the run knows it already; a
// refused one goes to the filtered list and stays as it is in the page.
//
// Page requisites (a task setting): the stylesheets, scripts, pictures and
// fonts a page uses are followed wherever they are, on any host, outside
// the range and below the depth, whatever the file kind switches say;
// pages there are never followed.
//
// Browser-ready names (a task setting): the local name ends in an extension
// that says what the file holds (local_name.h), and the link written is
// the relative path percent-encoded (BrowserLink), so a browser that
// decodes a link before it opens a file finds the stored one.
//
// A <base href> sets the base against which the page's later links are
// resolved, and is emptied in the stored page so the mirror's copy never
// sends the browser back to the site.
//
// Range: a URL is in the task's range when its host equals the top URL's
// host (ignoring case) and its text from the host part on begins with the
// top URL's from the host part on, ignoring case and the scheme, so http
// and https pages of one site are mirrored as one.  A URL's scheme and port
// are queued with it.
//
// Thread: the window thread, while it scans a page; it reaches the task's
// lists only through their locked operations and reads task->settings().
#pragma once

#include <optional>
#include <string>

#include "engine/link_spot.h"
#include "engine/page_scanner.h"
#include "engine/task.h"

namespace ov {

// What became of one link.
enum class LinkOutcome {
  Ignored,  // not a usable link: nothing listed, the page keeps it
  Refused,  // not followed: in the filtered list, the page keeps it
  Known,    // followed and rewritten, but already known in this run
  Queued,   // followed, rewritten and queued
  Based,    // a <base href>: the page's base from here on; emptied in the page
};

// Handles one link of the page described by `page`: may set *rewrite to
// the link's new text (the fragment kept behind it) and add to task's
// fileQueue or filteredList.  A link that the finder handed over as cut,
// that does not resolve to a URL of at most 255 characters, or whose local
// name or relative link would be longer than 255 characters is ignored.
LinkOutcome OnLink(PageContext& page, Task* task, const LinkSpot& spot, std::optional<std::string>* rewrite) noexcept;

}  // namespace ov
