#include "uninstall/uninstall_run.h"

#include <windows.h>

#include <cstdint>

#include "uninstall/uninstall_paths.h"

namespace ov::uninstall {

namespace {

constexpr char kCaption[] = "Ottervane Uninstall";
constexpr char kQuestion[] =
    "Are you sure you want to completely remove Ottervane and all of its components?";
// Goes after the temporary folder, with one "\" between.
constexpr char kCopyName[] = "ottervane_uninst.exe";
constexpr char kHomeKey[] = "Software\\Fenwright\\Ottervane";
constexpr char kHomeValue[] = "HomePath";
constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ottervane";
constexpr char kUninstallValue[] = "UninstallString";
// The programs of which at least one lies in the home folder of a real
// installation: the window program and the command-line tool.
constexpr const char* kProgramNames[] = {"ottervane.exe", "ottervane-cli.exe"};
constexpr char kRemoved[] = "Ottervane was removed from this computer.";
constexpr char kRemovedFolderKept[] =
    "Ottervane was removed from this computer.\n\nThe folder %s stays, with the files in it that were not "
    "the program's.";
// How long the copy waits for the first run to end.
constexpr DWORD kFirstRunWaitMs = 10000;

// First run: copy the own file into the temporary folder, overwriting an
// earlier copy, and start the copy without waiting for it.  The copy gets
// two handles: the first run's own process, to wait for before it deletes
// the home folder's uninstall.exe, and its own file opened for deletion on
// close, so that the file goes when the copy has ended (or here, when it
// could not be started).
void StartCopyInTempFolder(const char* ownPath, const char* tempFolder, bool silent) {
  char copyPath[kPathCapacity];
  if (!JoinPath(tempFolder, kCopyName, copyPath, sizeof copyPath)) return;
  CopyFileA(ownPath, copyPath, FALSE);

  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE ownFile = CreateFileA(copyPath, 0, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherited, OPEN_EXISTING,
                               FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  HANDLE self = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE,
                       0))
    self = nullptr;

  // Left to the system, the command line would be the bare path, and in a
  // temporary folder with a space in its name the copy would read a cut own
  // path, fail to find itself in the temporary folder and start itself again
  // without end.
  char commandLine[kPathCapacity + 48];
  if (CopyCommandLine(copyPath, silent, reinterpret_cast<uintptr_t>(self), commandLine, sizeof commandLine)) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(copyPath, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process)) {
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
  }
  if (self != nullptr) CloseHandle(self);
  if (ownFile != INVALID_HANDLE_VALUE) CloseHandle(ownFile);
}

// The copy: waits (a little) for the first run to end, so that its file in
// the home folder can be deleted.
void WaitForFirstRun(unsigned long long handleValue) {
  if (handleValue == 0) return;
  HANDLE firstRun = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handleValue));
  WaitForSingleObject(firstRun, kFirstRunWaitMs);
  CloseHandle(firstRun);
}

// Reads the string value `name` into `text` (`capacity` bytes).  A value
// that is no string or cannot be read leaves `text` empty; one that does
// not fit the buffer with its NUL gives false.
bool ReadString(HKEY key, const char* name, char* home, DWORD capacity = kPathCapacity) {
  home[0] = '\0';
  DWORD type = 0;
  DWORD size = capacity;
  const LONG result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(home), &size);
  if (result == ERROR_MORE_DATA) return false;
  if (result != ERROR_SUCCESS || type != REG_SZ || size == 0) {
    home[0] = '\0';
    return true;
  }
  // The stored length may or may not count a terminating NUL.
  if (home[size - 1] != '\0') {
    if (size >= capacity) {
      home[0] = '\0';
      return false;
    }
    home[size] = '\0';
  }
  return true;
}

// Deletes the files directly in `home`; subfolders and files that cannot be
// deleted stay, and the search goes on past them.
void DeleteFilesOf(const char* home) {
  char pattern[kPathCapacity];
  if (!JoinPath(home, "*.*", pattern, sizeof pattern)) return;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;  // ".", ".." and subfolders
    char file[kPathCapacity];
    if (JoinPath(home, found.cFileName, file, sizeof file)) DeleteFileA(file);
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// The folder of the uninstaller that the local machine's entry names; only
// an administrator can write that key.  Empty when there is none.
void ReadUninstallerFolder(char* folder) {
  folder[0] = '\0';
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
  // The program's name (and perhaps quotes and arguments) follow the
  // folder, which itself may take the whole path buffer.
  char command[2 * kPathCapacity];
  const bool fits = ReadString(key, kUninstallValue, command, sizeof command);
  RegCloseKey(key);
  if (!fits || !UninstallerFolder(command, folder, kPathCapacity)) folder[0] = '\0';
}

bool IsFile(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The current user's key goes whenever it opens.  Any program of the user
// can write "HomePath", so the home folder is emptied and removed only when
// it is a folder that may be emptied, it is the folder of the uninstaller
// named by the local machine's entry, and the program itself lies in it.
// True when the folder was emptied; `keptFolder` (kPathCapacity bytes)
// names it when it could not be removed, else is empty.
bool RemoveHomeFolderAndKey(const UninstallInputs& inputs, char* keptFolder) {
  keptFolder[0] = '\0';
  char uninstallerFolder[kPathCapacity];
  ReadUninstallerFolder(uninstallerFolder);
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kHomeKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  char home[kPathCapacity];
  const bool fits = ReadString(key, kHomeValue, home);
  RegCloseKey(key);
  RegDeleteKeyA(HKEY_CURRENT_USER, kHomeKey);

  if (!fits) return false;
  if (JudgeHomePath(home, inputs.protectedFolders, 2) != HomePathVerdict::kUsable) return false;
  if (uninstallerFolder[0] == '\0' || !SameFolderText(home, uninstallerFolder)) return false;
  bool programThere = false;
  for (const char* name : kProgramNames) {
    char program[kPathCapacity];
    if (JoinPath(home, name, program, sizeof program) && IsFile(program)) programThere = true;
  }
  if (!programThere) return false;
  DeleteFilesOf(home);
  if (inputs.shortcutPath != nullptr && inputs.shortcutPath[0] != '\0') DeleteFileA(inputs.shortcutPath);
  // Fails quietly while anything is left in it; the user is then told.
  if (!RemoveDirectoryA(home) && GetFileAttributesA(home) != INVALID_FILE_ATTRIBUTES)
    lstrcpynA(keptFolder, home, kPathCapacity);
  return true;
}

}  // namespace

int RunUninstaller(const UninstallInputs& inputs) {
  // Without the temporary folder there is nowhere to copy to, and no telling
  // whether this already is the copy: do nothing.
  const char* temp = inputs.tempFolder;
  if (temp == nullptr || temp[0] == '\0') return kExitDone;

  char ownPath[MAX_PATH];
  if (!ParseOwnPath(inputs.commandLine, ownPath, sizeof ownPath)) return kExitDone;
  const CopyArguments arguments = ParseArguments(inputs.commandLine);
  if (!StartsWithNoCase(ownPath, temp)) {
    StartCopyInTempFolder(ownPath, temp, arguments.silent);
    return kExitDone;
  }

  // Only a Yes goes on; No, and a box that could not be shown, remove
  // nothing.  /S asks nothing.
  if (!arguments.silent && (inputs.ask == nullptr || inputs.ask(inputs.askContext, kQuestion, kCaption,
                                                                MB_YESNO | MB_ICONQUESTION) != IDYES)) {
    return kExitDeclined;
  }
  WaitForFirstRun(arguments.waitHandle);
  char keptFolder[kPathCapacity];
  (void)RemoveHomeFolderAndKey(inputs, keptFolder);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
  if (!arguments.silent && inputs.tell != nullptr) {
    char text[sizeof kRemovedFolderKept + kPathCapacity];
    if (keptFolder[0] != '\0') {
      wsprintfA(text, kRemovedFolderKept, keptFolder);
    } else {
      lstrcpyA(text, kRemoved);
    }
    inputs.tell(inputs.askContext, text, kCaption, MB_OK | MB_ICONINFORMATION);
  }
  return kExitDone;
}

}  // namespace ov::uninstall
