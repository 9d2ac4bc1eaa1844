// What the program writes and decides around its start: the home folder,
// the registry values for the uninstaller, where the settings file lies.
#include "app/win32/program_setup.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "app/win32/settings_place.h"
#include "framework/registry_key.h"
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

TEST(SettingsPlace, TheCurrentFolderWhenItHasTheFileOrCanBeWrittenElseApplicationData) {
  testing::TempFolder scratch;
  const std::string writable = scratch.Sub("here");
  CreateDirectoryA(writable.c_str(), nullptr);
  const std::string appData = scratch.Sub("appdata");
  CreateDirectoryA(appData.c_str(), nullptr);
  const std::string missing = scratch.Sub("no such folder");

  EXPECT_TRUE(FolderWritable(writable));
  EXPECT_FALSE(FolderWritable(missing));
  EXPECT_EQ(ChooseSettingsPath(writable, appData), writable + "\\storage.cfg");
  // A folder that cannot be written: the user's application data.
  const std::string fallback = appData + "\\Fenwright\\Ottervane\\storage.cfg";
  EXPECT_EQ(ChooseSettingsPath(missing, appData), fallback);
  EXPECT_NE(GetFileAttributesA((appData + "\\Fenwright\\Ottervane").c_str()), INVALID_FILE_ATTRIBUTES);
  // With no application-data folder the current folder is kept.
  EXPECT_EQ(ChooseSettingsPath(missing, ""), missing + "\\storage.cfg");
  // The program's own start: "storage.cfg" of the current folder.
  EXPECT_EQ(ChooseSettingsPath("", appData), "storage.cfg");
}

}  // namespace
}  // namespace ov
