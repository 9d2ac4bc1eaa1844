// Where the window program and the console tool keep their settings file,
// by one rule, so that both see the same tasks:
//   1. "storage.cfg" in the current folder, when the file is there;
//   2. else, in a portable copy (kPortableMarker lies beside the programs),
//      "storage.cfg" beside the programs;
//   3. else "<application data>\Fenwright\Ottervane\storage.cfg", whose
//      folders are made here.
// The setup program's Start-menu shortcut starts the program in its own
// folder, which holds no settings file, so an installed program takes 3.
#pragma once

#include <string>

namespace ov {

// The file the portable zip ships beside the programs; it says so in words.
constexpr const char* kPortableMarker = "ottervane-portable.txt";

// The rule above for the given folders (each ending with "\" or not; empty
// `programFolder` or `appDataFolder` means none).  Without an
// application-data folder the current folder's file is taken.
std::string ChooseSettingsPath(const std::string& currentFolder, const std::string& programFolder,
                               const std::string& appDataFolder);

// The same for this process: its current folder, the folder of its program
// file and the user's application-data folder.
std::string ChooseSettingsPath();

}  // namespace ov
