#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"

namespace ov {
namespace {

// The folder of `path`, for syncing the rename.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

bool AtomicFileWriter::OpenTemp() {
  // A leftover of an interrupted replace is ours to replace; a link there
  // is refused rather than followed.
  const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return false;
  handle_ = fd;
  return true;
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
  if (handle_ == -1 || finished_) return false;
  if (!WriteAll(static_cast<int>(handle_), static_cast<const char*>(data), size)) return false;
  written_ += size;
  Notify(AtomicFileStage::kWriting, written_);
  return true;
}

bool AtomicFileWriter::Finish() {
  if (handle_ == -1 || finished_) return false;
  const int fd = static_cast<int>(handle_);
  const bool synced = ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  handle_ = -1;
  finished_ = synced && closed;
  return finished_;
}

bool AtomicFileWriter::RenameOnce(bool* transient) {
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    *transient = errno == EINTR || errno == EBUSY;
    return false;
  }
  // The rename itself reaches the disk with the folder.
  const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return true;
}

void AtomicFileWriter::Abandon() {
  if (handle_ != -1) {
    ::close(static_cast<int>(handle_));
    handle_ = -1;
  }
  if (!temp_.empty() && !committed_) ::unlink(temp_.c_str());
  finished_ = false;
}

bool FileExistsAt(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool RenameFileNoReplace(const std::string& from, const std::string& to) {
  // renameat2 with RENAME_NOREPLACE is not there on every file system; the
  // callers hold the lock of the folder's settings, so a check suffices.
  if (FileExistsAt(to)) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool DeleteFileAt(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

}  // namespace ov
