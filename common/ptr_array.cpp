/*
 * Keeps pointers in a block that is replaced on growth and partial removal: the new block is
 * filled before the old one is freed, so a failed malloc leaves the array as it was. Insertion is
 * an append followed by a shift, so it can fail only in the append.
 */
#include "common/ptr_array.h"

namespace ov {

bool PtrArrayBase::Append(void* p) {
  void** slots = static_cast<void**>(std::malloc(sizeof(void*) * static_cast<size_t>(count_ + 1)));
  if (!slots) return false;
  if (count_) std::memcpy(slots, slots_, sizeof(void*) * static_cast<size_t>(count_));
  slots[count_] = p;
  std::free(slots_);
  slots_ = slots;
  ++count_;
  return true;
}

bool PtrArrayBase::Insert(int index, void* p) {
  if (!Append(p)) return false;
  if (index < 0 || index >= count_ - 1) return true;
  // Append has already raised count_, so count_ - 1 - index old elements move up: inserting at 1
  // into three elements moves two.
  std::memmove(slots_ + index + 1, slots_ + index, sizeof(void*) * static_cast<size_t>(count_ - 1 - index));
  slots_[index] = p;
  return true;
}

bool PtrArrayBase::RemoveRange(int index, int n) {
  if (index < 0 || n <= 0 || index >= count_) return false;
  if (n > count_ - index) n = count_ - index;
  const int left = count_ - n;
  void** slots = nullptr;
  // Removing everything needs no malloc and ends as RemoveAll does, with slots_ null.
  if (left > 0) {
    slots = static_cast<void**>(std::malloc(sizeof(void*) * static_cast<size_t>(left)));
    if (!slots) return false;
    if (index) std::memcpy(slots, slots_, sizeof(void*) * static_cast<size_t>(index));
    std::memcpy(slots + index, slots_ + index + n, sizeof(void*) * static_cast<size_t>(left - index));
  }
  std::free(slots_);
  slots_ = slots;
  count_ = left;
  return true;
}

void PtrArrayBase::RemoveAll() {
  std::free(slots_);
  slots_ = nullptr;
  count_ = 0;
}

int PtrArrayBase::IndexOf(const void* p) const {
  for (int i = 0; i < count_; ++i)
    if (slots_[i] == p) return i;
  return -1;
}

}  // namespace ov
