/*
 * Finds the user's configuration folder and a private temporary folder, both returned with a
 * trailing slash so that a name can be appended directly. Environment variables are tried first
 * and count only when absolute. UserConfigFolder just builds a path, while PrivateTempFolder also
 * checks its folder and creates the fallback one if needed.
 */
#include <errno.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/user_dirs.h"

namespace ov {
namespace {

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

const char* AbsoluteEnv(const char* name) {
  const char* v = ::getenv(name);
  return v != nullptr && v[0] == '/' ? v : nullptr;
}

// A real folder (not a link) of this user that nobody else may enter.
bool IsPrivateFolder(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  // Any group or other bit fails: 0700 passes, 0750 leaves 050.
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

bool UserConfigFolder(std::string* folder) {
  if (const char* xdg = AbsoluteEnv("XDG_CONFIG_HOME")) {
    *folder = WithSlash(xdg);
    return true;
  }
  const char* home = AbsoluteEnv("HOME");
  if (home == nullptr) {
    const passwd* pw = ::getpwuid(::getuid());
    if (pw == nullptr || pw->pw_dir == nullptr || pw->pw_dir[0] != '/') return false;
    home = pw->pw_dir;
  }
  *folder = WithSlash(home) + ".config/";
  return true;
}

bool PrivateTempFolder(std::string* folder) {
  if (const char* runtime = AbsoluteEnv("XDG_RUNTIME_DIR")) {
    if (IsPrivateFolder(runtime)) {
      *folder = WithSlash(runtime);
      return true;
    }
  }
  const char* tmp = AbsoluteEnv("TMPDIR");
  // For user 1000 this is "/tmp/ottervane-1000". It has no trailing slash yet, because with one
  // lstat would follow a symbolic link instead of reporting it.
  const std::string path = WithSlash(tmp != nullptr ? tmp : "/tmp") + "ottervane-" + std::to_string(::getuid());
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  // Ours but left open by a wider umask or by hand: close it again.
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
  // `st` predates the chmod, so the folder is examined afresh.
  if (!IsPrivateFolder(path)) return false;
  *folder = WithSlash(path);
  return true;
}

}  // namespace ov
