#include "engine/path_index.h"

#include <cstring>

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

void PathIndex::Grow() {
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

void PathIndex::Add(QueueItem* item, size_t hash) {
  if ((count_ + 1) * 2 > slots_.size()) Grow();
  const auto low = static_cast<uint32_t>(hash);
  const size_t mask = slots_.size() - 1;
  size_t at = Home(low);
  while (slots_[at].item) at = (at + 1) & mask;
  slots_[at] = {low, static_cast<uint32_t>(std::strlen(item->path)), item};
  ++count_;
}

void PathIndex::Remove(const QueueItem* item) {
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

QueueItem* PathIndex::FindAny(std::string_view text, size_t hash) const {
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

QueueItem* PathIndex::FindFirst(std::string_view text, size_t hash) const {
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

void PathIndex::clear() {
  slots_.clear();
  count_ = 0;
  shift_ = 63;
}

}  // namespace ov
