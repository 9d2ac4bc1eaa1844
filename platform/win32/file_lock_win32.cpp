#include <windows.h>

#include "platform/file_lock.h"

namespace ov {

// The lock is the lock file opened without sharing; it disappears when the
// last handle closes, also when the process dies.
FileLockResult FileLock::TryLock(const std::string& path) {
  Unlock();
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // Held open, or being deleted by the holder that just let go.
    const DWORD e = GetLastError();
    return e == ERROR_SHARING_VIOLATION || e == ERROR_ACCESS_DENIED ? FileLockResult::kHeldElsewhere
                                                                     : FileLockResult::kFailed;
  }
  handle_ = reinterpret_cast<intptr_t>(h);
  return FileLockResult::kAcquired;
}

void FileLock::Unlock() {
  if (handle_ == -1) return;
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

}  // namespace ov
