/*
 * Writes the new content to temp_, flushes and closes it, and only then moves it over target_, so
 * the target's name does not lead to a half-written file. The order is OpenTemp, Write as often as
 * needed, Finish, RenameOnce; Abandon closes and cleans up. A handle_ of -1 means that no file is
 * open.
 */
#include <windows.h>

#include "platform/atomic_file.h"

namespace ov {
namespace {

HANDLE AsHandle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

}  // namespace

bool AtomicFileWriter::OpenTemp() {
  HANDLE h = CreateFileA(temp_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<intptr_t>(h);
  return true;
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
  if (handle_ == -1 || finished_) return false;
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  while (left > 0) {
    // WriteFile takes a 32-bit count, so 3 GiB go out in three calls of at most 1 GiB.
    const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD done = 0;
    // Zero bytes written counts as failure, or the loop might never end.
    if (!WriteFile(AsHandle(handle_), p, chunk, &done, nullptr) || done == 0) return false;
    p += done;
    left -= done;
  }
  written_ += size;
  Notify(AtomicFileStage::kWriting, written_);
  return true;
}

bool AtomicFileWriter::Finish() {
  if (handle_ == -1 || finished_) return false;
  const bool flushed = FlushFileBuffers(AsHandle(handle_)) != 0;
  // Closes even when the flush failed, so the handle is not leaked; a second Finish then returns
  // false.
  const bool closed = CloseHandle(AsHandle(handle_)) != 0;
  handle_ = -1;
  finished_ = flushed && closed;
  return finished_;
}

bool AtomicFileWriter::RenameOnce(bool* transient) {
  if (MoveFileExA(temp_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  // Another program holding the target open gives one of these for as long
  // as it does (a read-only target gives one of them too, and fails after
  // the second); a missing folder is not worth a second try.
  const DWORD e = GetLastError();
  *transient = e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION || e == ERROR_ACCESS_DENIED ||
               e == ERROR_USER_MAPPED_FILE;
  return false;
}

void AtomicFileWriter::Abandon() {
  if (handle_ != -1) {
    // The file was opened without sharing, so it must be closed before it can be deleted.
    CloseHandle(AsHandle(handle_));
    handle_ = -1;
  }
  if (!temp_.empty() && !committed_) DeleteFileA(temp_.c_str());
  finished_ = false;
}

bool FileExistsAt(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool RenameFileNoReplace(const std::string& from, const std::string& to) {
  // Without the replace flag the move fails when `to` exists.
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool DeleteFileAt(const std::string& path) {
  if (DeleteFileA(path.c_str())) return true;
  const DWORD e = GetLastError();
  // A file that is already gone counts as deleted.
  return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
}

}  // namespace ov
