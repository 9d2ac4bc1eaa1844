#include "tests/support/scratch_folder.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/path.h"

namespace ov::testing {

ScratchFolder::ScratchFolder() {
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (;;) {
    std::ostringstream name;
    name << "ov-test-" << std::hex << random() << random();
    const std::filesystem::path p = base / name.str();
    std::error_code ec;
    if (std::filesystem::create_directory(p, ec)) {
      path_ = p.string() + kPathSeparatorText;
      return;
    }
  }
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *bytes = all.str();
  return true;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace ov::testing
