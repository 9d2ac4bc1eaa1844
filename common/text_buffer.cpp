/*
 * Holds a heap text that ends in a NUL once allocated; length_ leaves the NUL out, capacity_
 * counts it. Copying goes through Assign, which takes a new block, while moving hands the block
 * over and leaves the source empty. Append fills spare room first and changes to a larger block
 * only when that runs out.
 */
#include "common/text_buffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace ov {

TextBuffer::TextBuffer(const TextBuffer& other) { Assign(other.c_str(), other.length_); }

TextBuffer& TextBuffer::operator=(const TextBuffer& other) {
  if (this != &other) Assign(other.c_str(), other.length_);
  return *this;
}

TextBuffer::TextBuffer(TextBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      failures_(other.failures_) {}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    length_ = std::exchange(other.length_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    // The source's count replaces the one kept here, whereas copy assignment goes on with its own
    // count.
    failures_ = other.failures_;
  }
  return *this;
}

TextBuffer::~TextBuffer() { std::free(data_); }

bool TextBuffer::Assign(const char* text, size_t length, size_t reserve) {
  if (!text) text = "";
  if (length == npos) length = std::strlen(text);
  const size_t want = length + reserve + 1;
  char* p = static_cast<char*>(std::malloc(want));
  if (!p) {
    ++failures_;
    return false;
  }
  // The old block is still allocated here, so text may point into it.
  std::memcpy(p, text, length);
  p[length] = '\0';
  std::free(data_);
  data_ = p;
  length_ = length;
  capacity_ = want;
  return true;
}

bool TextBuffer::Append(const char* text, size_t length) {
  if (!text) return true;
  if (length == npos) length = std::strlen(text);
  const size_t need = length_ + length + 1;
  if (need > capacity_) {
    // Rounds up to whole blocks: 60 bytes held and 10 new ones need 71 with the NUL, which gives 2
    // blocks, 128 bytes.
    const size_t blocks = (need + kBlockSize - 1) / kBlockSize;
    // `text` may point into our own buffer: copy through a fresh block.
    char* p = static_cast<char*>(std::malloc(blocks * kBlockSize));
    if (!p) {
      ++failures_;
      return false;
    }
    if (length_) std::memcpy(p, data_, length_);
    std::memcpy(p + length_, text, length);
    std::free(data_);
    data_ = p;
    capacity_ = blocks * kBlockSize;
  } else {
    std::memmove(data_ + length_, text, length);
  }
  length_ += length;
  data_[length_] = '\0';
  return true;
}

void TextBuffer::Clear() {
  // The block and capacity_ stay, so later appends can fill it without allocating.
  if (data_) data_[0] = '\0';
  length_ = 0;
}

}  // namespace ov
