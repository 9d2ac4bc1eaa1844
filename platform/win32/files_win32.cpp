// Local files on Windows: CreateFileA with share mode 0.
#include <windows.h>

#include <new>
#include <string>

#include "platform/files.h"

namespace ov {
namespace {

// Opens the file at `path` itself, never what a reparse point there (a
// symbolic link, a junction) leads to: one found when writing is removed
// and the file made in its place; one found when reading is no file.
HANDLE Open(const char* path, DWORD access, DWORD disposition) {
  if (!path || !*path) return INVALID_HANDLE_VALUE;
  for (int tries = 0; tries < 2; ++tries) {
    HANDLE h = CreateFileA(path, access | FILE_READ_ATTRIBUTES, 0, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return h;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return h;
    CloseHandle(h);
    if (disposition == OPEN_EXISTING || !DeleteFileA(path)) break;
  }
  SetLastError(ERROR_ACCESS_DENIED);
  return INVALID_HANDLE_VALUE;
}

// Notes why the call that set the last error failed; false, for the
// caller's return.
bool Failed(DWORD error) {
  LocalFileError e = LocalFileError::Other;
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
    e = LocalFileError::NoSpace;
  if (error == ERROR_WRITE_PROTECT) e = LocalFileError::ReadOnly;
  if (error == ERROR_ACCESS_DENIED) e = LocalFileError::Denied;
  files_detail::NoteError(e);
  return false;
}

}  // namespace

LocalFile::~LocalFile() {
  Close();
}

// The size and the last-write time are asked for when first needed, in one
// call that gives both; that call needs the right to read the attributes,
// which writing alone does not give.
bool LocalFile::OpenForWriting(const char* path) {
  Close();
  HANDLE h = Open(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, OPEN_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) return Failed(GetLastError());
  handle_ = h;
  position_ = 0;
  return true;
}

bool LocalFile::OpenForReading(const char* path) {
  Close();
  HANDLE h = Open(path, GENERIC_READ, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = h;
  position_ = 0;
  return true;
}

bool LocalFile::IsOpen() const {
  return handle_ != nullptr;
}

bool LocalFile::Close() {
  bool ok = true;
  if (handle_) {
    ok = CloseHandle(handle_) != 0 || Failed(GetLastError());
    handle_ = nullptr;
  }
  Forget();
  return ok;
}

bool LocalFile::Seek(uint64_t offset) {
  if (!handle_) return false;
  // Saves a system call when reads or writes follow one another. It relies on position_ matching
  // the real file pointer, so whatever leaves that in doubt must set kUnknown.
  if (offset == position_) return true;
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) {
    position_ = kUnknown;
    return false;
  }
  position_ = offset;
  return true;
}

bool LocalFile::Write(const void* data, uint32_t size) {
  if (!handle_) return false;
  lastWrite_ = kUnknown;
  if (files_detail::WriteFaultHits(size)) {
    position_ = size_ = kUnknown;
    return false;
  }
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(handle_, p, size, &written, nullptr) || written == 0) {
      const DWORD error = written == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : GetLastError();
      position_ = size_ = kUnknown;
      return Failed(error);
    }
    p += written;
    size -= written;
    if (position_ != kUnknown) position_ += written;
  }
  if (position_ == kUnknown) {
    size_ = kUnknown;
  } else if (size_ != kUnknown && position_ > size_) {
    size_ = position_;
  }
  return true;
}

bool LocalFile::Read(void* data, uint32_t size, uint32_t* read) {
  *read = 0;
  if (!handle_) return false;
  DWORD n = 0;
  // At the end of the file ReadFile succeeds with n = 0, so the caller sees true with *read = 0.
  if (!ReadFile(handle_, data, size, &n, nullptr)) {
    position_ = kUnknown;
    return false;
  }
  *read = n;
  if (position_ != kUnknown) position_ += n;
  return true;
}

bool LocalFile::TruncateHere() {
  if (!handle_) return false;
  lastWrite_ = kUnknown;
  if (!SetEndOfFile(handle_)) {
    size_ = kUnknown;
    return Failed(GetLastError());
  }
  size_ = position_;  // unknown with the position
  return true;
}

// Fills both remembered values from one call; on failure they stay as they were.
bool LocalFile::Examine() const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!handle_ || !GetFileInformationByHandle(handle_, &info)) return false;
  size_ = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  lastWrite_ = (uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
  return true;
}

bool LocalFile::SetLastWriteTime(const FILETIME& utc) {
  if (!handle_) return false;
  lastWrite_ = kUnknown;  // as the file system keeps it, which may be coarser
  ::FILETIME w;
  w.dwLowDateTime = utc.dwLowDateTime;
  w.dwHighDateTime = utc.dwHighDateTime;
  // The two null pointers leave the creation and access times as they are.
  return SetFileTime(handle_, nullptr, nullptr, &w) != 0;
}

bool DeleteLocalFile(const char* path) {
  return path && DeleteFileA(path) != 0;
}

bool ReplaceLocalFile(const char* from, const char* to) {
  return from && to && (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0 || Failed(GetLastError()));
}

bool LocalPathExists(const char* path) {
  return path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool IsLocalFile(const char* path) {
  if (!path) return false;
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

bool WriteAll(HANDLE h, const char* p, size_t size) {
  while (size > 0) {
    // Keeps each count within WriteFile's 32 bits; size_t may hold more.
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(h, p, chunk, &written, nullptr) || written == 0) return false;
    p += written;
    size -= written;
  }
  return true;
}

}  // namespace

// Small pieces are gathered into a buffer, so a page cut at every link
// still goes out in a few large writes.
bool WriteNewFile(const char* path, const std::string_view* pieces, size_t count) {
  if (!path || !*path) return false;
  // CREATE_ALWAYS empties an existing file at once, and a later failure leaves what was written so
  // far in place. Unlike Open, this lets others read and write the file meanwhile.
  HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  constexpr size_t kGather = 64 * 1024;
  bool ok = true;
  try {
    std::string gathered;
    gathered.reserve(kGather);
    for (size_t i = 0; ok && i < count; ++i) {
      const std::string_view piece = pieces[i];
      // The buffer goes out first when the next piece does not fit, which keeps the pieces in
      // order: with 60000 bytes gathered, a piece of 10000 would pass 65536, so it starts a new
      // buffer.
      if (gathered.size() + piece.size() > kGather) {
        ok = WriteAll(h, gathered.data(), gathered.size());
        gathered.clear();
      }
      if (!ok) break;
      // A piece this large skips the buffer, which is empty here: had it held even one byte, the
      // test above would have written it out.
      if (piece.size() >= kGather) {
        ok = WriteAll(h, piece.data(), piece.size());
      } else {
        gathered.append(piece);
      }
    }
    if (ok) ok = WriteAll(h, gathered.data(), gathered.size());
  } catch (const std::bad_alloc&) {
    // Caught here so that the handle is still closed below.
    ok = false;
  }
  // CloseHandle stands first so that it runs even when ok is false; a failed close fails the whole
  // write.
  return CloseHandle(h) != 0 && ok;
}

bool MakeFoldersBelow(const char* root, const char* localPath) {
  if (!root || !localPath) return false;
  const std::string path = localPath;
  std::string base = root;
  while (base.size() > 1 && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  if (path.size() <= base.size() || _strnicmp(path.c_str(), base.c_str(), base.size()) != 0 ||
      (path[base.size()] != '\\' && path[base.size()] != '/'))
    return true;  // not below root: nothing of the mirror to guard
  // The root and the folders above it are the user's, links and all.
  if (GetFileAttributesA(base.c_str()) == INVALID_FILE_ATTRIBUTES && !CreateFolders((base + "\\-").c_str()))
    return Failed(GetLastError());
  for (size_t at = path.find_first_of("\\/", base.size() + 1); at != std::string::npos;
       at = path.find_first_of("\\/", at + 1)) {
    const std::string folder = path.substr(0, at);
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      // A link of someone else's where the mirror has a folder: the link
      // goes, never what it leads to.
      const bool removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryA(folder.c_str()) != 0
                                                                   : DeleteFileA(folder.c_str()) != 0;
      if (!removed) return Failed(GetLastError());
      attributes = INVALID_FILE_ATTRIBUTES;
    }
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return Failed(GetLastError());
    } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return Failed(ERROR_DIRECTORY);
    }
  }
  return true;
}

FolderResult CreateFolder(const char* path) {
  if (!path) return FolderResult::Failed;
  if (CreateDirectoryA(path, nullptr)) return FolderResult::Created;
  // A plain file of that name gives the same error, so AlreadyExists does not prove that a folder
  // is there.
  return GetLastError() == ERROR_ALREADY_EXISTS ? FolderResult::AlreadyExists : FolderResult::Failed;
}

}  // namespace ov
