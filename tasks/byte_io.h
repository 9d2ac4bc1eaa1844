// Where a compound file's bytes come from and go to: a file on disk, or a
// block of memory (tests, the fuzzer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ov {

// Bytes read at any offset.  The content must not change while it is used.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Exactly `size` bytes at `offset`; false on a short read or an error.
  virtual bool ReadAt(uint64_t offset, void* buffer, size_t size) const = 0;
};

// A source that can also be written at any offset, in place.
class ByteTarget : public ByteSource {
 public:
  virtual bool WriteAt(uint64_t offset, const void* data, size_t size) = 0;
  // What was written is on the disk when this returns true.
  virtual bool Sync() = 0;
};

// Bytes written one after the other.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool Write(const void* data, size_t size) = 0;
};

// A source over memory that the caller keeps alive.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, void* buffer, size_t size) const override {
    if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
    if (size > 0) std::memcpy(buffer, bytes_.data() + offset, size);
    return true;
  }

 private:
  std::string_view bytes_;
};

// A sink that appends to a string.
class MemorySink final : public ByteSink {
 public:
  explicit MemorySink(std::string* out) : out_(out) {}
  bool Write(const void* data, size_t size) override {
    out_->append(static_cast<const char*>(data), size);
    return true;
  }

 private:
  std::string* out_;
};

}  // namespace ov
