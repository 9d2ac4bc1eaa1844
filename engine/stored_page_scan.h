// The scan of a stored page by the download thread that stored it.
//
//   // download thread, before the item's last report:
//   if (ScansPage(message, rec)) rec.scannedPage = ScanStoredPage(settings, rec);
//   // receiver, while it handles that report:
//   ListScannedLinks(*rec.scannedPage, task);
//
// Reading the page, judging, naming and rewriting its links and writing it
// back touch nothing that other threads share, so every thread of a task
// does that for its own pages at once.  Only the list steps (filtered list,
// queue) are left to the receiver, which takes them in page order while it
// handles the report, as it would have scanned the page itself then: the
// lists see the same operations in the same order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/fetch_record.h"
#include "engine/link_handler.h"
#include "tasks/task_settings.h"

namespace ov {

struct ScannedPage {
  bool forced = false;             // the page item's ItemForced bit
  std::vector<LinkVerdict> links;  // the links that are listed, in page order
};

// Whether the item's last report `message` scans the page of `record`: a
// stored page (unless the item says not to), a page by its kind or its name
// found unchanged, a page name filtered.  The receiver asks the same.
bool ScansPage(uint32_t message, const FetchRecord& record);

// The URL a page is read against.  A page fetched in this run has the links
// its server wrote: the URL it came from, as a browser reads it (a
// redirect's target).  A page kept from an earlier run has links rewritten
// to the place of its local file, which its own path names.
const char* PageUrlOf(const FetchRecord& record);

// Reads the page of `record` (as the receiver's ScanPage does, with the top
// URL and store folder of `settings`, against PageUrlOf), rewrites its links and writes it back when a link changed:
// a page that needs no change keeps its file and date.  A page that cannot
// be read or is too large gives no links.  Null when memory ran out or the
// record has no task: the receiver then scans the page itself.
std::shared_ptr<const ScannedPage> ScanStoredPage(const TaskSettings& settings, const FetchRecord& record) noexcept;

// Receiver side: the list steps of every link of the page, in page order.
void ListScannedLinks(const ScannedPage& page, Task* task) noexcept;

}  // namespace ov
