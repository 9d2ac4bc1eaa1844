/*
 * Answers size and last-write queries from remembered values, calling Examine only when one is
 * kUnknown, and reads whole files through a LocalFile in 16 KiB pieces.
 */
#include "platform/files.h"

#include <new>

namespace ov {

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

}  // namespace ov
