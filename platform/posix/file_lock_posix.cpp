#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/file_lock.h"

namespace ov {

// flock locks belong to the open file, so a second lock of this process is
// refused just like one of another process.  The lock file stays in place:
// removing it would let two holders lock two different files.
FileLockResult FileLock::TryLock(const std::string& path) {
  Unlock();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return FileLockResult::kFailed;
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? FileLockResult::kHeldElsewhere : FileLockResult::kFailed;
  }
  handle_ = fd;
  return FileLockResult::kAcquired;
}

void FileLock::Unlock() {
  if (handle_ == -1) return;
  ::close(static_cast<int>(handle_));  // releases the lock
  handle_ = -1;
}

}  // namespace ov
