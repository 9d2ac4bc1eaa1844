#include "uninstall/uninstall_run.h"

#include <windows.h>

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

// First run: copy the own file into the temporary folder, overwriting an
// earlier copy, and start the copy without waiting for it.
void StartCopyInTempFolder(const char* ownPath, const char* tempFolder) {
  char copyPath[kPathCapacity];
  if (!JoinPath(tempFolder, kCopyName, copyPath, sizeof copyPath)) return;
  CopyFileA(ownPath, copyPath, FALSE);

  // The copy's command line is its own path in quotes and nothing else.
  // Left to the system, the command line would be the bare path, and in a
  // temporary folder with a space in its name the copy would read a cut own
  // path, fail to find itself in the temporary folder and start itself again
  // without end.
  char commandLine[kPathCapacity + 2];
  size_t n = 0;
  commandLine[n++] = '"';
  for (const char* p = copyPath; *p != '\0'; ++p) commandLine[n++] = *p;
  commandLine[n++] = '"';
  commandLine[n] = '\0';

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessA(copyPath, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                     &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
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
void RemoveHomeFolderAndKey(const UninstallInputs& inputs) {
  char uninstallerFolder[kPathCapacity];
  ReadUninstallerFolder(uninstallerFolder);
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kHomeKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
  char home[kPathCapacity];
  const bool fits = ReadString(key, kHomeValue, home);
  RegCloseKey(key);
  RegDeleteKeyA(HKEY_CURRENT_USER, kHomeKey);

  if (!fits) return;
  if (JudgeHomePath(home, inputs.protectedFolders, 2) != HomePathVerdict::kUsable) return;
  if (uninstallerFolder[0] == '\0' || !SameFolderText(home, uninstallerFolder)) return;
  bool programThere = false;
  for (const char* name : kProgramNames) {
    char program[kPathCapacity];
    if (JoinPath(home, name, program, sizeof program) && IsFile(program)) programThere = true;
  }
  if (!programThere) return;
  DeleteFilesOf(home);
  if (inputs.shortcutPath != nullptr && inputs.shortcutPath[0] != '\0') DeleteFileA(inputs.shortcutPath);
  RemoveDirectoryA(home);  // fails quietly while anything is left in it
}

}  // namespace

int RunUninstaller(const UninstallInputs& inputs) {
  // Without the temporary folder there is nowhere to copy to, and no telling
  // whether this already is the copy: do nothing.
  const char* temp = inputs.tempFolder;
  if (temp == nullptr || temp[0] == '\0') return kExitDone;

  char ownPath[MAX_PATH];
  if (!ParseOwnPath(inputs.commandLine, ownPath, sizeof ownPath)) return kExitDone;
  if (!StartsWithNoCase(ownPath, temp)) {
    StartCopyInTempFolder(ownPath, temp);
    return kExitDone;
  }

  // Only a Yes goes on; No, and a box that could not be shown, remove nothing.
  if (inputs.ask == nullptr ||
      inputs.ask(inputs.askContext, kQuestion, kCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return kExitDeclined;
  }
  RemoveHomeFolderAndKey(inputs);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey);
  return kExitDone;
}

}  // namespace ov::uninstall
