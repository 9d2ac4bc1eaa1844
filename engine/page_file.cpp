#include "engine/page_file.h"

#include <algorithm>
#include <new>

#include "platform/files.h"
#include "platform/random_access_file.h"

namespace ov {

// Read at one offset in one go, with the size the open gave: no seeks.  The
// file is shared: a page may be read while it is renamed or replaced.
PageFileResult ReadPageFile(const std::string& path, uint64_t limit, std::string* out) {
  RandomAccessFile file;
  if (!file.Open(path)) return PageFileResult::NotOpened;
  const uint64_t size = file.Size();
  if (size > limit) return PageFileResult::TooLarge;
  try {
    out->resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return PageFileResult::OutOfMemory;
  }
  if (size > 0 && !file.ReadAt(0, out->data(), static_cast<size_t>(size))) return PageFileResult::NotOpened;
  return PageFileResult::Ok;
}

PageFileResult ReadOpenPageFile(LocalFile& file, uint64_t limit, std::string* out) {
  constexpr uint32_t kMostPerRead = uint32_t{1} << 30;
  uint64_t size = 0;
  if (!file.IsOpen() || !file.Size(&size)) return PageFileResult::NotOpened;
  if (size > limit) return PageFileResult::TooLarge;
  try {
    out->resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return PageFileResult::OutOfMemory;
  }
  // A file that ends before its size is no whole page.
  for (size_t at = 0; at < out->size();) {
    const auto want = static_cast<uint32_t>(std::min<size_t>(out->size() - at, kMostPerRead));
    uint32_t read = 0;
    if (!file.Read(out->data() + at, want, &read) || read == 0) return PageFileResult::NotOpened;
    at += read;
  }
  return PageFileResult::Ok;
}

bool WritePageFile(const std::string& path, const std::vector<std::string_view>& pieces) {
  // Written beside the page and put in its place in one step, so a write
  // that fails (a full disk, say) leaves the page as it was.  A name with
  // "{" is never a URL's (local_name.h).
  const std::string beside = path + "{w}";
  if (WriteNewFile(beside.c_str(), pieces.data(), pieces.size()) && ReplaceLocalFile(beside.c_str(), path.c_str()))
    return true;
  (void)DeleteLocalFile(beside.c_str());
  return false;
}

}  // namespace ov
