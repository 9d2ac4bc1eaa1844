#include "engine/page_file.h"

#include <fstream>
#include <new>

#include "platform/files.h"

namespace ov {

PageFileResult ReadPageFile(const std::string& path, uint64_t limit, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return PageFileResult::NotOpened;
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  if (end < 0) return PageFileResult::NotOpened;
  const auto size = static_cast<uint64_t>(end);
  if (size > limit) return PageFileResult::TooLarge;
  in.seekg(0, std::ios::beg);
  try {
    out->resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return PageFileResult::OutOfMemory;
  }
  if (size > 0 && !in.read(out->data(), static_cast<std::streamsize>(size))) return PageFileResult::NotOpened;
  return PageFileResult::Ok;
}

bool WritePageFile(const std::string& path, const std::vector<std::string_view>& pieces) {
  // Written beside the page and put in its place in one step, so a write
  // that fails (a full disk, say) leaves the page as it was.  A name with
  // "{" is never a URL's (local_name.h).
  const std::string beside = path + "{w}";
  {
    std::ofstream outFile(beside, std::ios::binary | std::ios::trunc);
    if (!outFile) return false;
    for (std::string_view piece : pieces)
      outFile.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    outFile.close();
    if (!outFile.fail() && ReplaceLocalFile(beside.c_str(), path.c_str())) return true;
  }
  (void)DeleteLocalFile(beside.c_str());
  return false;
}

}  // namespace ov
