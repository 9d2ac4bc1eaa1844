// One run of the uninstaller.  Started from the home folder it only copies
// itself to the temporary folder and starts the copy, since a running program
// cannot delete its own file; the copy asks the user and then deletes the
// home folder's files, the folder, the setup program's Start-menu shortcut,
// the current user's key of the program and its entry in the system's list of
// installed software, and says it did.  "/S" on the command line (passed on
// to the copy) runs it without the question and the message.  The copy's
// file goes once the copy has ended.
//
// What the run learns from the system before it starts (the command line, the
// temporary folder, the Windows folder, the shortcut's path) and the question to the user come in
// through `UninstallInputs`, so that a test can run it against folders and a
// registry of its own and answer the question itself.  The program fills them
// from the system and the real message box (uninstall_main.cpp).
#pragma once

#include <cstddef>

namespace ov::uninstall {

// Exit codes of the program.
constexpr int kExitDeclined = 0;  // the user answered No
constexpr int kExitDone = 1;      // the copy was started, or the uninstall ran

// Shows the question without an owner window and returns the button chosen
// (IDYES, IDNO, or 0 when no box could be shown), as MessageBoxA does.
using AskFunction = int (*)(void* context, const char* text, const char* caption, unsigned style);

struct UninstallInputs {
  const char* commandLine = "";  // the program's command line
  // The temporary folder as GetTempPath gives it (ending in "\"); null or
  // empty when it could not be read.
  const char* tempFolder = nullptr;
  // Folders whose files are never deleted, whatever the registry says: the
  // Windows folder.  Null entries are skipped.
  const char* protectedFolders[2] = {nullptr, nullptr};
  // The setup program's Start-menu shortcut, deleted together with the home
  // folder's files, so that no entry is left that starts nothing; null when
  // there is none to delete.
  const char* shortcutPath = nullptr;
  AskFunction ask = nullptr;
  // Says, after a run that was not silent, that the program was removed
  // (MB_OK); null: nothing is said.  Gets `askContext` too.
  AskFunction tell = nullptr;
  void* askContext = nullptr;
};

// Runs the uninstaller and returns its exit code.  Every failure of the
// system is ignored; only a Yes to the question removes anything.
int RunUninstaller(const UninstallInputs& inputs);

}  // namespace ov::uninstall
