// Local files on Windows: CreateFileA with share mode 0.
#include <windows.h>

#include "platform/files.h"

namespace ov {
namespace {

HANDLE Open(const char* path, DWORD access, DWORD disposition) {
  if (!path || !*path) return INVALID_HANDLE_VALUE;
  return CreateFileA(path, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

LocalFile::~LocalFile() {
  Close();
}

bool LocalFile::OpenForWriting(const char* path) {
  Close();
  HANDLE h = Open(path, GENERIC_WRITE, OPEN_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = h;
  return true;
}

bool LocalFile::OpenForReading(const char* path) {
  Close();
  HANDLE h = Open(path, GENERIC_READ, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = h;
  return true;
}

bool LocalFile::IsOpen() const {
  return handle_ != nullptr;
}

void LocalFile::Close() {
  if (handle_) {
    CloseHandle(handle_);
    handle_ = nullptr;
  }
}

bool LocalFile::Seek(uint64_t offset) {
  if (!handle_) return false;
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) != 0;
}

bool LocalFile::Write(const void* data, uint32_t size) {
  if (!handle_) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(handle_, p, size, &written, nullptr) || written == 0) return false;
    p += written;
    size -= written;
  }
  return true;
}

bool LocalFile::Read(void* data, uint32_t size, uint32_t* read) {
  *read = 0;
  if (!handle_) return false;
  DWORD n = 0;
  if (!ReadFile(handle_, data, size, &n, nullptr)) return false;
  *read = n;
  return true;
}

bool LocalFile::TruncateHere() {
  return handle_ && SetEndOfFile(handle_) != 0;
}

bool LocalFile::Size(uint64_t* size) const {
  LARGE_INTEGER s;
  if (!handle_ || !GetFileSizeEx(handle_, &s)) return false;
  *size = static_cast<uint64_t>(s.QuadPart);
  return true;
}

bool LocalFile::LastWriteTime(FILETIME* utc) const {
  ::FILETIME w;
  if (!handle_ || !GetFileTime(handle_, nullptr, nullptr, &w)) return false;
  utc->dwLowDateTime = w.dwLowDateTime;
  utc->dwHighDateTime = w.dwHighDateTime;
  return true;
}

bool LocalFile::SetLastWriteTime(const FILETIME& utc) {
  if (!handle_) return false;
  ::FILETIME w;
  w.dwLowDateTime = utc.dwLowDateTime;
  w.dwHighDateTime = utc.dwHighDateTime;
  return SetFileTime(handle_, nullptr, nullptr, &w) != 0;
}

bool DeleteLocalFile(const char* path) {
  return path && DeleteFileA(path) != 0;
}

bool ReplaceLocalFile(const char* from, const char* to) {
  return from && to && MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

bool LocalPathExists(const char* path) {
  return path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool IsLocalFile(const char* path) {
  if (!path) return false;
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

FolderResult CreateFolder(const char* path) {
  if (!path) return FolderResult::Failed;
  if (CreateDirectoryA(path, nullptr)) return FolderResult::Created;
  return GetLastError() == ERROR_ALREADY_EXISTS ? FolderResult::AlreadyExists : FolderResult::Failed;
}

}  // namespace ov
