// UrlList: a locked list of QueueItems with an auto-reset event that is set
// while items remain, a manual-reset stop event, a size total and an
// optional observer that is told of every change (engine/list_observer.h).
// One class serves a task's file queue, filtered list and downloaded list.
//
// The list keeps an index by path, ignoring case, beside its order
// (engine/path_index.h), so FindPath, Add and TakeFirst cost the same at
// 100,000 items as at ten.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/list_observer.h"
#include "engine/path_index.h"
#include "engine/queue_item.h"
#include "platform/event.h"

namespace ov {

class UrlList {
 public:
  UrlList();
  ~UrlList();
  UrlList(const UrlList&) = delete;
  UrlList& operator=(const UrlList&) = delete;

  // Appends a new item; ignored for a null or empty path.  Sets notEmpty.
  void Add(const char* path, const char* localPath, const char* host, uint64_t size, uint32_t flags,
           UrlScheme scheme = UrlScheme::Http, uint16_t port = 0, FilterReason reason = FilterReason::None);
  // Add unless an item of that path (ignoring case) is listed already:
  // false then, and nothing changes.  One look into the index.
  bool AddNew(const char* path, const char* localPath, const char* host, uint64_t size, uint32_t flags,
              UrlScheme scheme = UrlScheme::Http, uint16_t port = 0, FilterReason reason = FilterReason::None);
  // Removes and returns the first item; the caller owns it.  Null when empty.
  QueueItem* TakeFirst();

  // --- Work in flight (the file queue of a run) ------------------------------
  // A run is over as soon as the queue is empty and no item taken for work
  // is still being fetched or reported.  TakeForWork is TakeFirst that
  // counts the item in flight; FinishWork ends one item's flight (its last
  // report was handled, or it was dropped).  When the queue is empty and
  // nothing is in flight, `drained` is set and releases every waiting
  // thread of the task as a time-out would.  Add clears it again.
  QueueItem* TakeForWork();
  void FinishWork(std::string_view path);
  // Gives an item taken for work, and not worked on, back to the head of
  // the queue (told as added, then moved before the first) and ends its
  // flight.  The list owns it again.
  void PutBack(QueueItem* item);
  int InFlight();
  // Whether a path is queued or in flight: an item being fetched is in no
  // list, yet a page that links it meanwhile must not queue it again.
  bool Knows(std::string_view path);
  Event* drained() { return &drained_; }
  // --- The limits of a run (the file queue) ---------------------------------
  // The file-count and mirror-size limits hold exactly whatever the number
  // of threads: every item that may count against them holds its place
  // from its admission until it ends, as if the items went one by one.
  // AdmitToLimits calls `refuses` with the files and bytes held so far and
  // admits the item (one file) unless it names a rule; HoldBytes, after the
  // probe, adds the bytes it announced, or refuses (false) when the bytes
  // held already fill `maxBytes` (0: no limit); Settle ends the hold: a
  // kept item (stored or unchanged) keeps its file and `finalBytes`, any
  // other gives both back.  All under the list's lock; ResetForRun clears
  // the holds.
  struct LimitHold {
    bool held = false;
    uint64_t bytes = 0;
  };
  FilterReason AdmitToLimits(const std::function<FilterReason(int files, uint64_t bytes)>& refuses,
                             LimitHold* hold);
  bool HoldBytes(uint64_t maxBytes, uint64_t bytes, LimitHold* hold);
  void Settle(LimitHold* hold, bool kept, uint64_t finalBytes);

  // The item with `id`: itself (removed) with `remove`, else a copy.
  QueueItem* TakeById(uint32_t id, bool remove);
  // A copy of the item with `id` while the list holds it; false (and
  // *copy untouched) when it is not or no longer in the list.  No event
  // changes.
  bool CopyById(uint32_t id, QueueItem* copy);
  // Deletes every item (the observer is told); clears notEmpty.  TotalSize stays.
  void Clear();
  // Index of the first item whose path equals `text` ignoring ASCII case, or -1.
  int FindPath(std::string_view text);
  // Whether FindPath would find it, without working out where.
  bool ContainsPath(std::string_view text);
  // A copy of the first item whose path equals `text` ignoring ASCII case;
  // false when none is listed.
  bool CopyOfPath(std::string_view text, QueueItem* copy);

  // The moves find the item by its id: for one that has left the list, or
  // that is first (MoveToTop, MoveUp) or last (MoveDown), nothing moves.
  void MoveToTop(uint32_t id);
  void MoveUp(uint32_t id);
  void MoveDown(uint32_t id);

  // Moves the items whose extension is listed to the head (Promote) or the
  // tail (Demote), word by word in list order.
  void PromoteExtensions(std::string_view list);
  void DemoteExtensions(std::string_view list);

  // Clears stopEvent, drained and the count in flight; sets notEmpty when
  // items remain.
  void ResetForRun();
  void SignalStop() { stopEvent_.Set(); }

  int Count() const { return count_.load(std::memory_order_relaxed); }
  uint64_t TotalSize() const { return totalSize_.load(std::memory_order_relaxed); }

  // The observer told of every change from now on (null: none).  Once
  // this returns the old one is told nothing more, except a removal that
  // another thread made just before (told after the list's lock).
  void BindView(ListObserver* view);
  // Tells the observer ItemsCleared, then ItemAdded for each item in list
  // order, all under the lock: a view fills itself from it.
  void RefillView();

  Event* notEmpty() { return &notEmpty_; }
  Event* stopEvent() { return &stopEvent_; }

  // Copies of the items in list order, for views and tests.
  std::vector<QueueItem> Snapshot();
  // How many items have any of `flags` set (no copies).
  int CountWithFlags(uint32_t flags);

 private:
  QueueItem* TakeFront(bool forWork);
  // A path taken for work, with its hash.
  struct InFlightPath {
    size_t hash;
    std::string path;
  };
  bool InFlightHas(std::string_view path, size_t hash) const;  // with lock_ held
  void EndFlightLocked(std::string_view path, size_t hash);  // with lock_ held: one item's flight
  void Renumber();
  int IndexOfLocked(const QueueItem* item);
  // The item with `id` in items_, or end(); with lock_ held.
  std::deque<QueueItem*>::iterator FindIdLocked(uint32_t id);
  void SetEventForCount();
  void SetDrained(bool drained);  // with lock_ held: drained_ changed only when it differs
  void MoveTo(uint32_t id, int delta, bool toTop);
  // The item for Add, or null when memory ran out.
  static QueueItem* NewItem(const char* path, const char* localPath, const char* host, uint64_t size, uint32_t flags,
                            UrlScheme scheme, uint16_t port, FilterReason reason);
  void InsertLocked(QueueItem* item, size_t hash);  // at the end, with lock_ held

  // The receiver's thread changes the list (Add, the moves, Clear, the
  // binding) and download threads take from it and give back (TakeForWork,
  // PutBack, FinishWork, the limits).  Each field says what guards it.
  std::mutex lock_;
  std::deque<QueueItem*> items_;  // guarded by lock_: the order; the list owns these items
  bool keysDirty_ = false;        // guarded by lock_: orderKeys run on from items_.front() while false
  PathIndex byPath_;              // guarded by lock_: the items of items_ by path
  // Guarded by lock_: set by BindView; every change calls it under lock_,
  // except a removal, which copies it under lock_ and calls it after.
  ListObserver* view_ = nullptr;
  int inFlight_ = 0;           // guarded by lock_: items taken for work, not finished
  int heldFiles_ = 0;          // guarded by lock_: admitted to the limits (LimitHold)
  uint64_t heldBytes_ = 0;     // guarded by lock_
  std::vector<InFlightPath> inFlightPaths_;  // guarded by lock_: their paths, one for each item
  std::atomic<int> count_{0};           // written under lock_, read without (a stale value will do)
  std::atomic<uint64_t> totalSize_{0};  // written under lock_, read without
  // The events are safe from any thread; download threads wait on them.
  Event notEmpty_{EventReset::Auto};    // set while items remain
  Event stopEvent_{EventReset::Manual}; // set by SignalStop (no lock) to stop every thread of the task
  Event drained_{EventReset::Manual};   // set when the queue is empty and nothing is in flight
  bool drainedSet_ = false;             // guarded by lock_: what drained_ holds (changed under lock_)
};

}  // namespace ov
