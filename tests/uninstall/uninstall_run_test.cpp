// The uninstaller's run in this process, against a scratch folder and a
// registry of the test's own: HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE are
// redirected to keys made for the test, so the run's real key names are used
// and nothing else in the prefix is touched.
#include "uninstall/uninstall_run.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/uninstall/file_probes.h"

namespace ov::uninstall {
namespace {

using ov::testing::TempFolder;
using testing::Exists;
using testing::KeyExists;
using testing::LowerCopy;
using testing::MakeFile;
using testing::MakeFolder;
using testing::ReadWholeFile;
using testing::UpperCopy;

constexpr char kHomeKey[] = "Software\\Fenwright\\Ottervane";
constexpr char kMakerKey[] = "Software\\Fenwright";
constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ottervane";

// Points HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE of this process at two
// fresh keys until it goes.
class RegistryRedirect {
 public:
  RegistryRedirect() : base_("Software\\OvUninstallTest\\" + std::to_string(GetCurrentProcessId())) {
    RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str());
    ok_ = RegCreateKeyExA(HKEY_CURRENT_USER, (base_ + "\\user").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                          nullptr, &user_, nullptr) == ERROR_SUCCESS &&
          RegCreateKeyExA(HKEY_CURRENT_USER, (base_ + "\\machine").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                          nullptr, &machine_, nullptr) == ERROR_SUCCESS &&
          RegOverridePredefKey(HKEY_CURRENT_USER, user_) == ERROR_SUCCESS &&
          RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine_) == ERROR_SUCCESS;
  }
  ~RegistryRedirect() {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    if (user_ != nullptr) RegCloseKey(user_);
    if (machine_ != nullptr) RegCloseKey(machine_);
    RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\OvUninstallTest");  // stays while another run uses it
  }
  RegistryRedirect(const RegistryRedirect&) = delete;
  RegistryRedirect& operator=(const RegistryRedirect&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string base_;
  HKEY user_ = nullptr;
  HKEY machine_ = nullptr;
  bool ok_ = false;
};

// Answers the question and remembers how it was asked.
struct FakeQuestion {
  int answer = IDNO;
  int asked = 0;
  std::string text;
  std::string caption;
  unsigned style = 0;

  // What the run said at its end.
  int told = 0;
  std::string toldText;
  unsigned toldStyle = 0;

  static int Ask(void* context, const char* text, const char* caption, unsigned style) {
    auto* self = static_cast<FakeQuestion*>(context);
    ++self->asked;
    self->text = text;
    self->caption = caption;
    self->style = style;
    return self->answer;
  }
  static int Tell(void* context, const char* text, const char* caption, unsigned style) {
    auto* self = static_cast<FakeQuestion*>(context);
    ++self->told;
    self->toldText = text;
    self->caption = caption;
    self->toldStyle = style;
    return IDOK;
  }
};

// An installation in a scratch folder:
//   home\ottervane.exe, home\a.txt,          the home folder, which the
//   home\b.dat, home\sub\c.txt               machine's uninstall entry names
//   tmp\keep.txt                             the temporary folder of the run
//   outside.txt                              beside both
//   menu\Ottervane.lnk                       the Start-menu shortcut
// The current directory is the scratch folder, so that a relative path in the
// registry would reach the home folder.
constexpr const char* kFixtureFiles[] = {"home\\ottervane.exe", "home\\a.txt",   "home\\b.dat",
                                         "home\\sub\\c.txt",    "tmp\\keep.txt", "outside.txt",
                                         "menu\\Ottervane.lnk"};

class UninstallRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    ASSERT_TRUE(registry_.ok());
    ASSERT_TRUE(MakeFolder(scratch_.Sub("home")) && MakeFolder(scratch_.Sub("home\\sub")) &&
                MakeFolder(scratch_.Sub("tmp")) && MakeFolder(scratch_.Sub("menu")));
    for (const char* file : kFixtureFiles) ASSERT_TRUE(MakeFile(scratch_.Sub(file)));
    ASSERT_TRUE(GetCurrentDirectoryA(sizeof savedDirectory_, savedDirectory_) > 0);
    ASSERT_TRUE(SetCurrentDirectoryA(scratch_.path().c_str()));
    ASSERT_TRUE(SetHomePath(home()));
    ASSERT_TRUE(WriteUninstallEntry());
    char windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(windows, sizeof windows), 0u);
    windowsFolder_ = windows;
  }
  void TearDown() override { SetCurrentDirectoryA(savedDirectory_); }

  std::string home() const { return scratch_.Sub("home\\"); }
  std::string temp() const { return scratch_.Sub("tmp\\"); }
  std::string copyInTemp() const { return scratch_.Sub("tmp\\ottervane_uninst.exe"); }

  static bool SetValue(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kHomeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      return false;
    const bool ok = RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
  }
  // As the program writes it: REG_SZ with the terminating NUL counted.
  static bool SetHomePath(const std::string& value) {
    return SetValue("HomePath", REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
  }
  bool WriteUninstallEntry() const { return WriteUninstallEntry(home() + "uninstall.exe"); }
  static bool WriteUninstallEntry(const std::string& command) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return false;
    const char name[] = "Fenwright Ottervane";
    const bool ok =
        RegSetValueExA(key, "UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>(command.size() + 1)) == ERROR_SUCCESS &&
        RegSetValueExA(key, "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), sizeof name) ==
            ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
  }

  // Runs with `commandLine`, the scratch temporary folder and the question
  // answered by `question_`.
  int Run(const std::string& commandLine, const std::string& protectedFolder = "") {
    UninstallInputs inputs;
    inputs.commandLine = commandLine.c_str();
    const std::string tempFolder = temp();
    inputs.tempFolder = tempFolder.c_str();
    inputs.protectedFolders[0] = windowsFolder_.c_str();
    inputs.protectedFolders[1] = protectedFolder.empty() ? nullptr : protectedFolder.c_str();
    const std::string shortcut = scratch_.Sub("menu\\Ottervane.lnk");
    inputs.shortcutPath = shortcut.c_str();
    inputs.ask = &FakeQuestion::Ask;
    inputs.tell = &FakeQuestion::Tell;
    inputs.askContext = &question_;
    return RunUninstaller(inputs);
  }
  // The copy's own run, as the first run starts it (with " /S" when silent).
  int RunAsCopy(int answer, const char* arguments = "") {
    question_.answer = answer;
    return Run("\"" + copyInTemp() + "\"" + arguments);
  }

  // Every file the fixture made is still there.
  void ExpectAllFilesKept(const std::string& context) const {
    for (const char* file : kFixtureFiles)
      EXPECT_TRUE(Exists(scratch_.Sub(file))) << file << " (" << context << ")";
  }
  static void ExpectBothKeysGone(const std::string& context) {
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kHomeKey)) << context;
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey)) << context;
  }

  TempFolder scratch_;
  RegistryRedirect registry_;
  FakeQuestion question_;
  std::string windowsFolder_;
  char savedDirectory_[MAX_PATH] = {};
};

TEST_F(UninstallRun, NoLeavesFilesAndRegistryUntouched) {
  EXPECT_EQ(RunAsCopy(IDNO), kExitDeclined);
  EXPECT_EQ(question_.asked, 1);
  EXPECT_EQ(question_.caption, "Ottervane Uninstall");
  EXPECT_EQ(question_.text,
            "Are you sure you want to completely remove Ottervane and all of its components?");
  EXPECT_EQ(question_.style, static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
  ExpectAllFilesKept("No");
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kHomeKey));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_EQ(question_.told, 0);  // nothing was removed, nothing is said

  // A box that could not be shown is no Yes either.
  EXPECT_EQ(RunAsCopy(0), kExitDeclined);
  ExpectAllFilesKept("no box");
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kHomeKey));
}

TEST_F(UninstallRun, YesDeletesTheHomeFilesButNotSubfoldersAndBothKeys) {
  EXPECT_EQ(RunAsCopy(IDYES), kExitDone);
  EXPECT_FALSE(Exists(scratch_.Sub("home\\ottervane.exe")));
  EXPECT_FALSE(Exists(scratch_.Sub("home\\a.txt")));
  EXPECT_FALSE(Exists(scratch_.Sub("home\\b.dat")));
  EXPECT_TRUE(Exists(scratch_.Sub("home\\sub\\c.txt")));
  EXPECT_TRUE(Exists(scratch_.Sub("home")));  // the subfolder keeps it
  EXPECT_FALSE(Exists(scratch_.Sub("menu\\Ottervane.lnk")));
  EXPECT_TRUE(Exists(scratch_.Sub("tmp\\keep.txt")));
  EXPECT_TRUE(Exists(scratch_.Sub("outside.txt")));
  ExpectBothKeysGone("Yes");
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kMakerKey));  // the maker's key stays
  // Said, with the folder that stays.
  EXPECT_EQ(question_.told, 1);
  EXPECT_EQ(question_.caption, "Ottervane Uninstall");
  EXPECT_EQ(question_.toldStyle, static_cast<unsigned>(MB_OK | MB_ICONINFORMATION));
  EXPECT_EQ(question_.toldText, "Ottervane was removed from this computer.\n\nThe folder " + home() +
                                    " stays, with the files in it that were not the program's.");
}

// "/S" asks nothing and says nothing, and removes what a Yes removes.
TEST_F(UninstallRun, SilentRemovesWithoutAskingOrTelling) {
  for (const char* arguments : {" /S", " /s", " /WAIT=0 /S"}) {
    SCOPED_TRACE(arguments);
    ASSERT_TRUE(SetHomePath(home()) && WriteUninstallEntry());
    ASSERT_TRUE(MakeFile(scratch_.Sub("home\\ottervane.exe")) && MakeFile(scratch_.Sub("home\\a.txt")));
    question_ = FakeQuestion{};
    EXPECT_EQ(RunAsCopy(IDNO, arguments), kExitDone);
    EXPECT_EQ(question_.asked, 0);
    EXPECT_EQ(question_.told, 0);
    EXPECT_FALSE(Exists(scratch_.Sub("home\\ottervane.exe")));
    EXPECT_FALSE(Exists(scratch_.Sub("home\\a.txt")));
    ExpectBothKeysGone(arguments);
  }
  // An argument that only looks like it asks as before.
  ASSERT_TRUE(SetHomePath(home()) && WriteUninstallEntry() && MakeFile(scratch_.Sub("home\\ottervane.exe")));
  question_ = FakeQuestion{};
  EXPECT_EQ(RunAsCopy(IDNO, " /SILENT"), kExitDeclined);
  EXPECT_EQ(question_.asked, 1);
}

TEST_F(UninstallRun, YesRemovesTheHomeFolderOnceItIsEmpty) {
  ASSERT_TRUE(DeleteFileA(scratch_.Sub("home\\sub\\c.txt").c_str()) &&
              RemoveDirectoryA(scratch_.Sub("home\\sub").c_str()));
  // Stored without the trailing "\" the folder is found all the same.
  ASSERT_TRUE(SetHomePath(scratch_.Sub("home")));
  EXPECT_EQ(RunAsCopy(IDYES), kExitDone);
  EXPECT_FALSE(Exists(scratch_.Sub("home")));
  EXPECT_TRUE(Exists(scratch_.Sub("tmp\\keep.txt")));
  EXPECT_TRUE(Exists(scratch_.Sub("outside.txt")));
  EXPECT_EQ(question_.told, 1);
  EXPECT_EQ(question_.toldText, "Ottervane was removed from this computer.");
}

// "HomePath" can be written by any program of the user; the files go only
// when it is the folder of the uninstaller that the machine's entry names
// and the program lies in it.  Otherwise nothing on the disk is deleted and
// both keys go all the same.
TEST_F(UninstallRun, FilesGoOnlyFromTheFolderTheMachinesEntryNamesWithTheProgramInIt) {
  ASSERT_TRUE(MakeFolder(scratch_.Sub("other")) && MakeFile(scratch_.Sub("other\\ottervane.exe")) &&
              MakeFile(scratch_.Sub("other\\mine.txt")));
  struct Case {
    const char* what;
    std::string homePath;
    std::string uninstallString;  // empty: no value
    bool programThere;            // ottervane.exe
    bool deleted;
    bool toolThere = false;  // ottervane-cli.exe
  };
  const std::string other = scratch_.Sub("other\\");
  const Case cases[] = {
      {"as installed", home(), home() + "uninstall.exe", true, true},
      {"quoted", home(), "\"" + home() + "uninstall.exe\"", true, true},
      {"quoted with an argument", home(), "\"" + home() + "uninstall.exe\" /x", true, true},
      {"in other letter case", LowerCopy(home()), UpperCopy(home()) + "UNINSTALL.EXE", true, true},
      {"no uninstall string", home(), "", true, false},
      {"the entry names another folder", home(), other + "uninstall.exe", true, false},
      {"HomePath names another folder", other, home() + "uninstall.exe", true, false},
      {"both name another program's folder", other.substr(0, other.size() - 1) + "\\..\\home\\",
       home() + "uninstall.exe", true, false},
      {"the program is not there", home(), home() + "uninstall.exe", false, false},
      {"only the command-line tool is there", home(), home() + "uninstall.exe", false, true, true},
      {"a name without a folder", home(), "uninstall.exe", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.programThere) {
      ASSERT_TRUE(DeleteFileA(scratch_.Sub("home\\ottervane.exe").c_str()));
    }
    if (c.toolThere) {
      ASSERT_TRUE(MakeFile(scratch_.Sub("home\\ottervane-cli.exe")));
    }
    ASSERT_TRUE(SetHomePath(c.homePath));
    if (c.uninstallString.empty()) {
      HKEY key;
      ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &key, nullptr),
                ERROR_SUCCESS);
      RegCloseKey(key);
    } else {
      ASSERT_TRUE(WriteUninstallEntry(c.uninstallString));
    }
    EXPECT_EQ(RunAsCopy(IDYES), kExitDone);
    EXPECT_EQ(Exists(scratch_.Sub("home\\a.txt")), !c.deleted);
    // The shortcut goes with the program, and stays while the program does.
    EXPECT_EQ(Exists(scratch_.Sub("menu\\Ottervane.lnk")), !c.deleted);
    EXPECT_TRUE(Exists(scratch_.Sub("other\\mine.txt")));
    EXPECT_TRUE(Exists(scratch_.Sub("outside.txt")));
    ExpectBothKeysGone(c.what);
    // The next case starts from the whole installation.
    for (const char* file : kFixtureFiles)
      ASSERT_TRUE(Exists(scratch_.Sub(file)) || MakeFile(scratch_.Sub(file)));
  }
}

TEST_F(UninstallRun, WithoutTheUserKeyOnlyTheMachineEntryGoes) {
  ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kHomeKey), ERROR_SUCCESS);
  EXPECT_EQ(RunAsCopy(IDYES), kExitDone);
  ExpectAllFilesKept("no user key");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

TEST_F(UninstallRun, EmptyMissingOrNonStringHomePathDeletesNoFileButBothKeys) {
  struct Case {
    const char* what;
    bool (*prepare)(const std::string& home);
  };
  const Case cases[] = {
      {"missing", [](const std::string&) { return SetValue("Other", REG_SZ, "x", 2); }},
      {"empty", [](const std::string&) { return SetValue("HomePath", REG_SZ, "", 1); }},
      {"no length", [](const std::string&) { return SetValue("HomePath", REG_SZ, "", 0); }},
      {"binary",
       [](const std::string& home) {
         return SetValue("HomePath", REG_BINARY, home.c_str(), static_cast<DWORD>(home.size() + 1));
       }},
  };
  for (const Case& c : cases) {
    RegDeleteKeyA(HKEY_CURRENT_USER, kHomeKey);
    ASSERT_TRUE(c.prepare(home()) && WriteUninstallEntry()) << c.what;
    EXPECT_EQ(RunAsCopy(IDYES), kExitDone) << c.what;
    ExpectAllFilesKept(c.what);
    ExpectBothKeysGone(c.what);
  }
}

TEST_F(UninstallRun, HostileHomePathsDeleteNothing) {
  const std::string root = scratch_.path();  // ends in "\"
  std::string slashes = home();
  for (char& c : slashes)
    if (c == '\\') c = '/';
  struct Case {
    std::string value;
    bool homeIsProtected;  // the home folder stands in for the Windows folder
  };
  const Case cases[] = {
      {"home\\", false},                      // relative to the current directory
      {root.substr(0, 2) + "home\\", false},  // relative to the drive's current directory
      {root.substr(2) + "home\\", false},     // relative to the drive's root
      {root + "home\\..\\home\\", false},
      {root + "home\\.\\", false},
      {root + "home.\\", false},
      {root + "\\home\\", false},
      {slashes, false},
      {"\\\\?\\" + home(), false},
      {"\\\\.\\" + home(), false},
      {UpperCopy(root) + "HOME", true},
  };
  for (const Case& c : cases) {
    // Each value does name the home folder, so only the check keeps its files.
    ASSERT_TRUE(Exists(c.value + (c.value.back() == '\\' ? "" : "\\") + "a.txt")) << c.value;
    ASSERT_TRUE(SetHomePath(c.value) && WriteUninstallEntry()) << c.value;
    question_.answer = IDYES;
    EXPECT_EQ(Run("\"" + copyInTemp() + "\"", c.homeIsProtected ? root + "home" : ""), kExitDone) << c.value;
    ExpectAllFilesKept(c.value);
    ExpectBothKeysGone(c.value);
  }
}

TEST_F(UninstallRun, AHomePathTooLongForTheSearchPatternDeletesNothing) {
  // Folders whose path with its "\" is 252 characters (the pattern "*.*"
  // still fits the 256-byte buffer with its NUL) and 253 (it does not).
  const size_t rootLength = scratch_.path().size();
  ASSERT_LT(rootLength, 200u);
  const std::string fits = std::string(252 - rootLength - 1, 'f') + "\\";
  const std::string tooLong = std::string(253 - rootLength - 1, 'l') + "\\";
  ASSERT_TRUE(MakeFolder(scratch_.Sub(fits)) && MakeFile(scratch_.Sub(fits + "x")));
  ASSERT_TRUE(MakeFolder(scratch_.Sub(tooLong)) && MakeFile(scratch_.Sub(tooLong + "x")));
  ASSERT_EQ(scratch_.Sub(fits).size(), 252u);

  ASSERT_TRUE(SetHomePath(scratch_.Sub(tooLong)));
  EXPECT_EQ(RunAsCopy(IDYES), kExitDone);
  EXPECT_TRUE(Exists(scratch_.Sub(tooLong + "x")));
  ExpectBothKeysGone("253 characters");

  // Longer than the buffer itself.
  ASSERT_TRUE(SetHomePath(scratch_.Sub(tooLong) + std::string(300, 'z')) && WriteUninstallEntry());
  EXPECT_EQ(RunAsCopy(IDYES), kExitDone);
  EXPECT_TRUE(Exists(scratch_.Sub(tooLong + "x")));
  ExpectBothKeysGone("over 256 characters");

  // The search pattern fits, but no file name of the program's length fits
  // after a folder that long: it cannot be an installation.
  ASSERT_TRUE(SetHomePath(scratch_.Sub(fits)) && WriteUninstallEntry(scratch_.Sub(fits) + "uninstall.exe"));
  EXPECT_EQ(RunAsCopy(IDYES), kExitDone);
  EXPECT_TRUE(Exists(scratch_.Sub(fits + "x")));

  // The longest home folder whose "ottervane.exe" fits the 256-byte path buffer.
  const std::string longest = std::string(242 - rootLength - 1, 'g') + "\\";
  ASSERT_TRUE(MakeFolder(scratch_.Sub(longest)) && MakeFile(scratch_.Sub(longest + "x")) &&
              MakeFile(scratch_.Sub(longest + "ottervane.exe")));
  ASSERT_TRUE(SetHomePath(scratch_.Sub(longest)) &&
              WriteUninstallEntry("\"" + scratch_.Sub(longest) + "uninstall.exe\""));
  EXPECT_EQ(RunAsCopy(IDYES), kExitDone);
  EXPECT_FALSE(Exists(scratch_.Sub(longest)));                // emptied and removed
  EXPECT_FALSE(Exists(scratch_.Sub("menu\\Ottervane.lnk")));  // gone with that installation
  ASSERT_TRUE(MakeFile(scratch_.Sub("menu\\Ottervane.lnk")));
  ExpectAllFilesKept("after the longest folder");
}

TEST_F(UninstallRun, AnOwnPathInTheTemporaryFolderInAnyCaseIsTheCopy) {
  const std::string copy = copyInTemp();
  const std::string commandLines[] = {
      "\"" + copy + "\"",
      copy,  // unquoted
      "\"" + UpperCopy(copy) + "\" /extra",
      LowerCopy(copy) + " /extra",
  };
  for (const std::string& commandLine : commandLines) {
    question_ = FakeQuestion{};
    EXPECT_EQ(Run(commandLine), kExitDeclined) << commandLine;
    EXPECT_EQ(question_.asked, 1) << commandLine;
    EXPECT_FALSE(Exists(copy)) << commandLine;  // it did not copy itself again
  }
}

// The copy's file is opened for deletion once its last handle closes, the
// one the started copy holds: a copy that could not be started (here, as
// the file is no program) is not left behind either.
TEST_F(UninstallRun, TheFirstRunCopiesItselfOverAnOldCopyAndEndsWithoutAsking) {
  // Not a program, so the start fails, which ends the run the same way.
  ASSERT_TRUE(MakeFile(scratch_.Sub("home\\uninstall.exe"), "first run"));
  ASSERT_TRUE(MakeFolder(scratch_.Sub("tmpx")) &&
              MakeFile(scratch_.Sub("tmpx\\uninstall.exe"), "look-alike folder"));
  const std::string commandLines[] = {
      "\"" + home() + "uninstall.exe\"",
      home() + "uninstall.exe",
      LowerCopy(home()) + "UNINSTALL.EXE /x",
      scratch_.Sub("tmpx\\uninstall.exe"),  // "tmp\" is no prefix of "tmpx\"
  };
  for (const std::string& commandLine : commandLines) {
    ASSERT_TRUE(MakeFile(scratch_.Sub("tmp\\ottervane_uninst.exe"), "old copy"));
    question_ = FakeQuestion{};
    EXPECT_EQ(Run(commandLine), kExitDone) << commandLine;
    EXPECT_EQ(question_.asked, 0) << commandLine;
    EXPECT_FALSE(Exists(copyInTemp())) << commandLine;
    ExpectAllFilesKept(commandLine);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kHomeKey));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  }
}

TEST_F(UninstallRun, WithoutATemporaryFolderNothingHappens) {
  UninstallInputs inputs;
  const std::string commandLine = "\"" + home() + "uninstall.exe\"";
  inputs.commandLine = commandLine.c_str();
  inputs.ask = &FakeQuestion::Ask;
  inputs.askContext = &question_;
  question_.answer = IDYES;
  for (const char* tempFolder : {static_cast<const char*>(nullptr), ""}) {
    inputs.tempFolder = tempFolder;
    EXPECT_EQ(RunUninstaller(inputs), kExitDone);
  }
  EXPECT_EQ(question_.asked, 0);
  ExpectAllFilesKept("no temporary folder");
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kHomeKey));
}

}  // namespace
}  // namespace ov::uninstall
