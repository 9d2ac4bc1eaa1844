// The Windows side of the setup program's test, run under Wine in the
// scratch prefix the setup program installed into.  installer_test.sh runs
// it in three steps around the things only the host can do (starting the
// setup program, clicking with the X server's pointer):
//
//   installed_check setup SETUP ARGUMENTS
//       runs the setup program with ARGUMENTS as its command line's rest,
//       exactly as given (the folder after /D= is never quoted), and ends
//       with its exit code.
//   installed_check installed VERSION FOLDER
//       the programs in FOLDER, the Start-menu shortcut, the current user's
//       key and the uninstall entry; the installed ottervane-cli.exe prints
//       VERSION; the installed ottervane.exe starts with NOLOGO and closes.
//   installed_check ask
//       starts the uninstall entry's UninstallString as the system does, waits
//       for the uninstaller's question and prints the screen point of its Yes
//       button, "X Y", for the host's pointer.
//   installed_check uninstall-silent
//       starts the UninstallString with /S and waits for its first run.
//   installed_check removed FOLDER told|silent
//       waits for the uninstaller to end, pressing OK on the box that says
//       the program was removed (told) or seeing that no box comes (silent);
//       FOLDER, the Start-menu shortcut, the current user's key, the
//       uninstall entry and the uninstaller's copy in %TEMP% are gone.
//
// Every failed check is printed; the exit status is the number of failures.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
#include <shlobj.h>
#include <shobjidl.h>
// clang-format on

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr char kHomeKey[] = "Software\\Fenwright\\Ottervane";
constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ottervane";
constexpr char kUninstallCaption[] = "Ottervane Uninstall";
constexpr char kCopyName[] = "ottervane_uninst.exe";
// Wine needs a moment for a process start or a window.
constexpr DWORD kWaitMs = 30000;
constexpr DWORD kPollMs = 50;

int failures = 0;

void Check(bool ok, const std::string& what) {
  if (ok) return;
  ++failures;
  std::printf("FAIL: %s\n", what.c_str());
  std::fflush(stdout);
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool KeyExists(HKEY root, const char* subKey) {
  HKEY key;
  if (RegOpenKeyExA(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// A REG_SZ value, or `fallback` when it is missing or of another type.
std::string ReadString(HKEY root, const char* subKey, const char* name, const char* fallback = "<missing>") {
  char data[1024];
  DWORD size = sizeof data;
  DWORD type = 0;
  if (RegGetValueA(root, subKey, name, RRF_RT_ANY, &type, data, &size) != ERROR_SUCCESS || type != REG_SZ)
    return fallback;
  return std::string(data);
}

bool ReadDword(HKEY root, const char* subKey, const char* name, DWORD* value) {
  DWORD size = sizeof *value;
  return RegGetValueA(root, subKey, name, RRF_RT_REG_DWORD, nullptr, value, &size) == ERROR_SUCCESS;
}

std::string ExpandVariables(const char* text) {
  char out[MAX_PATH];
  const DWORD n = ExpandEnvironmentStringsA(text, out, sizeof out);
  return (n > 0 && n <= sizeof out) ? std::string(out) : std::string();
}

std::string CommonProgramsFolder() {
  char path[MAX_PATH];
  if (SHGetFolderPathA(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return {};
  return path;
}

// Runs `commandLine` and gives its standard output and exit code.
bool RunAndRead(const std::string& commandLine, std::string* output, DWORD* exitCode) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  std::string line = commandLine;
  const bool started =
      CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return false;
  }
  char chunk[512];
  DWORD got = 0;
  while (ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0) output->append(chunk, got);
  CloseHandle(readEnd);
  WaitForSingleObject(process.hProcess, kWaitMs);
  GetExitCodeProcess(process.hProcess, exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

struct WindowSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK FindShownTopWindow(HWND window, LPARAM context) noexcept {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId || !IsWindowVisible(window) || GetWindow(window, GW_OWNER) != nullptr)
    return TRUE;
  search->found = window;
  return FALSE;
}

// The window program starts as the shortcut starts it, in its own folder,
// without its splash; its main window comes up and it ends with 0 when
// asked to close, having kept its settings in the user's
// %APPDATA%\Fenwright\Ottervane, where the console tool finds them.
void CheckWindowProgramStartsAndCloses(const std::string& program, const std::string& cli) {
  const std::string workFolder = program.substr(0, program.rfind('\\'));
  const std::string settings = ExpandVariables("%APPDATA%\\Fenwright\\Ottervane\\storage.cfg");
  DeleteFileA(settings.c_str());
  std::string commandLine = "\"" + program + "\" NOLOGO";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      workFolder.c_str(), &startup, &process)) {
    Check(false, "ottervane.exe does not start");
    return;
  }
  CloseHandle(process.hThread);
  WindowSearch search{process.dwProcessId, nullptr};
  for (DWORD waited = 0; waited < kWaitMs && search.found == nullptr; waited += kPollMs) {
    EnumWindows(FindShownTopWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) Sleep(kPollMs);
  }
  Check(search.found != nullptr, "ottervane.exe shows no window");
  if (search.found != nullptr) PostMessageA(search.found, WM_CLOSE, 0, 0);
  const bool ended = WaitForSingleObject(process.hProcess, kWaitMs) == WAIT_OBJECT_0;
  Check(ended, "ottervane.exe does not end after WM_CLOSE");
  if (!ended) TerminateProcess(process.hProcess, 99);
  DWORD exitCode = 99;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  Check(!ended || exitCode == 0, "ottervane.exe ends with " + std::to_string(exitCode));
  if (search.found != nullptr && ended)
    std::printf("ottervane.exe NOLOGO showed its window and ended with %lu after WM_CLOSE\n", exitCode);
  Check(Exists(settings), "the window program kept no settings in " + settings);
  Check(!Exists(workFolder + "\\storage.cfg"), "the window program kept its settings in its own folder");
  Check(!Exists(ExpandVariables("%APPDATA%\\storage.cfg")), "the window program kept its settings in %APPDATA%");
  // The console tool, started anywhere else, reads the same file.
  std::string output;
  DWORD toolExit = 99;
  Check(RunAndRead("\"" + cli + "\" tasks", &output, &toolExit), "ottervane-cli.exe tasks does not start");
  Check(output.find(settings) != std::string::npos, "ottervane-cli.exe tasks reads another file: " + output);
}

void CheckShortcut(const std::string& target) {
  const std::string link = CommonProgramsFolder() + "\\Ottervane.lnk";
  Check(Exists(link), "no Start-menu shortcut " + link);
  if (!Exists(link)) return;
  IShellLinkA* shellLink = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&shellLink)))) {
    Check(false, "no shell link object");
    return;
  }
  IPersistFile* file = nullptr;
  std::wstring wideLink(link.begin(), link.end());
  if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(wideLink.c_str(), STGM_READ))) {
    char path[MAX_PATH] = "";
    char folder[MAX_PATH] = "";
    shellLink->GetPath(path, sizeof path, nullptr, SLGP_RAWPATH);
    shellLink->GetWorkingDirectory(folder, sizeof folder);
    Check(Lower(path) == Lower(target), std::string("the shortcut starts ") + path);
    // It works in the program's folder, which holds no settings file.
    Check(Lower(folder) == Lower(target.substr(0, target.rfind('\\'))),
          std::string("the shortcut works in ") + folder);
  } else {
    Check(false, "the shortcut does not load");
  }
  if (file != nullptr) file->Release();
  shellLink->Release();
}

int RunSetup(const std::string& setup, const std::string& arguments) {
  std::string commandLine = "\"" + setup + "\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(setup.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    Check(false, "the setup program does not start: " + setup);
    return failures;
  }
  CloseHandle(process.hThread);
  DWORD exitCode = 99;
  if (WaitForSingleObject(process.hProcess, kWaitMs) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  Check(exitCode == 0, "the setup program ends with " + std::to_string(exitCode));
  return failures;
}

int Installed(const std::string& version, std::string folder) {
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  const std::string gui = folder + "\\ottervane.exe";
  const std::string cli = folder + "\\ottervane-cli.exe";
  for (const char* name : {"ottervane.exe", "ottervane-cli.exe", "uninstall.exe", "ottervane.chm"})
    Check(Exists(folder + "\\" + name), std::string("not installed: ") + name);

  CheckShortcut(gui);

  Check(ReadString(HKEY_CURRENT_USER, kHomeKey, "HomePath") == folder + "\\",
        "HomePath is " + ReadString(HKEY_CURRENT_USER, kHomeKey, "HomePath"));
  const struct {
    const char* name;
    std::string expected;
  } entry[] = {
      {"UninstallString", "\"" + folder + "\\uninstall.exe\""},
      {"QuietUninstallString", "\"" + folder + "\\uninstall.exe\" /S"},
      {"DisplayName", "Fenwright Ottervane"},
      {"DisplayVersion", version},
      {"Publisher", "Fenwright"},
      {"DisplayIcon", gui + ",0"},
  };
  for (const auto& value : entry) {
    const std::string actual = ReadString(HKEY_LOCAL_MACHINE, kUninstallKey, value.name);
    Check(actual == value.expected, std::string(value.name) + " is " + actual);
  }
  DWORD size = 0;
  Check(ReadDword(HKEY_LOCAL_MACHINE, kUninstallKey, "EstimatedSize", &size), "no EstimatedSize");
  // In KiB: at least what the programs take on the disk.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ULONGLONG bytes = 0;
  for (const std::string& path : {gui, cli, folder + "\\uninstall.exe", folder + "\\ottervane.chm"})
    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) bytes += data.nFileSizeLow;
  Check(size * 1024ULL >= bytes && size * 1024ULL < bytes + 64 * 1024,
        "EstimatedSize " + std::to_string(size) + " KiB for " + std::to_string(bytes) + " bytes");

  std::string output;
  DWORD exitCode = 99;
  Check(RunAndRead("\"" + cli + "\" --version", &output, &exitCode), "ottervane-cli.exe does not start");
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  Check(output == "ottervane " + version, "ottervane-cli.exe --version prints \"" + output + "\"");
  Check(exitCode == 0, "ottervane-cli.exe --version ends with " + std::to_string(exitCode));

  CheckWindowProgramStartsAndCloses(gui, cli);
  return failures;
}

HWND WaitForShownDialog(const char* caption) {
  for (DWORD waited = 0; waited < kWaitMs; waited += kPollMs) {
    HWND window = FindWindowA("#32770", caption);
    if (window != nullptr && IsWindowVisible(window)) return window;
    Sleep(kPollMs);
  }
  return nullptr;
}

int Ask() {
  std::string commandLine = ReadString(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", "");
  Check(!commandLine.empty(), "no UninstallString");
  if (commandLine.empty()) return failures;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION first{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &first)) {
    Check(false, "UninstallString does not start: " + commandLine);
    return failures;
  }
  CloseHandle(first.hThread);
  WaitForSingleObject(first.hProcess, kWaitMs);
  CloseHandle(first.hProcess);
  HWND box = WaitForShownDialog(kUninstallCaption);
  Check(box != nullptr, "the uninstaller never asked");
  if (box == nullptr) return failures;
  HWND yes = GetDlgItem(box, IDYES);
  RECT rect{};
  Check(yes != nullptr && IsWindowVisible(yes) && GetWindowRect(yes, &rect),
        "the question has no Yes button");
  if (failures > 0) return failures;
  // Nothing may cover the box where the pointer will press.
  SetForegroundWindow(box);
  std::printf("%ld %ld\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  return failures;
}

// True while a process runs from a file named ottervane_uninst.exe.
bool CopyRuns() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  bool runs = false;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more && !runs; more = Process32Next(snapshot, &entry))
    runs = Lower(entry.szExeFile) == kCopyName;
  CloseHandle(snapshot);
  return runs;
}

// Starts the uninstall entry's UninstallString with " /S" after it, as a
// silent removal from the list of installed programs does, and waits for
// its first run.
int UninstallSilently() {
  std::string commandLine = ReadString(HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", "");
  Check(!commandLine.empty(), "no UninstallString");
  if (commandLine.empty()) return failures;
  commandLine += " /S";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION first{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &first)) {
    Check(false, "UninstallString does not start: " + commandLine);
    return failures;
  }
  CloseHandle(first.hThread);
  WaitForSingleObject(first.hProcess, kWaitMs);
  CloseHandle(first.hProcess);
  return failures;
}

std::string WindowTextOf(HWND window) {
  char text[1024] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Waits for the uninstaller to end.  `told`: it says that the program was
// removed, in a box that is answered with OK; otherwise (a silent run) no
// box may come up at all.
int Removed(std::string folder, bool told) {
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  DWORD waited = 0;
  std::string said;
  for (;;) {
    HWND box = FindWindowA("#32770", kUninstallCaption);
    if (box != nullptr && IsWindowVisible(box)) {
      const std::string text = WindowTextOf(GetDlgItem(box, 0xFFFF));
      const bool message = GetDlgItem(box, IDOK) != nullptr && GetDlgItem(box, IDYES) == nullptr;
      if (!told || !message || !said.empty()) {
        Check(false, "the uninstaller shows a box it should not: " + text);
        SendMessageA(box, WM_COMMAND, message ? IDOK : IDNO, 0);
      } else {
        said = text;
        SendMessageA(box, WM_COMMAND, IDOK, 0);
      }
    }
    if ((!CopyRuns() && box == nullptr) || waited >= kWaitMs) break;
    Sleep(kPollMs);
    waited += kPollMs;
  }
  Check(waited < kWaitMs, "the uninstaller is still running");
  if (told) {
    Check(said.rfind("Ottervane was removed from this computer.", 0) == 0,
          "the uninstaller did not say the program was removed: \"" + said + "\"");
    if (!said.empty()) std::printf("the uninstaller said: %s\n", said.c_str());
  }
  Check(!Exists(folder), "the program folder is still there: " + folder);
  Check(!Exists(CommonProgramsFolder() + "\\Ottervane.lnk"), "the Start-menu shortcut is still there");
  Check(!KeyExists(HKEY_CURRENT_USER, kHomeKey), std::string("HKCU\\") + kHomeKey + " is still there");
  Check(!KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey),
        std::string("HKLM\\") + kUninstallKey + " is still there");
  // The copy that did the work is gone from the temporary folder too.
  const std::string copy = ExpandVariables("%TEMP%") + "\\" + kCopyName;
  for (DWORD w = 0; Exists(copy) && w < kWaitMs; w += kPollMs) Sleep(kPollMs);
  Check(!Exists(copy), "the uninstaller's copy is left behind: " + copy);
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (FAILED(CoInitialize(nullptr))) return 100;
  int result = 100;
  if (mode == "setup" && argc == 4) {
    result = RunSetup(argv[2], argv[3]);
  } else if (mode == "installed" && argc == 4) {
    result = Installed(argv[2], argv[3]);
  } else if (mode == "ask" && argc == 2) {
    result = Ask();
  } else if (mode == "uninstall-silent" && argc == 2) {
    result = UninstallSilently();
  } else if (mode == "removed" && argc == 4) {
    result = Removed(argv[2], std::string(argv[3]) == "told");
  } else {
    std::fprintf(
        stderr,
        "usage: installed_check setup SETUP ARGUMENTS | installed VERSION FOLDER | ask | uninstall-silent | "
        "removed FOLDER told|silent\n");
  }
  CoUninitialize();
  return result;
}
