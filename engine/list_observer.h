// ListObserver: what a UrlList tells whoever shows it about its changes,
// item by item, keyed by the item's id (QueueItem::id, fixed at creation).
// The list keeps nothing of the observer's: a view that shows the list
// owns its rows, their images and its selection, and reads an item back
// from the list by its id (UrlList::CopyById), so a row never points
// into the list.  A list with no observer works the same.
//
// Calls come from the thread that changed the list, a download thread
// among them, in the order of the changes: additions, moves and clears
// under the list's lock, removals just after it is released.  An observer
// does its own locking and never calls back into the list from these.
//
//   class Rows final : public ListObserver { ... };
//   list.BindView(&rows);
//   list.RefillView();  // ItemsCleared, then ItemAdded for each item in order
#pragma once

#include <cstdint>

#include "engine/queue_item.h"

namespace ov {

class ListObserver {
 public:
  virtual ~ListObserver() = default;
  // `item` was appended at the end; it is read during the call only.
  virtual void ItemAdded(const QueueItem& item) = 0;
  // The item with `id` left the list (taken out, or taken for work).
  virtual void ItemRemoved(uint32_t id) = 0;
  // Every item left the list.
  virtual void ItemsCleared() = 0;
  // The item with `id` now stands just before the item with `before`, or
  // last when `before` is 0.
  virtual void ItemMoved(uint32_t id, uint32_t before) = 0;
};

}  // namespace ov
