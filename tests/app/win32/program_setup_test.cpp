// What the program writes and decides around its start: the home folder,
// the registry values for the uninstaller, where the settings file lies.
#include "app/win32/program_setup.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/win32/settings_place.h"
#include "framework/registry_key.h"
#include "tasks/settings_file.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace ov {
namespace {

TEST(ProgramSetup, HomeFolderAndUninstallCommand) {
  const struct {
    const char* program;
    const char* home;
    const char* uninstall;
  } cases[] = {
      {"C:\\Program Files\\Ottervane\\ottervane.exe", "C:\\Program Files\\Ottervane\\",
       "\"C:\\Program Files\\Ottervane\\uninstall.exe\""},  // quoted: the space stays inside
      {"D:\\ov\\ottervane.exe", "D:\\ov\\", "\"D:\\ov\\uninstall.exe\""},
      {"ottervane.exe", "", "\"uninstall.exe\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HomeFolderOf(c.program), c.home) << c.program;
    EXPECT_EQ(UninstallCommand(c.home), c.uninstall) << c.program;
  }
}

TEST(ProgramSetup, TheRegistryValuesAreStringsWithTheirZero) {
  const std::string home = "C:\\Program Files\\Ottervane Test\\";
  WriteProgramRegistryValues(home);
  const struct {
    HKEY root;
    const char* key;
    const char* value;
    std::string data;
  } cases[] = {
      {HKEY_CURRENT_USER, kProgramKey, "HomePath", home},
      {HKEY_LOCAL_MACHINE, kUninstallKey, "UninstallString", "\"" + home + "uninstall.exe\""},
      {HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName", "Fenwright Ottervane"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    RegistryKey key;
    ASSERT_TRUE(key.Open(c.root, c.key, KEY_READ));
    std::string data;
    ASSERT_TRUE(key.GetString(c.value, &data));
    EXPECT_EQ(data, c.data);
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueExA(key.handle(), c.value, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, c.data.size() + 1);
  }
  RegistryKey program;
  ASSERT_TRUE(program.Open(HKEY_CURRENT_USER, kProgramKey, KEY_ALL_ACCESS));
  std::string none;
  EXPECT_FALSE(program.GetString("NoSuchValue", &none));
  EXPECT_EQ(MakerHomePage(), kDefaultMakerHomePage);
  ASSERT_TRUE(program.SetString("MakerHomePage", "https://maker.example/"));
  EXPECT_EQ(MakerHomePage(), "https://maker.example/");
  EXPECT_TRUE(program.DeleteValue("MakerHomePage"));
}

TEST(SettingsPlace, TheCurrentFoldersFileThenAPortableCopysFolderThenApplicationData) {
  testing::TempFolder scratch;
  const std::string here = scratch.Sub("here");
  const std::string empty = scratch.Sub("empty");
  const std::string programs = scratch.Sub("programs");
  const std::string appData = scratch.Sub("appdata");
  for (const std::string& folder : {here, empty, programs, appData}) CreateDirectoryA(folder.c_str(), nullptr);
  ASSERT_TRUE(testing::WriteTextFile(here + "\\storage.cfg", "tasks"));
  const std::string fallback = appData + "\\Fenwright\\Ottervane\\storage.cfg";

  // No marker: the current folder's file when it is there (a folder that
  // can be written is not enough), else the application data's, made then.
  EXPECT_EQ(ChooseSettingsPath(here, programs, appData), here + "\\storage.cfg");
  EXPECT_EQ(ChooseSettingsPath(empty + "\\", programs, appData), fallback);
  EXPECT_NE(GetFileAttributesA((appData + "\\Fenwright\\Ottervane").c_str()), INVALID_FILE_ATTRIBUTES);
  // Without an application-data folder the current folder is kept.
  EXPECT_EQ(ChooseSettingsPath(empty, programs, ""), empty + "\\storage.cfg");

  // A portable copy: beside its programs, unless the current folder has a
  // file of its own.
  ASSERT_TRUE(testing::WriteTextFile(programs + "\\" + kPortableMarker, "portable"));
  EXPECT_EQ(ChooseSettingsPath(empty, programs, appData), programs + "\\storage.cfg");
  EXPECT_EQ(ChooseSettingsPath(empty, programs + "\\", appData), programs + "\\storage.cfg");
  EXPECT_EQ(ChooseSettingsPath(here, programs, appData), here + "\\storage.cfg");
  // A folder named like the file is no file.
  CreateDirectoryA((empty + "\\storage.cfg").c_str(), nullptr);
  EXPECT_EQ(ChooseSettingsPath(empty, "", appData), fallback);
}

// The window program and the console tool, started in the same folder, use
// the same file: the application data's when the folder has none, the
// folder's own once it has one.  The tool's help names that place.
TEST(SettingsPlace, TheWindowProgramAndTheConsoleToolShareTheirFile) {
  testing::TempFolder scratch;
  const std::string work = scratch.Sub("work");
  const std::string appData = scratch.Sub("appdata");
  CreateDirectoryA(work.c_str(), nullptr);
  CreateDirectoryA(appData.c_str(), nullptr);
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string tool = self;
  tool = tool.substr(0, tool.rfind('\\') + 1) + "ottervane-cli.exe";
  ASSERT_NE(GetFileAttributesA(tool.c_str()), INVALID_FILE_ATTRIBUTES) << tool;

  char saved[MAX_PATH] = {};
  ASSERT_GT(GetCurrentDirectoryA(sizeof saved, saved), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA(work.c_str()));
  struct Restore {
    const char* folder;
    ~Restore() { SetCurrentDirectoryA(folder); }
  } restore{saved};
  testing::ScopedEnv appDataVariable("APPDATA", appData.c_str());
  auto runTool = [&](const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {tool};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    testing::ChildProcess child;
    const std::string log = scratch.Sub("tool.log");
    EXPECT_TRUE(child.Start(argv, log));
    EXPECT_EQ(child.Wait(60000), 0);
    std::string out;
    (void)testing::ReadWholeFile(log, &out);
    return out;
  };

  const std::string shared = appData + "\\Fenwright\\Ottervane\\storage.cfg";
  EXPECT_EQ(ChooseSettingsPath(), shared);
  (void)runTool({"add", "http://shared.example/", scratch.Sub("mirror"), "--quiet"});
  {
    SettingsFile file(shared.c_str());
    std::vector<TaskSettings> mission;
    file.LoadMission(&mission);
    ASSERT_EQ(mission.size(), 1u) << "the tool did not write " << shared;
    EXPECT_STREQ(mission[0].startUrl, "http://shared.example/");
    file.Close();
  }
  EXPECT_EQ(GetFileAttributesA((work + "\\storage.cfg").c_str()), INVALID_FILE_ATTRIBUTES);

  // The folder's own file, once there, is both programs' file.
  {
    SettingsFile own((work + "\\storage.cfg").c_str());
    ASSERT_TRUE(own.IsOpen());
    own.Close();
  }
  EXPECT_EQ(ChooseSettingsPath(), work + "\\storage.cfg");
  const std::string listed = runTool({"tasks"});
  EXPECT_NE(listed.find(work + "\\storage.cfg"), std::string::npos) << listed;

  const std::string help = runTool({"tasks", "--help"});
  EXPECT_NE(help.find("%APPDATA%\\Fenwright\\Ottervane"), std::string::npos) << help;
  EXPECT_EQ(help.find("XDG_CONFIG_HOME"), std::string::npos) << help;
}

}  // namespace
}  // namespace ov
