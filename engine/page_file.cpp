#include "engine/page_file.h"

#include <fstream>
#include <new>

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
  std::ofstream outFile(path, std::ios::binary | std::ios::trunc);
  if (!outFile) return false;
  for (std::string_view piece : pieces)
    outFile.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  outFile.close();
  return !outFile.fail();
}

}  // namespace ov
