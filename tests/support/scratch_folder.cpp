/*
 * Gives a test a directory with a random name, an environment variable that is restored at scope
 * end, and helpers that move whole files in binary mode. Both classes do their work in the
 * constructor and undo it in the destructor.
 */
#include "tests/support/scratch_folder.h"

#include <cstdlib>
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
    // True only when this call made the directory, so a name already taken leads to another draw
    // and never to a shared folder.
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

namespace {

void SetEnv(const std::string& name, const char* value) {
#ifdef _WIN32
  // On Windows an empty value removes the variable, so null and "" have the same effect here.
  _putenv_s(name.c_str(), value != nullptr ? value : "");
#else
  if (value != nullptr)
    ::setenv(name.c_str(), value, 1);
  else
    ::unsetenv(name.c_str());
#endif
}

}  // namespace

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  const char* old = std::getenv(name);
  hadOld_ = old != nullptr;
  // Copied before SetEnv runs, since changing the environment may invalidate the pointer from
  // getenv.
  if (hadOld_) old_ = old;
  SetEnv(name_, value);
}

ScopedEnv::~ScopedEnv() { SetEnv(name_, hadOld_ ? old_.c_str() : nullptr); }

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  // An empty file sets failbit on `all`, but its text is still empty and the result is true.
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
