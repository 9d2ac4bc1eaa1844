// QueueItem: one URL in a task's file queue, filtered list or downloaded
// list.  Owned by the list that holds it or by the thread that took it out.
#pragma once

#include <cstdint>

#include "common/url_parts.h"
#include "engine/filter_reason.h"

namespace ov {

// QueueItem::flags.
enum QueueItemFlag : uint32_t {
  kItemStored = 0x01,     // downloaded list: fetched in this run, not found unchanged
  kItemNoScan = 0x10,     // a stored page is not scanned for links
  kItemForced = 0x20,     // fetched regardless of limits, filters and the local copy
  kItemPage = 0x40,       // the resource is a page (downloaded list)
  kItemFromLocalName = 0x80,  // queued from a link to a browser-ready name that an earlier run wrote
  kItemLinkRefused = 0x100,   // filtered list: listed for a refused link, not by a download thread
};

struct QueueItem {
  char host[256] = {};       // host name of the URL
  char path[256] = {};       // path with query, from the first "/": the search key
  char localPath[256] = {};  // full local file name
  uint64_t size = 0;         // 0 in the file queue; stored length in the downloaded list
  uint32_t flags = 0;        // QueueItemFlag bits
  uint32_t id = 0;           // identity fixed at creation; copies keep it
  UrlScheme scheme = UrlScheme::Http;  // how the URL is fetched
  uint16_t port = 0;                   // 0: the scheme's default port
  FilterReason reason = FilterReason::None;  // filtered list: the rule that refused it

  // The list's own bookkeeping: position key, valid while the item is in a
  // list and only under that list's lock.
  int64_t orderKey = 0;
};

// A fresh identity for a new item: non-zero and never repeated in a run.
uint32_t NewQueueItemId();

}  // namespace ov
