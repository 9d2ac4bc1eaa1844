// The shipped uninstall.exe, started as Windows starts it: from the home
// folder, with the temporary folder pointed at a scratch folder.  Its copy
// must come up in the temporary folder and ask with the real message box,
// which the test reads and answers No, so the registry is never touched;
// once it has ended, its file is gone.
// tlhelp32.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_folder.h"
#include "tests/uninstall/file_probes.h"

namespace ov::uninstall {
namespace {

using ov::testing::TempFolder;
using testing::Exists;
using testing::LowerCopy;
using testing::MakeFile;
using testing::MakeFolder;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

// How long a started program may take to end or to show its box; Wine
// needs a moment for a process start.
constexpr DWORD kWaitMs = 30000;
constexpr DWORD kPollMs = 50;

std::string FolderOfThisTest() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n >= sizeof path) return {};
  std::string folder(path, n);
  return folder.substr(0, folder.rfind('\\') + 1);
}

// Sets an environment variable of this process (and so of the programs it
// starts) until it goes.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    char old[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA(name, old, sizeof old);
    had_ = n > 0 && n < sizeof old;
    if (had_) old_ = old;
    SetEnvironmentVariableA(name, value.c_str());
  }
  ~ScopedVariable() { SetEnvironmentVariableA(name_, had_ ? old_.c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// Ends every running "ottervane_uninst.exe" whose file lies in `folder`, so
// that no copy outlives the test or holds its folder, not even a chain of
// copies that keep starting themselves.  True when none was left running.
bool EndCopiesIn(const std::string& folder) {
  for (int round = 0; round < 50; ++round) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    int ended = 0;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
      if (LowerCopy(entry.szExeFile) != "ottervane_uninst.exe") continue;
      HANDLE copy =
          OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, entry.th32ProcessID);
      if (copy == nullptr) continue;
      char image[MAX_PATH];
      DWORD length = sizeof image;
      if (QueryFullProcessImageNameA(copy, 0, image, &length) &&
          LowerCopy(image).rfind(LowerCopy(folder), 0) == 0) {
        TerminateProcess(copy, 99);
        WaitForSingleObject(copy, kWaitMs);
        ++ended;
      }
      CloseHandle(copy);
    }
    CloseHandle(snapshot);
    if (ended == 0) return round == 0;
    Sleep(kPollMs);
  }
  return false;
}

// The dialog window with `caption` once it is shown: it exists, hidden,
// while the box is still being filled in.
HWND WaitForShownDialog(const char* caption) {
  for (DWORD waited = 0; waited < kWaitMs; waited += kPollMs) {
    HWND window = FindWindowA("#32770", caption);
    if (window != nullptr && IsWindowVisible(window)) return window;
    Sleep(kPollMs);
  }
  return nullptr;
}

std::string TextOf(HWND window) {
  char text[512];
  const int n = GetWindowTextA(window, text, sizeof text);
  return std::string(text, n > 0 ? n : 0);
}

TEST(UninstallProgram, TheFirstRunStartsItsCopyWhichAsksWithTheRealMessageBox) {
  HWND probe = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  if (probe == nullptr) GTEST_SKIP() << "no display to show a message box on";
  DestroyWindow(probe);

  TempFolder scratch;
  ASSERT_TRUE(scratch.ok());
  const std::string shipped = FolderOfThisTest() + "uninstall.exe";
  const std::string program = ReadWholeFile(shipped);
  ASSERT_FALSE(program.empty()) << shipped;
  // The temporary folder's name has a space, which the copy's own command
  // line must survive.
  ASSERT_TRUE(MakeFolder(scratch.Sub("home")) && MakeFolder(scratch.Sub("tmp dir")));
  ASSERT_TRUE(WriteWholeFile(scratch.Sub("home\\uninstall.exe"), program) &&
              MakeFile(scratch.Sub("home\\a.txt")));
  const ScopedVariable tmp("TMP", scratch.Sub("tmp dir\\"));
  const ScopedVariable tempVariable("TEMP", scratch.Sub("tmp dir\\"));

  std::string commandLine = "\"" + scratch.Sub("home\\uninstall.exe") + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION first{};
  ASSERT_TRUE(CreateProcessA(scratch.Sub("home\\uninstall.exe").c_str(), commandLine.data(), nullptr, nullptr,
                             FALSE, 0, nullptr, nullptr, &startup, &first));
  CloseHandle(first.hThread);
  // Whatever fails below, no copy outlives the test.
  struct EndCopiesAtExit {
    std::string folder;
    ~EndCopiesAtExit() { EndCopiesIn(folder); }
  } endCopies{scratch.path()};
  EXPECT_EQ(WaitForSingleObject(first.hProcess, kWaitMs), WAIT_OBJECT_0);
  DWORD firstExit = 0;
  GetExitCodeProcess(first.hProcess, &firstExit);
  CloseHandle(first.hProcess);
  EXPECT_EQ(firstExit, 1u);
  EXPECT_EQ(ReadWholeFile(scratch.Sub("tmp dir\\ottervane_uninst.exe")), program);

  HWND box = WaitForShownDialog("Ottervane Uninstall");
  ASSERT_NE(box, nullptr) << "the copy never asked";

  DWORD copyId = 0;
  GetWindowThreadProcessId(box, &copyId);
  HANDLE copy = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, copyId);
  ASSERT_NE(copy, nullptr);
  char image[MAX_PATH];
  DWORD imageLength = sizeof image;
  ASSERT_TRUE(QueryFullProcessImageNameA(copy, 0, image, &imageLength));
  EXPECT_EQ(LowerCopy(image), LowerCopy(scratch.Sub("tmp dir\\ottervane_uninst.exe")));

  EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
  EXPECT_EQ(TextOf(GetDlgItem(box, 0xFFFF)),
            "Are you sure you want to completely remove Ottervane and all of its components?");
  HWND yes = GetDlgItem(box, IDYES);
  HWND no = GetDlgItem(box, IDNO);
  ASSERT_NE(yes, nullptr);
  ASSERT_NE(no, nullptr);
  EXPECT_TRUE(IsWindowVisible(yes) && IsWindowVisible(no));
  for (int other : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE}) {
    HWND button = GetDlgItem(box, other);
    EXPECT_TRUE(button == nullptr || !IsWindowVisible(button)) << other;
  }

  SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), reinterpret_cast<LPARAM>(no));
  EXPECT_EQ(WaitForSingleObject(copy, kWaitMs), WAIT_OBJECT_0);
  DWORD copyExit = 99;
  GetExitCodeProcess(copy, &copyExit);
  CloseHandle(copy);
  EXPECT_EQ(copyExit, 0u);
  EXPECT_TRUE(EndCopiesIn(scratch.path())) << "a copy was still running";
  // The copy's file went with the copy.
  const std::string copyFile = scratch.Sub("tmp dir\\ottervane_uninst.exe");
  for (DWORD waited = 0; Exists(copyFile) && waited < kWaitMs; waited += kPollMs) Sleep(kPollMs);
  EXPECT_FALSE(Exists(copyFile)) << "the copy was left in the temporary folder";
  EXPECT_TRUE(Exists(scratch.Sub("home\\a.txt")));
  EXPECT_TRUE(Exists(scratch.Sub("home\\uninstall.exe")));
}

}  // namespace
}  // namespace ov::uninstall
