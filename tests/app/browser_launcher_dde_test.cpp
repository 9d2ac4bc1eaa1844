// The launcher against real DDE servers and real started programs: stand-in
// browsers (tests/support/dde_browser_stub.cpp) serve "WWW_OpenURL" under a
// service name or record the command line they were started with.  The
// file classes the launcher reads are the test's own: HKEY_CLASSES_ROOT is
// redirected to a scratch key for the life of each test.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/browser_launcher.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_file_classes.h"
#include "tests/support/temp_folder.h"

namespace ov {
namespace {

constexpr DWORD kWaitMs = 60000;  // generous: the machine may be loaded

std::string StubPath() {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string path = self;
  return path.substr(0, path.rfind('\\') + 1) + "dde_browser_stub.exe";
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WaitForFile(const std::string& path) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < kWaitMs; Sleep(20))
    if (Exists(path)) return true;
  return false;
}

// A record of the stub: one "key=value" per line.
std::map<std::string, std::string> ReadRecord(const std::string& path) {
  std::string text;
  std::map<std::string, std::string> record;
  if (!testing::ReadWholeFile(path, &text)) return record;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    const size_t equals = line.find('=');
    if (equals != std::string::npos) record[line.substr(0, equals)] = line.substr(equals + 1);
    at = end + 1;
  }
  return record;
}

// A stand-in browser serving one DDE service until the object goes.
class DdeBrowser {
 public:
  DdeBrowser(const testing::TempFolder& folder, const std::string& service)
      : record_(folder.Sub(service + ".request")) {
    static int count = 0;
    const std::string stop =
        "ov-dde-stub-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count);
    stop_ = CreateEventA(nullptr, TRUE, FALSE, stop.c_str());
    const std::string ready = folder.Sub(service + ".ready");
    started_ = stop_ &&
               process_.Start({StubPath(), "--serve", service, record_, ready, stop},
                              folder.Sub(service + ".out")) &&
               WaitForFile(ready);
  }
  ~DdeBrowser() {
    if (stop_) SetEvent(stop_);
    if (process_.Wait(kWaitMs) < 0) process_.Kill();
    if (stop_) CloseHandle(stop_);
  }
  bool started() const { return started_; }
  bool asked() const { return Exists(record_); }
  std::map<std::string, std::string> request() const { return ReadRecord(record_); }

 private:
  std::string record_;
  HANDLE stop_ = nullptr;
  testing::ChildProcess process_;
  bool started_ = false;
};

class LauncherAgainstBrowsers : public ::testing::Test {
 protected:
  void SetUp() override {
    // DDE talks through windows, and Wine draws windows on an X display.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
      GTEST_SKIP() << "no DISPLAY: DDE under Wine needs an X display (scripts/test starts Xvfb)";
    classes_ = std::make_unique<testing::ScratchFileClasses>("classes");
    ASSERT_TRUE(classes_->ok());
  }

  // `extension` names the class "ov.test<extension>", opened by `command`.
  void RegisterClass(const std::string& extension, const std::string& command) {
    const std::string name = "ov.test" + extension;
    ASSERT_TRUE(classes_->SetDefault(extension, name));
    ASSERT_TRUE(classes_->SetDefault(name + "\\shell\\open\\command", command));
  }
  // A copy of the stub at `name` in the scratch folder: a viewer that
  // records how it was started.
  std::string InstallViewer(const std::string& name) {
    const std::string path = folder_.Sub(name);
    const size_t cut = path.rfind('\\');
    CreateDirectoryA(path.substr(0, cut).c_str(), nullptr);
    EXPECT_TRUE(CopyFileA(StubPath().c_str(), path.c_str(), FALSE)) << path;
    return path;
  }
  std::string ViewerRecord() const { return folder_.Sub("viewer.start"); }

  testing::TempFolder folder_;

 private:
  std::unique_ptr<testing::ScratchFileClasses> classes_;
};

// What the browser reads from the request: the target whole as the first
// field, then the six fields of "no file, window -1, no flags, no form".
TEST_F(LauncherAgainstBrowsers, TheBrowserReadsTheTargetWholeFromTheRequest) {
  DdeBrowser browser(folder_, "IEXPLORE");
  ASSERT_TRUE(browser.started());
  const char* targets[] = {
      "c:\\mirror\\index.htm",
      "c:\\my mirror\\shop, and more\\index.htm",        // spaces and commas stay in the field
      "http://127.0.0.1:8080/say \"hi\",now/index.htm",  // quotes a site chose
      "x.htm\",\"c:\\other\\page.htm\",-1,,,,\"",        // no way out of the field
      "c:\\mirror\\site\\",                              // a backslash before the closing quote
      "\\\\server\\share\\mirror\\index.htm",            // backslashes elsewhere stay as they are
      "c:\\mirror\\100%25 \\index.htm",
  };
  int requests = 0;
  for (const char* target : targets) {
    SCOPED_TRACE(target);
    BrowserLauncher launcher;
    EXPECT_EQ(launcher.Open(target), BrowserLauncher::kHandedOver);
    auto got = browser.request();
    EXPECT_EQ(got["request"], std::to_string(++requests));
    EXPECT_EQ(got["format"], std::to_string(CF_TEXT));
    EXPECT_EQ(got["quotes"], "closed") << got["item"];
    EXPECT_EQ(got["field0"], target) << got["item"];
    const std::vector<std::string> rest = {"", "-1", "", "", "", ""};
    for (size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(got["field" + std::to_string(i + 1)], rest[i]) << i;
    EXPECT_EQ(got.count("field7"), 0u) << got["item"];
  }
  // The plain case is the item browsers have always been sent.
  BrowserLauncher launcher;
  EXPECT_EQ(launcher.Open("c:\\mirror\\index.htm"), BrowserLauncher::kHandedOver);
  EXPECT_EQ(browser.request()["item"], "\"c:\\mirror\\index.htm\",,-1,,,,");
}

// "IEXPLORE" is asked first, unless the ".htm" viewer is a NETSCAPE
// program; the other service is asked when the first one does not answer.
TEST_F(LauncherAgainstBrowsers, TheServicesAreAskedInTheViewersOrder) {
  const struct {
    const char* name;
    bool netscapeViewer, iexploreRuns, netscapeRuns;
    const char* answers;
  } cases[] = {
      {"no viewer, both run", false, true, true, "IEXPLORE"},
      {"no viewer, only NETSCAPE runs", false, false, true, "NETSCAPE"},
      {"NETSCAPE viewer, both run", true, true, true, "NETSCAPE"},
      {"NETSCAPE viewer, only IEXPLORE runs", true, true, false, "IEXPLORE"},
  };
  const std::string viewer = InstallViewer("netscape\\netscape.exe");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempFolder folder;
    RegisterClass(".htm", c.netscapeViewer ? "\"" + viewer + "\" \"%1\"" : "");
    std::unique_ptr<DdeBrowser> iexplore, netscape;
    if (c.iexploreRuns) iexplore = std::make_unique<DdeBrowser>(folder, "IEXPLORE");
    if (c.netscapeRuns) netscape = std::make_unique<DdeBrowser>(folder, "NETSCAPE");
    ASSERT_TRUE(!iexplore || iexplore->started());
    ASSERT_TRUE(!netscape || netscape->started());
    BrowserLauncher launcher;
    EXPECT_EQ(launcher.Open("c:\\mirror\\index.htm"), BrowserLauncher::kHandedOver);
    DdeBrowser* answered = std::string(c.answers) == "IEXPLORE" ? iexplore.get() : netscape.get();
    DdeBrowser* other = answered == iexplore.get() ? netscape.get() : iexplore.get();
    EXPECT_EQ(answered->request()["field0"], "c:\\mirror\\index.htm");
    if (other) {
      EXPECT_FALSE(other->asked());
    }
  }
}

// With no browser answering, the ".htm" class's program is started with
// the target as its one argument, whatever the target holds.
TEST_F(LauncherAgainstBrowsers, WithoutABrowserTheViewerGetsTheTargetAsOneArgument) {
  const std::string viewer = InstallViewer("web browser\\viewer.exe");
  testing::ScopedEnv record("OV_STUB_RECORD", ViewerRecord().c_str());
  const std::string commands[] = {
      viewer + " -h \"%1\"",  // the program's path unquoted, with a space in it
      "\"" + viewer + "\" -url \"%1\"",
  };
  const char* targets[] = {
      "c:\\my mirror\\index.htm",
      "x.htm\" --new-window \"c:\\other.htm",
      "c:\\mirror\\site\\",
  };
  for (const std::string& command : commands) {
    RegisterClass(".htm", command);
    for (const char* target : targets) {
      SCOPED_TRACE(command + " | " + target);
      DeleteFileA(ViewerRecord().c_str());
      BrowserLauncher launcher;
      EXPECT_EQ(launcher.Open(target), BrowserLauncher::kHandedOver);
      ASSERT_TRUE(WaitForFile(ViewerRecord()));
      auto got = ReadRecord(ViewerRecord());
      EXPECT_EQ(got["args"], "2") << got["line"];
      EXPECT_EQ(got["arg1"], target) << got["line"];
    }
  }
}

// A request whose item cannot be sent (DDE names end at 255 characters) is
// no conversation: the viewer shows the page instead.
TEST_F(LauncherAgainstBrowsers, ATargetTooLongForARequestGoesToTheViewer) {
  DdeBrowser browser(folder_, "IEXPLORE");
  ASSERT_TRUE(browser.started());
  const std::string viewer = InstallViewer("viewer.exe");
  testing::ScopedEnv record("OV_STUB_RECORD", ViewerRecord().c_str());
  RegisterClass(".htm", "\"" + viewer + "\" \"%1\"");
  // The item is the target, its two quotes and ",,-1,,,,".
  const std::string longest = "c:\\" + std::string(245 - 7, 'a') + ".htm";
  BrowserLauncher launcher;
  EXPECT_EQ(launcher.Open(longest.c_str()), BrowserLauncher::kHandedOver);
  EXPECT_EQ(browser.request()["field0"], longest);

  const std::string tooLong = "c:\\" + std::string(246 - 7, 'a') + ".htm";
  EXPECT_EQ(launcher.Open(tooLong.c_str()), BrowserLauncher::kHandedOver);
  ASSERT_TRUE(WaitForFile(ViewerRecord()));
  EXPECT_EQ(ReadRecord(ViewerRecord())["arg1"], tooLong);
  EXPECT_EQ(browser.request()["request"], "1");
}

// With neither a browser nor a ".htm" viewer, the shell opens the target
// with the program of its own kind, or nothing is reached.
TEST_F(LauncherAgainstBrowsers, WithNeitherTheShellOpensTheTarget) {
  const std::string viewer = InstallViewer("page viewer\\viewer.exe");
  testing::ScopedEnv record("OV_STUB_RECORD", ViewerRecord().c_str());
  const std::string page = folder_.Sub("saved, page.ovpage");
  ASSERT_TRUE(testing::WriteTextFile(page, "<p>page</p>"));
  {
    BrowserLauncher launcher;
    EXPECT_EQ(launcher.Open(page.c_str()), BrowserLauncher::kNoBrowser);
  }
  RegisterClass(".ovpage", "\"" + viewer + "\" \"%1\"");
  BrowserLauncher launcher;
  EXPECT_EQ(launcher.Open(page.c_str()), BrowserLauncher::kHandedOver);
  ASSERT_TRUE(WaitForFile(ViewerRecord()));
  auto got = ReadRecord(ViewerRecord());
  EXPECT_EQ(got["args"], "2") << got["line"];
  EXPECT_EQ(got["arg1"], page) << got["line"];
}

}  // namespace
}  // namespace ov
