/*
 * Writes a file front to back through one descriptor: Create, any number of Write calls, then
 * Close, with handle_ at -1 while nothing is open.
 */
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/plain_file_writer.h"

namespace ov {

bool PlainFileWriter::Create(const std::string& path) {
  (void)Close();
  // O_NOFOLLOW refuses a symbolic link as the last component. Mode 0600 applies to a new file; an
  // existing one is emptied and keeps its mode.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  handle_ = fd;
  return true;
}

bool PlainFileWriter::Write(const void* data, size_t size) {
  if (handle_ == -1) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t w = ::write(static_cast<int>(handle_), p, size);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    size -= static_cast<size_t>(w);
  }
  return true;
}

bool PlainFileWriter::Close() {
  if (handle_ == -1) return true;
  const bool ok = ::close(static_cast<int>(handle_)) == 0;
  handle_ = -1;
  return ok;
}

}  // namespace ov
