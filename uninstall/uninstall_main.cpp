// The uninstaller's entry point: reads what the run needs from the system and
// asks and tells with the real message box.
#include <windows.h>

#include "uninstall/uninstall_paths.h"
#include "uninstall/uninstall_run.h"

namespace {

int AskWithMessageBox(void*, const char* text, const char* caption, unsigned style) {
  return MessageBoxA(nullptr, text, caption, style);
}

// A folder from one of the system's folder queries, or empty when it failed
// or did not fit.
template <typename Query>
void ReadFolder(Query query, char* out, UINT capacity) {
  const UINT n = query(out, capacity);
  if (n == 0 || n >= capacity) out[0] = '\0';
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  using namespace ov::uninstall;
  char temp[kPathCapacity];
  const DWORD tempLength = GetTempPathA(sizeof temp, temp);
  char windows[MAX_PATH];
  char systemWindows[MAX_PATH];
  ReadFolder(GetWindowsDirectoryA, windows, MAX_PATH);
  ReadFolder(GetSystemWindowsDirectoryA, systemWindows, MAX_PATH);

  // The shortcut the setup program puts into the Start menu of all users.
  char shortcut[kPathCapacity];
  const DWORD shortcutLength = ExpandEnvironmentStringsA(
      "%ProgramData%\\Microsoft\\Windows\\Start Menu\\Programs\\Ottervane.lnk", shortcut, sizeof shortcut);
  const bool haveShortcut = shortcutLength > 0 && shortcutLength <= sizeof shortcut && shortcut[0] != '%';

  UninstallInputs inputs;
  inputs.commandLine = GetCommandLineA();
  inputs.tempFolder = (tempLength > 0 && tempLength < sizeof temp) ? temp : nullptr;
  inputs.protectedFolders[0] = windows;
  inputs.protectedFolders[1] = systemWindows;
  inputs.shortcutPath = haveShortcut ? shortcut : nullptr;
  inputs.ask = AskWithMessageBox;
  inputs.tell = AskWithMessageBox;
  return RunUninstaller(inputs);
}
