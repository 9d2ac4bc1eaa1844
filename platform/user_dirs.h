// The folders that belong to the user running the program.  Each name ends
// with the path separator.
#pragma once

#include <string>

namespace ov {

// Where the user's configuration lives: $XDG_CONFIG_HOME or ~/.config on
// Linux, %APPDATA% on Windows.  Not created here.
[[nodiscard]] bool UserConfigFolder(std::string* folder);

// A folder for temporary files that only this user can write.  On Linux:
// the per-user runtime folder ($XDG_RUNTIME_DIR) when it is private, else
// "ottervane-<uid>" under $TMPDIR or /tmp, created with mode 0700 and
// refused when it is a link, is not ours or is open to others.  On Windows:
// the user's temporary folder.
[[nodiscard]] bool PrivateTempFolder(std::string* folder);

}  // namespace ov
