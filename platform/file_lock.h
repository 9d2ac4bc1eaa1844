// An exclusive lock held on a lock file for as long as the object lives: a
// second holder, in this process or another, is refused at once.  The lock
// file is a file of its own, so replacing the file it guards never undoes
// the lock.  The lock goes with the process when it ends.
#pragma once

#include <cstdint>
#include <string>

namespace ov {

enum class FileLockResult {
  kAcquired,
  kHeldElsewhere,  // another holder has the lock
  kFailed,         // the lock file cannot be made (no folder, no access)
};

class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { Unlock(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Creates `path` when needed and locks it, without waiting.
  [[nodiscard]] FileLockResult TryLock(const std::string& path);
  void Unlock();
  bool IsLocked() const { return handle_ != -1; }

 private:
  intptr_t handle_ = -1;
};

}  // namespace ov
