/*
 * Reads and writes at explicit offsets with pread and pwrite, so no call depends on a shared file
 * position. Open closes the old file first and sets the members only once its checks pass, so a
 * failed Open leaves the object closed.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/random_access_file.h"

namespace ov {

bool RandomAccessFile::Open(const std::string& path, bool writable) {
  Close();
  const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // A folder can be opened with O_RDONLY, so this type check is what refuses it.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  handle_ = fd;
  size_ = static_cast<uint64_t>(st.st_size);
  writable_ = writable;
  return true;
}

void RandomAccessFile::Close() {
  if (handle_ != -1) ::close(static_cast<int>(handle_));
  handle_ = -1;
  size_ = 0;
  writable_ = false;
}

bool RandomAccessFile::ReadAt(uint64_t offset, void* buffer, size_t size) const {
  if (handle_ == -1) return false;
  char* p = static_cast<char*>(buffer);
  while (size > 0) {
    const ssize_t r = ::pread(static_cast<int>(handle_), p, size, static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    // Zero is the end of the file: 10 bytes at offset 95 of a 100-byte file fail here, with 5
    // already in the buffer.
    if (r <= 0) return false;
    p += r;
    size -= static_cast<size_t>(r);
    offset += static_cast<uint64_t>(r);
  }
  return true;
}

bool RandomAccessFile::WriteAt(uint64_t offset, const void* data, size_t size) {
  if (handle_ == -1 || !writable_) return false;
  const char* p = static_cast<const char*>(data);
  uint64_t at = offset;
  size_t left = size;
  while (left > 0) {
    const ssize_t w = ::pwrite(static_cast<int>(handle_), p, left, static_cast<off_t>(at));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    left -= static_cast<size_t>(w);
    at += static_cast<uint64_t>(w);
  }
  // From size 100, 20 bytes at 90 give 110; at 10 they leave 100.
  if (at > size_) size_ = at;
  return true;
}

bool RandomAccessFile::Sync() { return handle_ != -1 && writable_ && ::fsync(static_cast<int>(handle_)) == 0; }

}  // namespace ov
