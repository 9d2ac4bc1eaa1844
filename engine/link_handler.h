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
// Range: the task's range (url_range.h), or that of the URL the start URL
// redirected to, so http and https pages of one site are mirrored as one.
// A URL's scheme and port are queued with it.
//
// The handler works in three steps, so that the costly part can run on the
// thread that stored the page: ReadLink judges and names the link from the
// page and the settings alone; LinkText writes it, given the fix the run
// holds for its local name; ListLink takes the list steps (filtered list,
// queue).  OnLink does all three at once.
//
// Thread: ReadLink and LinkText touch nothing shared; ListLink reaches the
// task's lists only through their locked operations and reads
// task->settings() (the receiver's thread); OnLink as ListLink.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/url_parts.h"
#include "engine/filter_reason.h"
#include "engine/link_fixes.h"
#include "engine/link_spot.h"
#include "engine/page_scanner.h"
#include "engine/task.h"
#include "tasks/task_settings.h"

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

// What an accepted or Refused link names.  Links of one page with the same
// text and role name the same, so one LinkTarget is shared by all of them
// (and by the verdicts a scanner keeps); it never changes once made.
struct LinkTarget {
  // The link without its fragment, the local file it names, and its key in
  // the filtered list (host, then key path), each NUL-terminated, in one
  // text: one allocation for the three.
  std::string text;
  size_t localAt = 0, hostAndPathAt = 0;
  size_t hostSize = 0;  // where the key path begins in the key
  UrlScheme scheme = UrlScheme::Http;
  uint16_t port = 0;  // 0 unless the link gave one
  FilterReason refused = FilterReason::None;
  bool fromLocalName = false;  // a link an earlier run wrote for the browser

  std::string_view value() const { return std::string_view(text.data(), localAt - 1); }
  std::string_view local() const {
    return std::string_view(text.data() + localAt, hostAndPathAt - localAt - 1);
  }
  std::string_view hostAndPath() const {
    return std::string_view(text.data() + hostAndPathAt, text.size() - hostAndPathAt - 1);
  }
};

// One link as ReadLink judged it, before any list or fix was consulted.
struct LinkVerdict {
  // Ignored or Based: done (a Based link's rewrite is the empty text).
  // Refused or Queued (accepted): LinkText and ListLink decide the rest.
  LinkOutcome outcome = LinkOutcome::Ignored;
  // Based: ""; Refused: the absolute URL, when the link is not that already.
  std::optional<std::string> rewrite;
  std::string fragment;                      // "#..." or empty
  std::shared_ptr<const LinkTarget> target;  // Refused or accepted: what the link names

  // Of the target; empty when there is none.
  std::string_view value() const { return target ? target->value() : std::string_view{}; }
  std::string_view local() const { return target ? target->local() : std::string_view{}; }
  std::string_view hostAndPath() const { return target ? target->hostAndPath() : std::string_view{}; }
  std::string_view host() const { return hostAndPath().substr(0, target ? target->hostSize : 0); }
  // The key path in the queue and the downloaded list, NUL-terminated.
  const char* path() const {
    return target ? target->text.c_str() + target->hostAndPathAt + target->hostSize : "";
  }
};

// Judges and names one link of `page` by `settings`; `redirectedTop` is the
// task's RedirectedTop().  Moves page.pageUrl on a <base href>.
LinkVerdict ReadLink(PageContext& page, const TaskSettings& settings, std::string_view redirectedTop,
                     const LinkSpot& spot);

// The text a Refused or accepted link is written as, when `fix` is the
// run's fix for its local name (null: none): *rewrite is set, or left empty
// to keep the link as it is.  False when the link is ignored after all (its
// relative link would be too long).
bool LinkText(const LinkVerdict& verdict, const PageContext& page, bool browserNames, const LinkFixes::Fix* fix,
              std::optional<std::string>* rewrite);

// The list steps of a Refused or accepted link: a refused one is listed as
// filtered once; an accepted one is Known (downloaded, queued, or refused
// by a download thread), or Queued (on a `forced` page always, again as
// forced).  An accepted link whose URL is filtered only for another link's
// refusal is queued all the same.
LinkOutcome ListLink(const LinkVerdict& verdict, Task* task, bool forced);

}  // namespace ov
