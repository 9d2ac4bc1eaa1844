// What the program writes and reads around its start: the home folder, the
// registry values that let the uninstaller run, the maker's home page.
#pragma once

#include <string>

#include "packaging/version.h"

namespace ov {

constexpr const char* kProgramKey = "Software\\Fenwright\\Ottervane";
constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ottervane";
constexpr const char* kDefaultMakerHomePage = kProjectPage;

// The folder of the program path, up to and including its last "\"; empty
// without one.
std::string HomeFolderOf(const std::string& programPath);

// The "UninstallString" value: the uninstaller's path in double quotes, so
// that a home folder with spaces stays one path.
std::string UninstallCommand(const std::string& homeFolder);

// "HomePath" under HKEY_CURRENT_USER\Software\Fenwright\Ottervane, then
// "UninstallString" and "DisplayName" under the uninstall key of
// HKEY_LOCAL_MACHINE.  Every failure is ignored.
void WriteProgramRegistryValues(const std::string& homeFolder);

// The "MakerHomePage" value of the program's key, or the built-in address.
std::string MakerHomePage();

}  // namespace ov
