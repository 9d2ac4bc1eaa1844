#include "tests/support/temp_folder.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace ov::testing {

namespace fs = std::filesystem;

namespace {

constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);

}  // namespace

TempFolder::TempFolder() {
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) return;
  // Tests run as parallel processes: the name mixes time, chance and a count.
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path p = base / ("ov-test-" + std::to_string(stamp) + "-" + std::to_string(random()) + "-" +
                               std::to_string(counter.fetch_add(1)));
    if (fs::create_directory(p, ec) && !ec) {
      path_ = p.string() + kSeparator;
      return;
    }
  }
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
  if (!ec) return;
  // A read-only file (or a folder without write permission) stood in the
  // way: everything but links is made writable, then removed again.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code ignored;
    if (!it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ec);
}

std::string TempFolder::Sub(const std::string& name) const {
  std::string out = path_;
  for (char c : name) out.push_back(c == '/' ? kSeparator : c);
  return out;
}

std::string TempFolder::Write(const std::string& name, const std::string& bytes) const {
  const std::string file = Sub(name);
  WriteTextFile(file, bytes);
  return file;
}

bool WriteTextFile(const std::string& path, const std::string& content) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(content.data(), static_cast<std::streamsize>(content.size()));
  return static_cast<bool>(f);
}

std::string ReadTextFile(const std::string& path) {
  std::string bytes;
  return ReadWholeFile(path, &bytes) ? bytes : "<missing>";
}

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *bytes = all.str();
  return true;
}

}  // namespace ov::testing
