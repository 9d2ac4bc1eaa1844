/*
 * Writes a file from front to back through one Win32 handle, kept in handle_ between calls, where
 * -1 means that no file is open. Each Write goes on where the last one ended.
 */
#include <windows.h>

#include "platform/plain_file_writer.h"

namespace ov {

bool PlainFileWriter::Create(const std::string& path) {
  (void)Close();
  // A link planted under that name is refused, not followed.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<intptr_t>(h);
  return true;
}

bool PlainFileWriter::Write(const void* data, size_t size) {
  if (handle_ == -1) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // WriteFile counts in a DWORD, so a large buffer goes in pieces of at most 1 GiB: 2.5 GiB
    // takes at least three rounds.
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD done = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(handle_), p, chunk, &done, nullptr) || done == 0) return false;
    p += done;
    size -= done;
  }
  return true;
}

bool PlainFileWriter::Close() {
  if (handle_ == -1) return true;
  const bool ok = CloseHandle(reinterpret_cast<HANDLE>(handle_)) != 0;
  // Cleared even if CloseHandle fails, so a handle is never closed twice.
  handle_ = -1;
  return ok;
}

}  // namespace ov
