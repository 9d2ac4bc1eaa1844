// Where the program keeps its settings file.
#pragma once

#include <string>

namespace ov {

// "storage.cfg" in `currentFolder` when it is there or that folder can be
// written; otherwise "<appData>\Fenwright\Ottervane\storage.cfg", whose
// folders are created (started from a shortcut whose folder the user
// cannot write, nothing would ever be saved).  Folders end with "\" or are
// empty (the current folder).
std::string ChooseSettingsPath(const std::string& currentFolder, const std::string& appDataFolder);

// The same for the process: its current folder and the user's
// application-data folder.
std::string ChooseSettingsPath();

// Whether a file can be made in the folder (tried, not guessed).
bool FolderWritable(const std::string& folder);

}  // namespace ov
