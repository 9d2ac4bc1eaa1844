// The system's folder browser, run for the Main page's browse button.  The
// dialog object attaches itself to the browser's window while it is shown.
#pragma once

#include <windows.h>

#include <string>

namespace ov {

// The folder the user picked (file-system folders only, none preselected),
// or empty when the browser was cancelled.
std::string BrowseForFolder(HWND owner, const char* title);

}  // namespace ov
