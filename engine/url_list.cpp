#include "engine/url_list.h"

#include <algorithm>
#include <new>

#include "common/text_helpers.h"

namespace ov {

UrlList::UrlList() = default;

UrlList::~UrlList() {
  for (QueueItem* item : items_) delete item;
}

bool UrlList::InFlightHas(std::string_view path, size_t hash) const {
  for (const InFlightPath& f : inFlightPaths_)
    if (f.hash == hash && NoCaseEqual()(f.path, path)) return true;
  return false;
}

void UrlList::Renumber() {
  int64_t key = 0;
  for (QueueItem* item : items_) item->orderKey = key++;
  keysDirty_ = false;
}

int UrlList::IndexOfLocked(const QueueItem* item) {
  if (keysDirty_) Renumber();
  if (items_.empty()) return -1;
  const int64_t index = item->orderKey - items_.front()->orderKey;
  if (index < 0 || index >= static_cast<int64_t>(items_.size()) || items_[static_cast<size_t>(index)] != item)
    return -1;
  return static_cast<int>(index);
}

void UrlList::SetEventForCount() {
  if (items_.empty()) {
    notEmpty_.Reset();
  } else {
    notEmpty_.Set();
  }
}

QueueItem* UrlList::NewItem(const char* path, const char* localPath, const char* host, uint64_t size,
                            uint32_t flags, UrlScheme scheme, uint16_t port, FilterReason reason) {
  QueueItem* item = new (std::nothrow) QueueItem;
  if (!item) return nullptr;
  CopyField(item->path, path);
  if (localPath) CopyField(item->localPath, localPath);
  if (host) CopyField(item->host, host);
  item->size = size;
  item->flags = flags;
  item->id = NewQueueItemId();
  item->scheme = scheme;
  item->port = port;
  item->reason = reason;
  return item;
}

void UrlList::InsertLocked(QueueItem* item, size_t hash) {
  item->orderKey = items_.empty() ? 0 : items_.back()->orderKey + 1;
  items_.push_back(item);
  byPath_.Add(item, hash);
  count_.store(static_cast<int>(items_.size()), std::memory_order_relaxed);
  if (view_) view_->ItemAdded(*item);
  totalSize_.fetch_add(item->size, std::memory_order_relaxed);
  SetDrained(false);
}

void UrlList::Add(const char* path, const char* localPath, const char* host, uint64_t size, uint32_t flags,
                  UrlScheme scheme, uint16_t port, FilterReason reason) {
  if (!path || !*path) return;
  QueueItem* item = NewItem(path, localPath, host, size, flags, scheme, port, reason);
  if (!item) return;
  const size_t hash = NoCaseHash()(item->path);
  bool first;
  {
    std::lock_guard<std::mutex> g(lock_);
    first = items_.empty();
    InsertLocked(item, hash);
  }
  // Set after the item is in the list, so a woken thread finds it.  Only
  // the first item needs it: while items remain the event is set, or the
  // thread that took its wake-up sets it again when it takes an item
  // (TakeFront).  Each event call is a trip to the system on Windows.
  if (first) notEmpty_.Set();
}

bool UrlList::AddNew(const char* path, const char* localPath, const char* host, uint64_t size, uint32_t flags,
                     UrlScheme scheme, uint16_t port, FilterReason reason) {
  if (!path || !*path) return false;
  const std::string_view key = path;
  const size_t hash = NoCaseHash()(key);
  bool first;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (byPath_.FindAny(key, hash)) return false;
    // Made under the lock: a listed path costs no item.  These lists are
    // the receiver's; the threads do not wait on them.
    QueueItem* item = NewItem(path, localPath, host, size, flags, scheme, port, reason);
    if (!item) return false;
    // A path too long for the item is listed cut, as Add lists it.
    first = items_.empty();
    InsertLocked(item, key.size() < sizeof item->path ? hash : NoCaseHash()(item->path));
  }
  if (first) notEmpty_.Set();
  return true;
}

void UrlList::SetDrained(bool drained) {
  if (drained == drainedSet_) return;
  drainedSet_ = drained;
  if (drained) {
    drained_.Set();
  } else {
    drained_.Reset();
  }
}

QueueItem* UrlList::TakeFront(bool forWork) {
  QueueItem* item = nullptr;
  ListObserver* view = nullptr;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (!items_.empty()) {
      item = items_.front();
      items_.pop_front();
      byPath_.Remove(item);
      count_.store(static_cast<int>(items_.size()), std::memory_order_relaxed);
      if (forWork) {
        ++inFlight_;
        inFlightPaths_.push_back({NoCaseHash()(item->path), item->path});
      }
    }
    SetEventForCount();
    view = view_;
  }
  // Told with our lock released: the item is this thread's now.
  if (item && view) view->ItemRemoved(item->id);
  return item;
}

QueueItem* UrlList::TakeFirst() { return TakeFront(false); }

QueueItem* UrlList::TakeForWork() { return TakeFront(true); }

void UrlList::EndFlightLocked(std::string_view path, size_t hash) {
  for (auto it = inFlightPaths_.begin(); it != inFlightPaths_.end(); ++it) {
    if (it->hash == hash && NoCaseEqual()(it->path, path)) {
      *it = std::move(inFlightPaths_.back());
      inFlightPaths_.pop_back();
      break;
    }
  }
  if (inFlight_ > 0) --inFlight_;
}

void UrlList::FinishWork(std::string_view path) {
  std::lock_guard<std::mutex> g(lock_);
  EndFlightLocked(path, NoCaseHash()(path));
  if (inFlight_ == 0 && items_.empty()) SetDrained(true);
}

void UrlList::PutBack(QueueItem* item) {
  if (!item) return;
  std::lock_guard<std::mutex> g(lock_);
  const size_t hash = NoCaseHash()(item->path);
  EndFlightLocked(item->path, hash);
  items_.push_front(item);
  byPath_.Add(item, hash);
  keysDirty_ = true;
  count_.store(static_cast<int>(items_.size()), std::memory_order_relaxed);
  if (view_) {
    view_->ItemAdded(*item);
    view_->ItemMoved(item->id, items_.size() > 1 ? items_[1]->id : 0);
  }
  SetEventForCount();
  SetDrained(false);
}

bool UrlList::Knows(std::string_view path) {
  std::lock_guard<std::mutex> g(lock_);
  if (byPath_.empty() && inFlightPaths_.empty()) return false;
  const size_t hash = NoCaseHash()(path);
  return byPath_.FindAny(path, hash) || InFlightHas(path, hash);
}

int UrlList::InFlight() {
  std::lock_guard<std::mutex> g(lock_);
  return inFlight_;
}

std::deque<QueueItem*>::iterator UrlList::FindIdLocked(uint32_t id) {
  return std::find_if(items_.begin(), items_.end(), [id](const QueueItem* q) { return q->id == id; });
}

QueueItem* UrlList::TakeById(uint32_t id, bool remove) {
  QueueItem* result = nullptr;
  ListObserver* view = nullptr;
  {
    std::lock_guard<std::mutex> g(lock_);
    auto it = FindIdLocked(id);
    if (it != items_.end()) {
      if (remove) {
        result = *it;
        const bool front = it == items_.begin();
        items_.erase(it);
        byPath_.Remove(result);
        if (!front) keysDirty_ = true;
        count_.store(static_cast<int>(items_.size()), std::memory_order_relaxed);
        view = view_;
      } else {
        result = new (std::nothrow) QueueItem(**it);
      }
    }
    SetEventForCount();
  }
  if (result && view) view->ItemRemoved(result->id);
  return result;
}

bool UrlList::CopyById(uint32_t id, QueueItem* copy) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = FindIdLocked(id);
  if (it == items_.end()) return false;
  *copy = **it;
  return true;
}

void UrlList::Clear() {
  std::lock_guard<std::mutex> g(lock_);
  for (QueueItem* item : items_) delete item;
  items_.clear();
  byPath_.clear();
  keysDirty_ = false;
  count_.store(0, std::memory_order_relaxed);
  if (view_) view_->ItemsCleared();
  notEmpty_.Reset();
}

bool UrlList::ContainsPath(std::string_view text) {
  std::lock_guard<std::mutex> g(lock_);
  return !byPath_.empty() && byPath_.FindAny(text, NoCaseHash()(text));
}

bool UrlList::CopyOfPath(std::string_view text, QueueItem* copy) {
  std::lock_guard<std::mutex> g(lock_);
  if (byPath_.empty()) return false;
  const QueueItem* item = byPath_.FindFirst(text, NoCaseHash()(text));
  if (!item) return false;
  *copy = *item;
  return true;
}

int UrlList::FindPath(std::string_view text) {
  std::lock_guard<std::mutex> g(lock_);
  const size_t hash = NoCaseHash()(text);
  if (!byPath_.FindAny(text, hash)) return -1;
  if (keysDirty_) Renumber();
  return IndexOfLocked(byPath_.FindFirst(text, hash));
}

void UrlList::MoveTo(uint32_t id, int delta, bool toTop) {
  std::lock_guard<std::mutex> g(lock_);
  const auto at = FindIdLocked(id);
  if (at == items_.end()) return;
  const int from = static_cast<int>(at - items_.begin());
  int to = toTop ? 0 : from + delta;
  if (to < 0 || to >= static_cast<int>(items_.size()) || to == from) return;
  QueueItem* moving = items_[static_cast<size_t>(from)];
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, moving);
  Renumber();
  if (view_) {
    const size_t after = static_cast<size_t>(to) + 1;
    view_->ItemMoved(moving->id, after < items_.size() ? items_[after]->id : 0);
  }
}

void UrlList::MoveToTop(uint32_t id) { MoveTo(id, 0, true); }
void UrlList::MoveUp(uint32_t id) { MoveTo(id, -1, false); }
void UrlList::MoveDown(uint32_t id) { MoveTo(id, 1, false); }

void UrlList::PromoteExtensions(std::string_view list) {
  const std::vector<std::string> words = SplitWordList(list);
  std::lock_guard<std::mutex> g(lock_);
  for (const std::string& word : words) {
    auto listed = [&word](const QueueItem* q) { return EqualsNoCase(ExtensionOf(q->localPath), word); };
    std::stable_partition(items_.begin(), items_.end(), listed);
  }
  keysDirty_ = true;
}

void UrlList::DemoteExtensions(std::string_view list) {
  const std::vector<std::string> words = SplitWordList(list);
  std::lock_guard<std::mutex> g(lock_);
  for (const std::string& word : words) {
    auto unlisted = [&word](const QueueItem* q) { return !EqualsNoCase(ExtensionOf(q->localPath), word); };
    std::stable_partition(items_.begin(), items_.end(), unlisted);
  }
  keysDirty_ = true;
}

void UrlList::ResetForRun() {
  stopEvent_.Reset();
  std::lock_guard<std::mutex> g(lock_);
  inFlight_ = 0;
  inFlightPaths_.clear();
  heldFiles_ = 0;
  heldBytes_ = 0;
  SetDrained(false);
  if (!items_.empty()) notEmpty_.Set();
}

void UrlList::BindView(ListObserver* view) {
  std::lock_guard<std::mutex> g(lock_);
  view_ = view;
}

void UrlList::RefillView() {
  std::lock_guard<std::mutex> g(lock_);
  if (!view_) return;
  view_->ItemsCleared();
  for (const QueueItem* item : items_) view_->ItemAdded(*item);
}

std::vector<QueueItem> UrlList::Snapshot() {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<QueueItem> out;
  out.reserve(items_.size());
  for (const QueueItem* item : items_) out.push_back(*item);
  return out;
}

int UrlList::CountWithFlags(uint32_t flags) {
  std::lock_guard<std::mutex> g(lock_);
  int n = 0;
  for (const QueueItem* item : items_) n += (item->flags & flags) != 0;
  return n;
}

FilterReason UrlList::AdmitToLimits(const std::function<FilterReason(int files, uint64_t bytes)>& refuses,
                                    LimitHold* hold) {
  std::lock_guard<std::mutex> g(lock_);
  const FilterReason refused = refuses(heldFiles_, heldBytes_);
  if (refused != FilterReason::None) return refused;
  ++heldFiles_;
  hold->held = true;
  hold->bytes = 0;
  return FilterReason::None;
}

bool UrlList::HoldBytes(uint64_t maxBytes, uint64_t bytes, LimitHold* hold) {
  std::lock_guard<std::mutex> g(lock_);
  if (!hold->held) return true;
  if (maxBytes != 0 && heldBytes_ >= maxBytes) return false;
  heldBytes_ += bytes;
  hold->bytes += bytes;
  return true;
}

void UrlList::Settle(LimitHold* hold, bool kept, uint64_t finalBytes) {
  std::lock_guard<std::mutex> g(lock_);
  if (!hold->held) return;
  heldBytes_ -= hold->bytes;
  if (kept) {
    heldBytes_ += finalBytes;
  } else {
    --heldFiles_;
  }
  *hold = LimitHold{};
}

}  // namespace ov
