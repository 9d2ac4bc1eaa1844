// A file opened for reading (and, when asked, writing) at any offset.  The
// file may be renamed, and the name it had replaced, while it is open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ov {

class RandomAccessFile {
 public:
  RandomAccessFile() = default;
  ~RandomAccessFile() { Close(); }
  RandomAccessFile(const RandomAccessFile&) = delete;
  RandomAccessFile& operator=(const RandomAccessFile&) = delete;

  // With `writable`, WriteAt and Sync may be used too.
  [[nodiscard]] bool Open(const std::string& path, bool writable = false);
  void Close();
  bool IsOpen() const { return handle_ != -1; }
  // The size when the file was opened, grown by writes past its end.
  uint64_t Size() const { return size_; }
  // Reads exactly `size` bytes at `offset`; false on a short read or error.
  [[nodiscard]] bool ReadAt(uint64_t offset, void* buffer, size_t size) const;
  // Writes all of `data` at `offset`; false on error or when not writable.
  [[nodiscard]] bool WriteAt(uint64_t offset, const void* data, size_t size);
  // What was written is on the disk when this returns true.
  [[nodiscard]] bool Sync();

 private:
  intptr_t handle_ = -1;
  uint64_t size_ = 0;
  bool writable_ = false;
};

}  // namespace ov
