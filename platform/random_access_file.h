// A file opened for reading at any offset.  The file may be renamed, and
// the name it had replaced, while it is open.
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

  [[nodiscard]] bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return handle_ != -1; }
  // The size when the file was opened.
  uint64_t Size() const { return size_; }
  // Reads exactly `size` bytes at `offset`; false on a short read or error.
  [[nodiscard]] bool ReadAt(uint64_t offset, void* buffer, size_t size) const;

 private:
  intptr_t handle_ = -1;
  uint64_t size_ = 0;
};

}  // namespace ov
