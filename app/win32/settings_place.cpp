#include "app/win32/settings_place.h"

#include <windows.h>
#include <shlobj.h>

#include "platform/files.h"
#include "tasks/settings_file.h"

namespace ov {

namespace {

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

}  // namespace

std::string ChooseSettingsPath(const std::string& currentFolder, const std::string& programFolder,
                               const std::string& appDataFolder) {
  const std::string here = WithSeparator(currentFolder) + kSettingsFileName;
  if (IsLocalFile(here.c_str())) return here;
  if (!programFolder.empty()) {
    const std::string marker = WithSeparator(programFolder) + kPortableMarker;
    if (IsLocalFile(marker.c_str())) return WithSeparator(programFolder) + kSettingsFileName;
  }
  if (appDataFolder.empty()) return here;
  std::string folder = WithSeparator(appDataFolder) + "Fenwright";
  CreateDirectoryA(folder.c_str(), nullptr);
  folder += "\\Ottervane";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder + "\\" + kSettingsFileName;
}

std::string ChooseSettingsPath() {
  char current[MAX_PATH] = {};
  const DWORD n = GetCurrentDirectoryA(sizeof current, current);
  if (n == 0 || n >= sizeof current) current[0] = '\0';
  char program[MAX_PATH] = {};
  const DWORD m = GetModuleFileNameA(nullptr, program, sizeof program);
  std::string programFolder = m > 0 && m < sizeof program ? std::string(program, m) : std::string();
  const size_t cut = programFolder.rfind('\\');
  programFolder = cut == std::string::npos ? std::string() : programFolder.substr(0, cut + 1);
  // %APPDATA% as the environment has it (what a script or a test sets),
  // else as the shell knows it.
  char appData[MAX_PATH] = {};
  const DWORD a = GetEnvironmentVariableA("APPDATA", appData, sizeof appData);
  if ((a == 0 || a >= sizeof appData) &&
      FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, appData)))
    appData[0] = '\0';
  return ChooseSettingsPath(current, programFolder, appData);
}

}  // namespace ov
