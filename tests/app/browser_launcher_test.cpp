#include "app/browser_launcher.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
// shellapi.h follows windows.h.
#include <shellapi.h>
#endif

#include <set>
#include <string>

#include "tests/support/scoped_env.h"

namespace ov {
namespace {

#ifndef _WIN32
TEST(BrowserLauncher, WithoutADesktopNoBrowserIsReached) {
  testing::ScopedEnv noX("DISPLAY", nullptr);
  testing::ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
  BrowserLauncher launcher;
  EXPECT_EQ(launcher.Open("/tmp/mirror/index.htm"), BrowserLauncher::kNoBrowser);
  EXPECT_EQ(launcher.Open(""), BrowserLauncher::kNoBrowser);
}
#endif

// What a program's C runtime reads back from one quoted argument, by the
// rules of the Windows command line (2n backslashes before a quote: n and
// the quote ends or starts; 2n+1: n and a literal quote).
std::string ReadBack(const std::string& quoted) {
  std::string out;
  bool inQuotes = false;
  for (size_t i = 0; i < quoted.size(); ++i) {
    size_t backslashes = 0;
    while (i < quoted.size() && quoted[i] == '\\') ++backslashes, ++i;
    if (i < quoted.size() && quoted[i] == '"') {
      out.append(backslashes / 2, '\\');
      if (backslashes % 2) {
        out += '"';
      } else {
        inQuotes = !inQuotes;
      }
    } else {
      out.append(backslashes, '\\');
      if (i < quoted.size()) {
        if (quoted[i] == ' ' && !inQuotes) return out + "<split>";
        out += quoted[i];
      }
    }
  }
  return out;
}

TEST(BrowserLauncher, ATargetIsQuotedIntoExactlyOneArgument) {
  const struct {
    const char* text;
    const char* quoted;
  } cases[] = {
      {"c:\\mirror\\index.htm", "\"c:\\mirror\\index.htm\""},
      {"c:\\my mirror\\index.htm", "\"c:\\my mirror\\index.htm\""},            // spaces stay inside
      {"c:\\mirror\\", "\"c:\\mirror\\\\\""},                              // a closing backslash is doubled
      {"a\"b", "\"a\\\"b\""},                                                  // a quote is escaped
      {"a\\\"b", "\"a\\\\\\\"b\""},                                        // and the backslashes before it
      {"x.htm\" --new-window \"evil", "\"x.htm\\\" --new-window \\\"evil\""},  // no way out of the quotes
      {"", "\"\""},
  };
  for (const auto& c : cases) {
    const std::string quoted = QuoteCommandArgument(c.text);
    EXPECT_EQ(quoted, c.quoted) << c.text;
    EXPECT_EQ(ReadBack(quoted), c.text) << quoted;
  }
}

#ifdef _WIN32
// The system's own reading of the viewer's command line agrees.
TEST(BrowserLauncher, TheSystemReadsTheQuotedTargetAsOneArgument) {
  for (const char* target : {"c:\\my mirror\\index.htm", "c:\\mirror\\", "x.htm\" --new-window \"evil", "a\\\"b"}) {
    const std::string line = QuoteCommandArgument("c:\\browsers\\web.exe") + " " + QuoteCommandArgument(target);
    const std::wstring wide(line.begin(), line.end());
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(wide.c_str(), &count);
    ASSERT_NE(args, nullptr);
    ASSERT_EQ(count, 2) << line;
    const std::wstring got = args[1];
    LocalFree(args);
    EXPECT_EQ(std::string(got.begin(), got.end()), target) << line;
  }
}
#endif

TEST(BrowserLauncher, TheViewerIsReadFromTheOpenCommand) {
  static const std::set<std::string> files = {"c:\\browsers\\web.exe", "c:\\program files\\nav\\nav.exe"};
  auto isFile = [](const std::string& p) { return files.count(p) > 0; };
  const struct {
    const char* command;
    const char* viewer;
  } cases[] = {
      {"C:\\Browsers\\Web.exe -h \"%1\"", "c:\\browsers\\web.exe"},              // the longest start that is a file
      {"\"C:\\Program Files\\Nav\\nav.exe\" -url \"%1\"", "c:\\program files\\nav\\nav.exe"},  // quoted, with spaces
      {"c:\\browsers\\web.exe", "c:\\browsers\\web.exe"},                          // no arguments
      {"c:\\browsers\\other.exe %1", ""},                                          // not there
      {"\"c:\\browsers\\gone.exe\" %1", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ViewerFromCommand(c.command, isFile), c.viewer) << c.command;
}

}  // namespace
}  // namespace ov
