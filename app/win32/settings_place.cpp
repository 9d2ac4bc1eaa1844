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

bool FolderWritable(const std::string& folder) {
  const std::string dir = WithSeparator(folder);
  char probe[MAX_PATH];
  if (!GetTempFileNameA(dir.empty() ? "." : dir.c_str(), "ov", 0, probe)) return false;
  DeleteFileA(probe);
  return true;
}

std::string ChooseSettingsPath(const std::string& currentFolder, const std::string& appDataFolder) {
  const std::string here = WithSeparator(currentFolder) + kSettingsFileName;
  if (IsLocalFile(here.c_str()) || FolderWritable(currentFolder) || appDataFolder.empty()) return here;
  std::string folder = WithSeparator(appDataFolder) + "Fenwright";
  CreateDirectoryA(folder.c_str(), nullptr);
  folder += "\\Ottervane";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder + "\\" + kSettingsFileName;
}

std::string ChooseSettingsPath() {
  char appData[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, appData)))
    appData[0] = '\0';
  return ChooseSettingsPath(std::string(), appData);
}

}  // namespace ov
