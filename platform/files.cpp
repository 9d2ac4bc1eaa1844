#include "platform/files.h"

#include <atomic>
#include <new>

#include "platform/path.h"

namespace ov {

namespace {
thread_local LocalFileError t_lastError = LocalFileError::None;
// The write fault of SetLocalWriteFault: its error (None: none) and the
// bytes still written before it hits.
std::atomic<LocalFileError> g_faultError{LocalFileError::None};
std::atomic<uint64_t> g_faultAfter{0};
}  // namespace

LocalFileError LastLocalFileError() {
  return t_lastError;
}

void SetLocalWriteFault(LocalFileError error, uint64_t afterBytes) {
  g_faultAfter.store(afterBytes);
  g_faultError.store(error);
}

namespace files_detail {

void NoteError(LocalFileError error) {
  t_lastError = error;
}

bool WriteFaultHits(uint32_t size) {
  const LocalFileError error = g_faultError.load(std::memory_order_relaxed);
  if (error == LocalFileError::None) return false;
  uint64_t left = g_faultAfter.load();
  for (;;) {
    if (left < size) {
      g_faultAfter.store(0);  // a disk that is full stays full
      NoteError(error);
      return true;
    }
    if (g_faultAfter.compare_exchange_weak(left, left - size)) return false;
  }
}

}  // namespace files_detail

void LocalFile::Forget() {
  position_ = size_ = lastWrite_ = kUnknown;
}

bool LocalFile::Size(uint64_t* size) const {
  if (!IsOpen() || (size_ == kUnknown && !Examine())) return false;
  *size = size_;
  return true;
}

bool LocalFile::LastWriteTime(FILETIME* utc) const {
  if (!IsOpen() || (lastWrite_ == kUnknown && !Examine())) return false;
  *utc = U64ToFileTime(lastWrite_);
  return true;
}

bool ReadWholeFile(const char* path, std::string* text) {
  LocalFile f;
  if (!f.OpenForReading(path)) return false;
  // *text is assigned only after the last read, so a failed read or allocation leaves it as it
  // was.
  try {
    std::string out;
    char buf[16384];
    for (;;) {
      uint32_t n = 0;
      if (!f.Read(buf, sizeof buf, &n)) return false;
      if (n == 0) break;
      out.append(buf, n);
    }
    *text = std::move(out);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool GetLocalFileInfo(const char* localPath, uint64_t* size, SYSTEMTIME* lastWrite) {
  LocalFile file;
  return GetLocalFileInfo(localPath, size, lastWrite, &file);
}

bool GetLocalFileInfo(const char* localPath, uint64_t* size, SYSTEMTIME* lastWrite, LocalFile* file) {
  if (!file->OpenForReading(localPath)) {
    *lastWrite = SYSTEMTIME{};
    return false;
  }
  FILETIME written;
  if (!file->LastWriteTime(&written) || !FileTimeToSystemTime(written, lastWrite)) *lastWrite = SYSTEMTIME{};
  uint64_t bytes = 0;
  *size = file->Size(&bytes) ? bytes : 0;
  return true;
}

bool CreateFolders(const char* localPath) {
  if (!localPath) return false;
  const std::string path = localPath;
  const size_t first = path.find(kPathSeparator);
  const size_t last = path.rfind(kPathSeparator);
  if (first == std::string::npos) return true;  // a bare file name: nothing to make
  // Most files go into a folder that earlier files made already: one try
  // at the file's own folder settles that; the walk makes what is missing.
  if (last > first && CreateFolder(path.substr(0, last).c_str()) != FolderResult::Failed) return true;
  std::string folder = path.substr(0, first);
  size_t at = first + 1;
  while (at <= last) {
    size_t next = path.find(kPathSeparator, at);
    folder += kPathSeparator;
    folder.append(path, at, next - at);
    if (CreateFolder(folder.c_str()) == FolderResult::Failed) return false;
    at = next + 1;
  }
  return true;
}

}  // namespace ov
