// PtrArray: a growable array of pointers that always has exactly as many
// slots as elements.  Every append, insert and removal reallocates; an index
// below 0 or past the end appends.  The array owns its slots, never what
// they point to.
//
//   PtrArray<Page> pages;
//   pages.Insert(-1, page);   // appends
//   pages.RemoveRange(0, 1);
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace ov {

class PtrArrayBase {
 public:
  PtrArrayBase() = default;
  PtrArrayBase(const PtrArrayBase&) = delete;
  PtrArrayBase& operator=(const PtrArrayBase&) = delete;
  ~PtrArrayBase() { std::free(slots_); }

  int Count() const { return count_; }
  void* At(int index) const { return index >= 0 && index < count_ ? slots_[index] : nullptr; }
  void Set(int index, void* p) {
    if (index >= 0 && index < count_) slots_[index] = p;
  }
  // False (array unchanged) when memory ran out.
  bool Append(void* p);
  bool Insert(int index, void* p);
  bool RemoveRange(int index, int n);
  void RemoveAll();
  int IndexOf(const void* p) const;

 private:
  void** slots_ = nullptr;
  int count_ = 0;
};

template <typename T>
class PtrArray : public PtrArrayBase {
 public:
  T* At(int index) const { return static_cast<T*>(PtrArrayBase::At(index)); }
  T* operator[](int index) const { return At(index); }
};

}  // namespace ov
