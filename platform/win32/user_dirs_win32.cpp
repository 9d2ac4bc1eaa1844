/*
 * Finds the user's configuration and temporary folders and returns each with a trailing separator,
 * so a file name can be appended directly.
 */
#include <windows.h>

#include "platform/user_dirs.h"

namespace ov {
namespace {

std::string WithBackslash(std::string folder) {
  // A forward slash counts as an ending too: "C:\Temp" gains a backslash, "C:/Temp/" stays.
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

}  // namespace

bool UserConfigFolder(std::string* folder) {
  char buffer[MAX_PATH + 1];
  const DWORD n = GetEnvironmentVariableA("APPDATA", buffer, sizeof buffer);
  // A result as large as the buffer or larger is the size needed, not a path.
  if (n == 0 || n >= sizeof buffer) return false;
  *folder = WithBackslash(std::string(buffer, n));
  return true;
}

// The user's own temporary folder: Windows gives every user a private one.
bool PrivateTempFolder(std::string* folder) {
  char buffer[MAX_PATH + 1];
  const DWORD n = GetTempPathA(sizeof buffer, buffer);
  if (n == 0 || n >= sizeof buffer) return false;
  *folder = WithBackslash(std::string(buffer, n));
  return true;
}

}  // namespace ov
