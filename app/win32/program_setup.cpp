#include "app/win32/program_setup.h"

#include <windows.h>

#include "framework/registry_key.h"

namespace ov {

std::string HomeFolderOf(const std::string& programPath) {
  const size_t cut = programPath.rfind('\\');
  return cut == std::string::npos ? std::string() : programPath.substr(0, cut + 1);
}

std::string UninstallCommand(const std::string& homeFolder) { return "\"" + homeFolder + "uninstall.exe\""; }

void WriteProgramRegistryValues(const std::string& homeFolder) {
  RegistryKey user;
  if (user.Create(HKEY_CURRENT_USER, kProgramKey)) (void)user.SetString("HomePath", homeFolder);
  RegistryKey uninstall;
  if (uninstall.Create(HKEY_LOCAL_MACHINE, kUninstallKey)) {
    (void)uninstall.SetString("UninstallString", UninstallCommand(homeFolder));
    (void)uninstall.SetString("DisplayName", "Fenwright Ottervane");
  }
}

std::string MakerHomePage() {
  RegistryKey key;
  std::string page;
  if (key.Open(HKEY_CURRENT_USER, kProgramKey, KEY_READ) && key.GetString("MakerHomePage", &page) && !page.empty())
    return page;
  return kDefaultMakerHomePage;
}

}  // namespace ov
