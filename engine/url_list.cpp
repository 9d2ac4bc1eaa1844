#include "engine/url_list.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/text_helpers.h"

namespace ov {

namespace {

// Eight bytes with the ASCII capitals made small; other bytes as they are.
inline uint64_t FoldWord(uint64_t word) {
  constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  const uint64_t low = word & kLow7;
  // Bit 7 of each byte: set from 'A' up (low + 0x3f), and from past 'Z' up
  // (low + 0x25); the two differ exactly for 'A'..'Z' below 0x80.
  const uint64_t fromA = low + 0x3f3f3f3f3f3f3f3full;
  const uint64_t pastZ = low + 0x2525252525252525ull;
  const uint64_t capitals = (fromA ^ pastZ) & ~word & kHigh;
  return word | (capitals >> 2);
}

inline uint64_t Mix(uint64_t hash, uint64_t word) {
  hash ^= word;
  hash *= 0x9e3779b97f4a7c15ull;
  return hash ^ (hash >> 29);
}

inline uint64_t Load8(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}

// The last word of a text shorter than eight bytes, zero-filled.
inline uint64_t LoadShort(const char* at, size_t size) {
  uint64_t word = 0;
  for (size_t i = 0; i < size; ++i) word |= static_cast<uint64_t>(static_cast<unsigned char>(at[i])) << (8 * i);
  return word;
}

}  // namespace

size_t NoCaseHash::operator()(std::string_view text) const noexcept {
  // Eight folded bytes at a time: a path costs a few multiplications
  // instead of one for every byte.  The last word is the text's last eight
  // bytes (overlapping the one before) and the length goes in first.
  const char* at = text.data();
  const size_t size = text.size();
  uint64_t hash = 0x243f6a8885a308d3ull ^ size;
  uint64_t last;
  if (size >= 8) {
    const char* end = at + size - 8;
    for (; at < end; at += 8) hash = Mix(hash, FoldWord(Load8(at)));
    last = Load8(end);
  } else {
    last = LoadShort(at, size);
  }
  return static_cast<size_t>(Mix(hash, FoldWord(last)));
}

namespace {

// Whether `size` bytes at a and b are equal ignoring ASCII case, word by
// word as the hash folds them: equal folded words are equal bytes.
bool EqualFolded(const char* a, const char* b, size_t size) {
  if (size < 8) return FoldWord(LoadShort(a, size)) == FoldWord(LoadShort(b, size));
  for (size_t i = 0; i + 8 < size; i += 8)
    if (FoldWord(Load8(a + i)) != FoldWord(Load8(b + i))) return false;
  return FoldWord(Load8(a + size - 8)) == FoldWord(Load8(b + size - 8));
}

}  // namespace

bool NoCaseEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  return a.size() == b.size() && EqualFolded(a.data(), b.data(), a.size());
}

UrlList::UrlList() = default;

UrlList::~UrlList() {
  for (QueueItem* item : items_) delete item;
}

void UrlList::PathIndex::Grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  const size_t size = old.empty() ? 16 : old.size() * 2;
  slots_.resize(size);
  shift_ = 64;
  for (size_t s = size; s > 1; s >>= 1) --shift_;
  const size_t mask = size - 1;
  for (const Slot& slot : old) {
    if (!slot.item) continue;
    size_t at = Home(slot.hash);
    while (slots_[at].item) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

void UrlList::PathIndex::Add(QueueItem* item, size_t hash) {
  if ((count_ + 1) * 2 > slots_.size()) Grow();
  const auto low = static_cast<uint32_t>(hash);
  const size_t mask = slots_.size() - 1;
  size_t at = Home(low);
  while (slots_[at].item) at = (at + 1) & mask;
  slots_[at] = {low, static_cast<uint32_t>(std::strlen(item->path)), item};
  ++count_;
}

void UrlList::PathIndex::Remove(const QueueItem* item) {
  if (count_ == 0) return;
  const size_t mask = slots_.size() - 1;
  size_t hole = Home(static_cast<uint32_t>(NoCaseHash()(item->path)));
  while (slots_[hole].item != item) {
    if (!slots_[hole].item) return;  // not indexed
    hole = (hole + 1) & mask;
  }
  // The slots after the hole move back into it while it lies on their way
  // from their home slot, so a lookup never meets a free slot too early.
  for (size_t at = (hole + 1) & mask; slots_[at].item; at = (at + 1) & mask) {
    const size_t home = Home(slots_[at].hash);
    if (((at - home) & mask) >= ((at - hole) & mask)) {
      slots_[hole] = slots_[at];
      hole = at;
    }
  }
  slots_[hole] = Slot{};
  --count_;
}

QueueItem* UrlList::PathIndex::FindAny(std::string_view text, size_t hash) const {
  if (count_ == 0) return nullptr;
  const auto low = static_cast<uint32_t>(hash);
  const size_t mask = slots_.size() - 1;
  for (size_t at = Home(low); slots_[at].item; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.hash == low && slot.size == text.size() && EqualFolded(slot.item->path, text.data(), text.size()))
      return slot.item;
  }
  return nullptr;
}

QueueItem* UrlList::PathIndex::FindFirst(std::string_view text, size_t hash) const {
  if (count_ == 0) return nullptr;
  const auto low = static_cast<uint32_t>(hash);
  const size_t mask = slots_.size() - 1;
  QueueItem* first = nullptr;
  for (size_t at = Home(low); slots_[at].item; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.hash == low && slot.size == text.size() && EqualFolded(slot.item->path, text.data(), text.size()) &&
        (!first || slot.item->orderKey < first->orderKey))
      first = slot.item;
  }
  return first;
}

void UrlList::PathIndex::clear() {
  slots_.clear();
  count_ = 0;
  shift_ = 63;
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

void UrlList::AddRowFor(QueueItem* item) {
  if (view_) view_->AddRow(item->path, item->localPath, item->size, static_cast<int>(item->flags & kItemImageMask), item);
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
  AddRowFor(item);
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
  BoundView* view = nullptr;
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
  // The row goes under the view's own lock, never with ours held.
  if (item && view) view->DeleteByData(item);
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
    AddRowFor(item);
    view_->MoveRow(item, items_.size() > 1 ? items_[1] : nullptr);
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

QueueItem* UrlList::TakeById(uint32_t id, bool remove) {
  QueueItem* result = nullptr;
  BoundView* view = nullptr;
  {
    std::lock_guard<std::mutex> g(lock_);
    auto it = std::find_if(items_.begin(), items_.end(), [id](const QueueItem* q) { return q->id == id; });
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
  if (result && view) view->DeleteByData(result);
  return result;
}

void UrlList::Clear() {
  std::lock_guard<std::mutex> g(lock_);
  for (QueueItem* item : items_) delete item;
  items_.clear();
  byPath_.clear();
  keysDirty_ = false;
  count_.store(0, std::memory_order_relaxed);
  if (view_) view_->DeleteAllRows();
  notEmpty_.Reset();
}

bool UrlList::ContainsPath(std::string_view text) {
  std::lock_guard<std::mutex> g(lock_);
  return !byPath_.empty() && byPath_.FindAny(text, NoCaseHash()(text));
}

int UrlList::FindPath(std::string_view text) {
  std::lock_guard<std::mutex> g(lock_);
  const size_t hash = NoCaseHash()(text);
  if (!byPath_.FindAny(text, hash)) return -1;
  if (keysDirty_) Renumber();
  return IndexOfLocked(byPath_.FindFirst(text, hash));
}

void UrlList::MoveTo(const QueueItem* item, int delta, bool toTop) {
  std::lock_guard<std::mutex> g(lock_);
  const auto at = std::find(items_.begin(), items_.end(), item);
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
    view_->MoveRow(moving, after < items_.size() ? items_[after] : nullptr);
  }
}

void UrlList::MoveToTop(const QueueItem* item) { MoveTo(item, 0, true); }
void UrlList::MoveUp(const QueueItem* item) { MoveTo(item, -1, false); }
void UrlList::MoveDown(const QueueItem* item) { MoveTo(item, 1, false); }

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

void UrlList::BindView(BoundView* view) {
  std::lock_guard<std::mutex> g(lock_);
  view_ = view;
}

void UrlList::RefillView() {
  std::lock_guard<std::mutex> g(lock_);
  if (!view_) return;
  view_->DeleteAllRows();
  for (QueueItem* item : items_) AddRowFor(item);
}

int UrlList::SelectedIndex() {
  BoundView* view;
  {
    std::lock_guard<std::mutex> g(lock_);
    view = view_;
  }
  return view ? view->GetSelectedIndex() : -1;
}

QueueItem* UrlList::ItemAt(int index) {
  BoundView* view;
  {
    std::lock_guard<std::mutex> g(lock_);
    view = view_;
  }
  return view ? static_cast<QueueItem*>(view->GetItemData(index)) : nullptr;
}

bool UrlList::SelectedItem(QueueItem* copy) {
  const int index = SelectedIndex();
  if (index < 0) return false;
  const QueueItem* item = ItemAt(index);
  if (!item) return false;
  std::lock_guard<std::mutex> g(lock_);
  if (std::find(items_.begin(), items_.end(), item) == items_.end()) return false;
  *copy = *item;
  return true;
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
