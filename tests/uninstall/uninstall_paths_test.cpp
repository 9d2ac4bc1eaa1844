#include "uninstall/uninstall_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace ov::uninstall {
namespace {

TEST(ParseOwnPath, TakesTheFirstArgumentWithOrWithoutQuotesUpperCased) {
  struct Case {
    const char* commandLine;
    const char* ownPath;  // null: no own path
  };
  const Case cases[] = {
      {"\"C:\\Ov\\uninstall.exe\"", "C:\\OV\\UNINSTALL.EXE"},
      {"C:\\Ov\\uninstall.exe", "C:\\OV\\UNINSTALL.EXE"},  // the same path unquoted
      {"\"C:\\Program Files\\Ov\\uninstall.exe\" /x", "C:\\PROGRAM FILES\\OV\\UNINSTALL.EXE"},
      {"C:\\Ov\\uninstall.exe /x \"y\"", "C:\\OV\\UNINSTALL.EXE"},
      {"C:\\Ov\\uninstall.exe\targ", "C:\\OV\\UNINSTALL.EXE"},
      {"\"C:\\Ov\\uninstall.exe", "C:\\OV\\UNINSTALL.EXE"},  // no closing quote: the rest of the line
      {"  \"c:\\ov\\u.exe\"", "C:\\OV\\U.EXE"},
      {"c:\\caf\xe9[]{}\\u.exe", "C:\\CAF\xe9[]{}\\U.EXE"},  // only a-z change
      {"", nullptr},
      {"\"\" x", nullptr},
      {"   ", nullptr},
  };
  for (const Case& c : cases) {
    char out[kPathCapacity];
    std::memset(out, '#', sizeof out);
    const bool ok = ParseOwnPath(c.commandLine, out, sizeof out);
    if (c.ownPath == nullptr) {
      EXPECT_FALSE(ok) << c.commandLine;
      EXPECT_STREQ(out, "") << c.commandLine;
    } else {
      EXPECT_TRUE(ok) << c.commandLine;
      EXPECT_STREQ(out, c.ownPath) << c.commandLine;
    }
  }
}

TEST(ParseOwnPath, RefusesAPathThatDoesNotFitInsteadOfCuttingIt) {
  char out[12];
  EXPECT_TRUE(ParseOwnPath("\"C:\\a\\b.exe\"", out, sizeof out));  // 10 characters and the NUL
  EXPECT_STREQ(out, "C:\\A\\B.EXE");
  char guarded[13];
  std::memset(guarded, '#', sizeof guarded);
  EXPECT_FALSE(ParseOwnPath("C:\\a\\bc.exe", guarded, 11));
  EXPECT_STREQ(guarded, "");
  EXPECT_EQ(guarded[11], '#');  // nothing written past the capacity
}

TEST(ParseArguments, FindsSilentAndTheFirstRunsHandleAfterTheOwnPath) {
  struct Case {
    const char* commandLine;
    bool silent;
    unsigned long long waitHandle;
  };
  const Case cases[] = {
      {"\"C:\\Ov\\uninstall.exe\"", false, 0},
      {"\"C:\\Ov\\uninstall.exe\" /S", true, 0},
      {"C:\\Ov\\uninstall.exe /s", true, 0},
      {"\"C:\\Ov\\uninstall.exe\"\t/S  /WAIT=148", true, 148},
      {"\"C:\\T\\ottervane_uninst.exe\" /WAIT=7", false, 7},
      {"\"C:\\Ov\\a /S\\uninstall.exe\"", false, 0},  // inside the own path
      {"C:\\Ov\\uninstall.exe /SILENT /S2 S /-S", false, 0},
      {"C:\\Ov\\uninstall.exe /WAIT= /WAIT=x1 /WAIT=99999999999999999999999", false, 0},
      {"C:\\Ov\\uninstall.exe /wait=12", false, 12},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    const CopyArguments a = ParseArguments(c.commandLine);
    EXPECT_EQ(a.silent, c.silent) << c.commandLine;
    EXPECT_EQ(a.waitHandle, c.waitHandle) << c.commandLine;
  }
}

TEST(CopyCommandLine, QuotesThePathAndPassesSilentAndTheHandleOn) {
  char out[64];
  ASSERT_TRUE(CopyCommandLine("C:\\t d\\c.exe", false, 0, out, sizeof out));
  EXPECT_STREQ(out, "\"C:\\t d\\c.exe\"");
  ASSERT_TRUE(CopyCommandLine("C:\\t d\\c.exe", true, 0, out, sizeof out));
  EXPECT_STREQ(out, "\"C:\\t d\\c.exe\" /S");
  ASSERT_TRUE(CopyCommandLine("C:\\t d\\c.exe", true, 1204, out, sizeof out));
  EXPECT_STREQ(out, "\"C:\\t d\\c.exe\" /S /WAIT=1204");
  // What the copy reads from it is what was passed.
  const CopyArguments back = ParseArguments(out);
  EXPECT_TRUE(back.silent);
  EXPECT_EQ(back.waitHandle, 1204u);
  char own[64];
  ASSERT_TRUE(ParseOwnPath(out, own, sizeof own));
  EXPECT_STREQ(own, "C:\\T D\\C.EXE");
  // Exactly fitting, and one byte short: refused, not cut.
  const size_t length = std::strlen(out);
  char exact[64];
  EXPECT_TRUE(CopyCommandLine("C:\\t d\\c.exe", true, 1204, exact, length + 1));
  EXPECT_FALSE(CopyCommandLine("C:\\t d\\c.exe", true, 1204, exact, length));
  EXPECT_STREQ(exact, "");
}

TEST(StartsWithNoCase, FoldsLettersOnly) {
  struct Case {
    const char* text;
    const char* prefix;
    bool starts;
  };
  const Case cases[] = {
      {"C:\\USERS\\ME\\TEMP\\OTTERVANE_UNINST.EXE", "c:\\users\\me\\Temp\\", true},
      {"C:\\USERS\\ME\\TEMP\\", "C:\\users\\me\\temp\\", true},
      {"C:\\USERS\\ME\\TEMPX\\U.EXE", "C:\\Users\\Me\\Temp\\", false},
      {"C:\\USERS\\ME\\TEM", "C:\\Users\\Me\\Temp\\", false},
      {"C:\\{X}\\U.EXE", "C:\\[x]\\", false},  // "{" and "[" differ by the letter-case bit but are no letters
      {"C:\\\xc9\\U.EXE", "C:\\\xe9\\", false},
      {"anything", "", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StartsWithNoCase(c.text, c.prefix), c.starts) << c.text << " / " << c.prefix;
}

TEST(JoinPath, PutsOneSeparatorAndNeverCuts) {
  char out[kPathCapacity];
  ASSERT_TRUE(JoinPath("C:\\Tmp\\", "ottervane_uninst.exe", out, sizeof out));
  EXPECT_STREQ(out, "C:\\Tmp\\ottervane_uninst.exe");
  ASSERT_TRUE(JoinPath("C:\\Tmp", "*.*", out, sizeof out));
  EXPECT_STREQ(out, "C:\\Tmp\\*.*");

  // Exactly full (255 characters and the NUL) fits; one more does not.
  const std::string folder = "C:\\" + std::string(248, 'f') + "\\";  // 252 characters
  ASSERT_TRUE(JoinPath(folder.c_str(), "abc", out, sizeof out));
  EXPECT_EQ(std::strlen(out), 255u);
  char guarded[kPathCapacity + 1];
  std::memset(guarded, '#', sizeof guarded);
  EXPECT_FALSE(JoinPath(folder.c_str(), "abcd", guarded, kPathCapacity));
  EXPECT_STREQ(guarded, "");
  EXPECT_EQ(guarded[kPathCapacity], '#');
}

TEST(UninstallerFolder, TakesTheFolderOfTheNamedProgramQuotedOrNot) {
  struct Case {
    const char* uninstallString;
    const char* folder;  // null: none
  };
  const Case cases[] = {
      {"C:\\Program Files\\Ov\\uninstall.exe", "C:\\Program Files\\Ov\\"},  // unquoted, with a space
      {"\"C:\\Program Files\\Ov\\uninstall.exe\"", "C:\\Program Files\\Ov\\"},
      {"\"C:\\Ov\\uninstall.exe\" /x \"y\"", "C:\\Ov\\"},
      {"  C:\\Ov\\u.exe  ", "C:\\Ov\\"},
      {"\"C:\\Ov\\u.exe", "C:\\Ov\\"},  // no closing quote: the rest of the text
      {"uninstall.exe", nullptr},
      {"C:\\Ov\\", nullptr},  // a folder, no program
      {"\"\"", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    char out[kPathCapacity] = "x";
    EXPECT_EQ(UninstallerFolder(c.uninstallString, out, sizeof out), c.folder != nullptr) << c.uninstallString;
    EXPECT_STREQ(out, c.folder != nullptr ? c.folder : "") << c.uninstallString;
  }
  char small[8];
  EXPECT_FALSE(UninstallerFolder("C:\\Ottervane\\u.exe", small, sizeof small));
  EXPECT_STREQ(small, "");
}

TEST(JudgeHomePath, AcceptsPlainFoldersBelowARootOrShare) {
  const char* const windows[] = {"C:\\Windows", "C:\\WINNT\\"};
  const char* const usable[] = {
      "C:\\Program Files\\Fenwright\\Ottervane\\",
      "d:\\ov",
      "C:\\Windows\\Ottervane\\",  // inside the Windows folder is not the folder itself
      "C:\\Windows2\\",
      "\\\\server\\share\\ov\\",
      "C:\\a b\\c.d\\",
  };
  for (const char* home : usable)
    EXPECT_EQ(JudgeHomePath(home, windows, 2), HomePathVerdict::kUsable) << home;
}

TEST(JudgeHomePath, RejectsWhatIsNoFolderToEmpty) {
  const char* const windows[] = {"C:\\Windows", nullptr};
  const char* const rejected[] = {
      // not absolute
      "Ottervane\\",
      "\\Ottervane\\",
      "C:Ottervane\\",
      ".\\",
      "..\\",
      // roots
      "C:\\",
      "c:",
      "C:",
      "C:\\\\",
      "\\\\server\\share\\",
      "\\\\server\\share",
      "\\\\server\\",
      "\\\\",
      // device paths
      "\\\\?\\C:\\Ottervane\\",
      "\\\\.\\C:\\Ottervane\\",
      "\\\\?\\UNC\\server\\share\\ov\\",
      // the Windows folder, however written
      "C:\\Windows",
      "c:\\WINDOWS\\",
      "C:\\Windows\\.\\",
      "C:\\Windows\\..\\Windows\\",
      "C:/Windows/",
      "C:\\Windows.\\",
      "C:\\Windows \\",
      "C:\\\\Windows\\",
      "C:\\Windows::$INDEX_ALLOCATION\\",
      // spellings that may name another folder than they read
      "C:\\ov\\..\\",
      "C:\\ov\\.\\",
      "C:\\ov\\\\",
      "C:\\ov/",
      "\\\\server\\share\\..\\",
      // characters no name may hold
      "C:\\ov*\\",
      "C:\\o?\\",
      "C:\\o\"v\\",
      "C:\\o<v>\\",
      "C:\\o|v\\",
      "C:\\o\tv\\",
  };
  for (const char* home : rejected)
    EXPECT_EQ(JudgeHomePath(home, windows, 2), HomePathVerdict::kRejected) << home;
  EXPECT_EQ(JudgeHomePath("C:\\WinNT\\", windows, 2), HomePathVerdict::kUsable);
  const char* const both[] = {"C:\\Windows", "C:\\WinNT"};
  EXPECT_EQ(JudgeHomePath("C:\\WinNT\\", both, 2), HomePathVerdict::kRejected);
}

TEST(JudgeHomePath, MissingWhenEmptyAndTooLongWhenThePatternDoesNotFit) {
  EXPECT_EQ(JudgeHomePath("", nullptr, 0), HomePathVerdict::kMissing);
  // "*.*" after the folder must fit 255 characters.
  const std::string fits = "C:\\" + std::string(248, 'h') + "\\";  // 252 characters
  const std::string tooLong = "C:\\" + std::string(249, 'h') + "\\";
  const std::string noSeparator = "C:\\" + std::string(249, 'h');  // needs the "\" as well
  EXPECT_EQ(JudgeHomePath(fits.c_str(), nullptr, 0), HomePathVerdict::kUsable);
  EXPECT_EQ(JudgeHomePath(tooLong.c_str(), nullptr, 0), HomePathVerdict::kTooLong);
  EXPECT_EQ(JudgeHomePath(noSeparator.c_str(), nullptr, 0), HomePathVerdict::kTooLong);
}

}  // namespace
}  // namespace ov::uninstall
