// TextBuffer: the growable byte string in which texts are handed between
// functions as copies.
//
// Assigning reallocates to exactly the text's length plus the requested
// reserve plus the terminating NUL.  A failed allocation leaves the old text
// and counts one failure, so a caller can check failures() once after a
// series of operations.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ov {

class TextBuffer {
 public:
  static constexpr size_t kBlockSize = 64;

  TextBuffer() = default;
  explicit TextBuffer(const char* text) { Assign(text); }
  TextBuffer(const TextBuffer& other);
  TextBuffer& operator=(const TextBuffer& other);
  TextBuffer(TextBuffer&& other) noexcept;
  TextBuffer& operator=(TextBuffer&& other) noexcept;
  ~TextBuffer();

  // Replaces the content with `length` bytes of `text` (a NUL-terminated
  // text when length is npos) and room for `reserve` more bytes.
  bool Assign(const char* text, size_t length = npos, size_t reserve = 0);
  // Appends, growing by whole blocks of kBlockSize.
  bool Append(const char* text, size_t length = npos);
  void Clear();

  // Never null: an empty buffer gives "".
  const char* c_str() const { return data_ ? data_ : ""; }
  size_t length() const { return length_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return length_ == 0; }
  uint32_t failures() const { return failures_; }

  static constexpr size_t npos = static_cast<size_t>(-1);

 private:
  char* data_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;  // bytes allocated, the NUL included
  uint32_t failures_ = 0;
};

}  // namespace ov
