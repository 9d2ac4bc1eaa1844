/*
 * Makes a uniquely named directory under the system's temporary one, writes and reads whole files
 * byte for byte, and deletes the tree on destruction. The constructor leaves path_ with a
 * separator at its end, which lets Write form a file's path by plain concatenation.
 */
#include "tests/support/page_folder.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/path.h"

namespace ov {

namespace fs = std::filesystem;

PageFolder::PageFolder() {
  static std::atomic<unsigned> counter{0};
  // Tests run as parallel processes: the name mixes time, chance and a count.
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const unsigned chance = std::random_device{}();
  const fs::path dir =
      fs::temp_directory_path() / ("ov-test-" + std::to_string(stamp) + "-" + std::to_string(chance) + "-" +
                                   std::to_string(counter.fetch_add(1)));
  fs::create_directories(dir);
  path_ = dir.string();
  if (path_.back() != kPathSeparator) path_ += kPathSeparator;
}

PageFolder::~PageFolder() {
  std::error_code ec;
  // Passing ec keeps a failed removal from throwing out of the destructor, which would end the
  // process.
  fs::remove_all(fs::path(path_), ec);
}

// The stream's destructor flushes and closes the file on return, so a test can read it back at
// once.
std::string PageFolder::Write(const std::string& name, const std::string& bytes) const {
  const std::string file = path_ + name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file;
}

std::string PageFolder::Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace ov
