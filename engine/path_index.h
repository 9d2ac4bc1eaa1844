// PathIndex: a UrlList's items by path, ignoring ASCII case, kept beside
// the list's order so that FindPath, Add and TakeFirst cost the same at
// 100,000 items as at ten.
//
// The index is one array of (hash, item) slots with linear probing: a
// lookup reads one slot, and the item's path only when the hash and the
// length match, instead of a chain of nodes spread over the heap (a link's
// list steps ask three lists each).  It holds pointers to items it does
// not own; the list that owns them guards it with its own lock.
//
//   PathIndex index;
//   index.Add(item, NoCaseHash()(item->path));
//   QueueItem* found = index.FindAny("/A.html", NoCaseHash()("/A.html"));
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/queue_item.h"

namespace ov {

// Hashes and compares paths ignoring ASCII case, so that a path is looked
// up as it is written, without a folded copy.
struct NoCaseHash {
  size_t operator()(std::string_view text) const noexcept;
};
struct NoCaseEqual {
  bool operator()(std::string_view a, std::string_view b) const noexcept;
};

class PathIndex {
 public:
  // `hash` is NoCaseHash of the item's path, which stays as it is while
  // the item is indexed: Remove finds the item's slot by it again.
  void Add(QueueItem* item, size_t hash);
  void Remove(const QueueItem* item);
  // Some item whose path equals `text` (of hash `hash`) ignoring case; null when none.
  QueueItem* FindAny(std::string_view text, size_t hash) const;
  // Of those, the one first in the list (the smallest orderKey).
  QueueItem* FindFirst(std::string_view text, size_t hash) const;
  bool empty() const { return count_ == 0; }
  void clear();

 private:
  // The hash (its low half) and the length of the item's path, so that
  // the path is read only when both match.
  struct Slot {
    uint32_t hash = 0;
    uint32_t size = 0;
    QueueItem* item = nullptr;  // null: free
  };
  size_t Home(uint32_t hash) const { return static_cast<size_t>((hash * 0x9e3779b97f4a7c15ull) >> shift_); }
  void Grow();
  std::vector<Slot> slots_;  // a power of two of them, at most half in use
  size_t count_ = 0;
  int shift_ = 63;
};

}  // namespace ov
