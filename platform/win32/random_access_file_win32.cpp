/*
 * Reads and writes an existing file at offsets the caller gives, so no call depends on where an
 * earlier one left the file pointer. Open fills the handle, the size and the writable flag
 * together, and the other methods test them before touching the file.
 */
#include <windows.h>

#include "platform/random_access_file.h"

namespace ov {

// Shared for deleting too, so that the file may be renamed (and a replace
// may take its old name) while it is open.
bool RandomAccessFile::Open(const std::string& path, bool writable) {
  Close();
  const DWORD access = writable ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  HANDLE h = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  // The members are set only once the size is known, so a failed Open leaves the object closed.
  if (!GetFileSizeEx(h, &size) || size.QuadPart < 0) {
    CloseHandle(h);
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(h);
  size_ = static_cast<uint64_t>(size.QuadPart);
  writable_ = writable;
  return true;
}

void RandomAccessFile::Close() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
  size_ = 0;
  writable_ = false;
}

bool RandomAccessFile::ReadAt(uint64_t offset, void* buffer, size_t size) const {
  if (handle_ == -1) return false;
  char* p = static_cast<char*>(buffer);
  while (size > 0) {
    // On a handle opened without FILE_FLAG_OVERLAPPED the call still blocks; the structure only
    // carries the position, split into two halves. Offset 0x100000005 gives Offset 5 and
    // OffsetHigh 1.
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD got = 0;
    // Reaching the end of the file before size bytes are read is a failure, though the buffer may
    // already be partly filled.
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), p, chunk, &got, &at) || got == 0) return false;
    p += got;
    size -= got;
    offset += got;
  }
  return true;
}

bool RandomAccessFile::WriteAt(uint64_t offset, const void* data, size_t size) {
  if (handle_ == -1 || !writable_) return false;
  const char* p = static_cast<const char*>(data);
  uint64_t at = offset;
  size_t left = size;
  while (left > 0) {
    OVERLAPPED where = {};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD done = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(handle_), p, chunk, &done, &where) || done == 0) return false;
    p += done;
    left -= done;
    at += done;
  }
  // Only a write that ends past the known size moves it: with size 100, 20 bytes at 90 make it
  // 110, while 20 bytes at 10 leave it.
  if (at > size_) size_ = at;
  return true;
}

bool RandomAccessFile::Sync() {
  return handle_ != -1 && writable_ && FlushFileBuffers(reinterpret_cast<HANDLE>(handle_)) != 0;
}

}  // namespace ov
