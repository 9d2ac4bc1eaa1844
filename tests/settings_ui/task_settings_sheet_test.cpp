// The task settings sheet as the user drives it: real pages under Wine,
// texts typed into their controls, boxes clicked, OK or Cancel pressed, and
// the record looked at afterwards.
#include "settings_ui/task_settings_sheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/text_helpers.h"
#include "settings_ui/settings_ids.h"
#include "tests/settings_ui/fake_dial_up.h"
#include "tests/settings_ui/sheet_fixture.h"

namespace ov::testing {
namespace {

class SheetTest : public GuiTest {};

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

TEST_F(SheetTest, MainPageCorrectsWhatItCanWhenConfirmed) {
  const std::string longHost = std::string(250, 'a');  // fills the field with "http://" in front
  struct Case {
    const char* name;
    std::string start, top, folder;
    std::string wantStart, wantTop, wantFolder;
  } cases[] = {
      {"all empty", "", "", "", "http://", "http://", ProgramFolder()},
      {"no scheme", "www.example.com/docs/", "http://", "c:\\mirror", "http://www.example.com/docs/",
       "http://www.example.com/docs/", "c:\\mirror\\"},
      {"top outside the start URL", "http://a.example/docs/x.htm", "http://b.example/", "c:\\m\\",
       "http://a.example/docs/x.htm", "http://a.example/docs/x.htm", "c:\\m\\"},
      {"top without scheme, inside", "host.example/a/b.htm", "host.example/a/", "d:\\x\\", "http://host.example/a/b.htm",
       "http://host.example/a/", "d:\\x\\"},
      {"case of the top ignored", "HTTP://Up.example/a/", "http://up.example/", "c:\\m\\", "HTTP://Up.example/a/",
       "http://up.example/", "c:\\m\\"},
      {"https kept", "https://secure.example/", "", "c:\\m\\", "https://secure.example/", "https://secure.example/",
       "c:\\m\\"},
      {"https top alone", "https://secure.example/a/", "https://", "c:\\m\\", "https://secure.example/a/",
       "https://secure.example/a/", "c:\\m\\"},
      {"a full field is not cut", longHost, "", "c:\\m\\", longHost, longHost, "c:\\m\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaskSettings record;
    ScriptedSheet sheet("Edit task's settings", false, true);
    sheet.script.Add([&] {
      HWND page = sheet.CurrentPage();
      ASSERT_EQ(page, sheet.mainPage().hwnd());
      SetText(page, IDC_START_URL, c.start);
      SetText(page, IDC_TOP_URL, c.top);
      SetText(page, IDC_STORE_FOLDER, c.folder);
      sheet.Press(IDOK);
    });
    EXPECT_EQ(RunSheet(sheet, &record, 0), 1);
    EXPECT_EQ(std::string(record.startUrl), c.wantStart);
    EXPECT_EQ(std::string(record.topUrl), c.wantTop);
    EXPECT_EQ(std::string(record.storeFolder), c.wantFolder);
  }
}

TEST_F(SheetTest, MainPageShowsTheRecordAndWritesItsNumbersAndPriority) {
  TaskSettings record;
  CopyField(record.startUrl, "http://site.example/");
  CopyField(record.topUrl, "http://site.example/");
  record.maxDepth = 7;
  record.threadCount = 3;
  record.threadPriority = 1;
  ScriptedSheet sheet(nullptr, false, true);
  sheet.script.Add([&] {
    HWND page = sheet.CurrentPage();
    EXPECT_EQ(WindowText(sheet.hwnd()), "Task settings");
    EXPECT_EQ(Text(page, IDC_START_URL), "http://site.example/");
    EXPECT_EQ(Text(page, IDC_STORE_FOLDER), kDefaultStoreFolder);
    EXPECT_EQ(Text(page, IDC_MAX_DEPTH), "7");
    EXPECT_EQ(Text(page, IDC_THREAD_COUNT), "3");
    EXPECT_EQ(Text(page, IDC_PRIORITY_NAME), "low");
    EXPECT_EQ(SendDlgItemMessageA(page, IDC_START_URL, EM_GETLIMITTEXT, 0, 0), 255);
    EXPECT_EQ(SendDlgItemMessageA(page, IDC_STORE_FOLDER, EM_GETLIMITTEXT, 0, 0), 259);
    // What is typed within the ranges.
    SetText(page, IDC_THREAD_COUNT, "2");
    SetText(page, IDC_MAX_DEPTH, "1024");
    // The priority's arrow, as a click on its upper half.
    HWND spin = GetDlgItem(page, IDC_PRIORITY_SPIN);
    RECT r;
    GetClientRect(spin, &r);
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right / 2, 2));
    SendMessageA(spin, WM_LBUTTONUP, 0, MAKELPARAM(r.right / 2, 2));
    EXPECT_EQ(Text(page, IDC_PRIORITY_NAME), "normal");
    sheet.Press(IDOK);
  });
  EXPECT_EQ(RunSheet(sheet, &record, 0), 1);
  EXPECT_EQ(record.maxDepth, 1024);
  EXPECT_EQ(record.threadCount, 2);
  EXPECT_EQ(record.threadPriority, 2);
}

TEST_F(SheetTest, TheLogBoundIsShownAndTypedInKilobytes) {
  struct Case {
    int32_t bytes;
    const char* shown;
    const char* typed;  // null: left alone
    int32_t want;
  } cases[] = {
      {kDefaultLogLimitBytes, "1024", nullptr, kDefaultLogLimitBytes},
      {kDefaultLogLimitBytes, "1024", "64", 64 * 1024},
      {kDefaultLogLimitBytes, "1024", "0", 0},  // keeps everything
      {5000, "4", nullptr, 5000},               // not a whole kilobyte, untouched
      {0, "0", "2048", 2048 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    TaskSettings record;
    record.logLimitBytes = c.bytes;
    ScriptedSheet sheet("Edit task's settings", false, true);
    sheet.script.Add([&] {
      HWND page = sheet.CurrentPage();
      EXPECT_EQ(Text(page, IDC_LOG_LIMIT), c.shown);
      if (c.typed) SetText(page, IDC_LOG_LIMIT, c.typed);
      sheet.Press(IDOK);
    });
    EXPECT_EQ(RunSheet(sheet, &record, 0), 1);
    EXPECT_EQ(record.logLimitBytes, c.want);
  }
}

TEST_F(SheetTest, CancelWritesOnlyWhatTheMainPageWritesAtOnce) {
  TaskSettings record;
  record.startUrl[0] = '\0';
  record.topUrl[0] = '\0';
  ScriptedSheet sheet("Edit task's settings", false, true);
  sheet.script.Add([&] {
    SetText(sheet.CurrentPage(), IDC_STORE_FOLDER, "c:\\typed\\");
    sheet.Press(IDCANCEL);
  });
  EXPECT_EQ(RunSheet(sheet, &record, 0), 0);
  EXPECT_STREQ(record.startUrl, "http://");
  EXPECT_STREQ(record.topUrl, "http://");
  EXPECT_STREQ(record.storeFolder, kDefaultStoreFolder);
}

TEST_F(SheetTest, APickedFolderIsWrittenAtOnceAndStaysThroughCancel) {
  struct Case {
    MainPage::FolderChooser chooser;
    const char* want;
  } cases[] = {
      {[](HWND) { return std::string("c:\\picked"); }, "c:\\picked\\"},
      {[](HWND) { return std::string("d:\\ends\\"); }, "d:\\ends\\"},
      {[](HWND) { return std::string(); }, kDefaultStoreFolder},  // the browser was cancelled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    TaskSettings record;
    ScriptedSheet sheet("Edit task's settings", false, true);
    sheet.mainPage().SetFolderChooser(c.chooser);
    sheet.script.Add([&] {
      HWND page = sheet.CurrentPage();
      Click(page, IDC_BROWSE_FOLDER);
      EXPECT_EQ(Text(page, IDC_STORE_FOLDER), c.want);
      EXPECT_STREQ(record.storeFolder, c.want);
      sheet.Press(IDCANCEL);
    });
    EXPECT_EQ(RunSheet(sheet, &record, 0), 0);
    EXPECT_STREQ(record.storeFolder, c.want);
  }
}

// The system's folder browser: found by its title text, answered with OK
// or Cancel from a timer inside its own modal loop.
HWND FindFolderBrowser() {
  struct Search {
    static BOOL CALLBACK Top(HWND hwnd, LPARAM data) {
      HWND title = FindWindowExA(hwnd, nullptr, "Static", "Specify the target folder:");
      if (!title || !IsWindowVisible(hwnd)) return TRUE;
      *reinterpret_cast<HWND*>(data) = hwnd;
      return FALSE;
    }
  };
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &Search::Top, reinterpret_cast<LPARAM>(&found));
  return found;
}

int g_browserAnswer = IDCANCEL;
bool g_browserAttached = false;
void CALLBACK AnswerFolderBrowser(HWND, UINT, UINT_PTR id, DWORD) {
  HWND browser = FindFolderBrowser();
  if (!browser) return;
  KillTimer(nullptr, id);
  const VWindow* object = VWindow::Find(browser);
  g_browserAttached = object && object->kind() == kKindFolderBrowser;
  PostMessageA(browser, WM_COMMAND, static_cast<WPARAM>(g_browserAnswer), 0);
}

TEST_F(SheetTest, TheBrowseButtonRunsTheSystemsFolderBrowser) {
  for (int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer);
    TaskSettings record;
    ScriptedSheet sheet("Edit task's settings", false, true);
    g_browserAnswer = answer;
    g_browserAttached = false;
    sheet.script.Add([&] {
      const UINT_PTR timer = SetTimer(nullptr, 0, 50, &AnswerFolderBrowser);
      Click(sheet.CurrentPage(), IDC_BROWSE_FOLDER);  // returns when the browser has closed
      KillTimer(nullptr, timer);
      EXPECT_TRUE(g_browserAttached);
      const std::string shown = Text(sheet.CurrentPage(), IDC_STORE_FOLDER);
      if (answer == IDCANCEL) {
        EXPECT_EQ(shown, kDefaultStoreFolder);
      } else {
        // Whatever the browser had selected, as a folder with its backslash.
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), '\\');
        EXPECT_EQ(shown, record.storeFolder);
      }
      sheet.Press(IDCANCEL);
    });
    EXPECT_EQ(RunSheet(sheet, &record, 0), 0);
  }
}

// A record with a value in every field the Main page does not show.
TaskSettings EveryFieldSet() {
  TaskSettings r;
  CopyField(r.startUrl, "http://site.example/docs/");
  CopyField(r.topUrl, "http://site.example/");
  CopyField(r.storeFolder, "c:\\mirror\\");
  CopyField(r.login, "user");
  CopyField(r.password, "secret");
  r.useProxy = 1;
  CopyField(r.proxyServer, "proxy:8080");
  r.redialEnabled = 1;
  r.redialIntervalSec = 33;
  r.connectTimeLimitEnabled = 1;
  r.connectTimeLimitMin = 44;
  r.connectIfOffline = 1;
  r.hangUpWhenDone = 1;
  r.scheduleFlags = kScheduleWeekly | kScheduleTimeGiven | kScheduleOnWeekday;
  r.scheduleTime.wHour = 6;
  r.scheduleTime.wMinute = 45;
  r.scheduleDate.wYear = 2030;
  r.scheduleWeekday = 3;
  r.scheduleMonthDay = 12;
  r.lastSuccessTime.dwLowDateTime = 12345;
  r.filterFlags = 0x3F7E;
  r.maxFileSizeMb = 5;
  r.maxFileCount = 6;
  r.maxMirrorSizeMb = 7;
  CopyField(r.keywords, "k");
  CopyField(r.titleWords, "t");
  CopyField(r.textWords, "x");
  CopyField(r.urlWords, "u");
  CopyField(r.alwaysDownloadExts, "zip");
  CopyField(r.alwaysSkipExts, "exe");
  r.queueTopEnabled = 1;
  CopyField(r.queueTopExts, "htm");
  r.queueBottomEnabled = 1;
  CopyField(r.queueBottomExts, "mp3");
  r.politeness.obeyRobots = 1;
  r.politeness.retries = 3;
  r.politeness.waitSec = 4;
  r.politeness.rateLimitBytes = 5000;  // not a whole KB/s
  r.politeness.timeoutSec = 25;
  CopyField(r.politeness.userAgent, "Ottervane/0.1 (+https://www.fenwright.example/)");
  CopyField(r.politeness.caCertificateFile, "c:\\certs\\ca.pem");
  r.politeness.cookiesEnabled = 1;
  CopyField(r.politeness.cookiesFile, "c:\\cookies.txt");
  CopyField(r.politeness.includePatterns, "/docs/*\n*.css\n");
  CopyField(r.politeness.excludePatterns, "*?print=*");
  return r;
}

TEST_F(SheetTest, ConfirmingOnTheMainPageAloneLeavesEveryOtherField) {
  TaskSettings record = EveryFieldSet();
  const TaskSettings before = record;
  ScriptedSheet sheet("Edit task's settings", false, true);
  sheet.script.Add([&] { sheet.Press(IDOK); });
  EXPECT_EQ(RunSheet(sheet, &record, 0), 1);
  EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

TEST_F(SheetTest, EveryPageShowsTheRecordAndConfirmingThemAllKeepsIt) {
  // Each page shown once, then OK: each writes back what it showed.
  TaskSettings record = EveryFieldSet();
  record.scheduleFlags = kScheduleMonthly | kScheduleOnMonthDay | kScheduleTimeGiven;
  const TaskSettings before = record;
  FakeDialUp dialUp({"Office", "Home"});
  ScriptedSheet sheet("Edit task's settings", false, true, &dialUp.manager);
  sheet.script.Add([&] {
    EXPECT_EQ(sheet.TabCount(), 8);
    for (int i = 1; i < 8; ++i) sheet.ShowPage(i);
    HWND access = sheet.page(1)->hwnd();
    EXPECT_EQ(Text(access, IDC_LOGIN), "user");
    EXPECT_TRUE(Checked(access, IDC_USE_PROXY));
    EXPECT_EQ(Text(access, IDC_PROXY_SERVER), "proxy:8080");
    HWND dialing = sheet.page(2)->hwnd();
    EXPECT_TRUE(Checked(dialing, IDC_DIAL_REDIAL));
    EXPECT_EQ(Text(dialing, IDC_DIAL_REDIAL_INTERVAL), "33");
    EXPECT_EQ(Text(dialing, IDC_DIAL_TIME_LIMIT_MIN), "44");
    HWND advanced = sheet.page(4)->hwnd();
    EXPECT_TRUE(Checked(advanced, IDC_USE_KEYWORDS));
    EXPECT_EQ(Text(advanced, IDC_ALWAYS_SKIP_EXTS), "exe");
    HWND queue = sheet.page(6)->hwnd();
    EXPECT_TRUE(Checked(queue, IDC_QUEUE_BOTTOM));
    EXPECT_EQ(Text(queue, IDC_QUEUE_TOP_EXTS), "htm");
    EXPECT_EQ(Text(advanced, IDC_INCLUDE_PATTERNS), "/docs/*\r\n*.css\r\n");
    HWND polite = sheet.page(7)->hwnd();
    EXPECT_EQ(WindowText(polite), "Politeness");
    EXPECT_TRUE(Checked(polite, IDC_OBEY_ROBOTS));
    EXPECT_EQ(Text(polite, IDC_RETRIES), "3");
    EXPECT_EQ(Text(polite, IDC_WAIT_SEC), "4");
    EXPECT_EQ(Text(polite, IDC_RATE_LIMIT), "4");
    EXPECT_EQ(Text(polite, IDC_TIMEOUT), "25");
    EXPECT_EQ(Text(polite, IDC_USER_AGENT), "Ottervane/0.1 (+https://www.fenwright.example/)");
    EXPECT_EQ(Text(polite, IDC_CA_FILE), "c:\\certs\\ca.pem");
    EXPECT_TRUE(Checked(polite, IDC_COOKIES));
    EXPECT_EQ(Text(polite, IDC_COOKIES_FILE), "c:\\cookies.txt");
    sheet.Press(IDOK);
  });
  EXPECT_EQ(RunSheet(sheet, &record, 0), 1);
  EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

TEST_F(SheetTest, DialingPageListsTheEntriesSortedAndSetsTheManagersTexts) {
  TaskSettings record;
  FakeDialUp dialUp({"Office", "Home", "Backup"});
  dialUp.manager.SetDialing("Office", "me", "pw", "DOM");
  ScriptedSheet sheet("Edit task's settings", false, true, &dialUp.manager);
  sheet.script.Add([&] {
    ASSERT_EQ(sheet.PageNumber(SettingsPageKind::kDialing), 2);
    sheet.ShowPage(2);
    HWND page = sheet.CurrentPage();
    HWND list = GetDlgItem(page, IDC_DIAL_ENTRY);
    ASSERT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 3);
    char name[64];
    SendMessageA(list, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(name));
    EXPECT_STREQ(name, "Backup");
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 2);  // "Office", the default entry
    EXPECT_EQ(Text(page, IDC_DIAL_USER), "me");
    EXPECT_EQ(Text(page, IDC_DIAL_DOMAIN), "DOM");
    EXPECT_EQ(SendDlgItemMessageA(page, IDC_DIAL_DOMAIN, EM_GETLIMITTEXT, 0, 0), 14);
    SendMessageA(list, CB_SETCURSEL, 1, 0);  // "Home"
    SetText(page, IDC_DIAL_USER, "other");
    Click(page, IDC_DIAL_HANG_UP);
    SetText(page, IDC_DIAL_REDIAL_INTERVAL, "90");
    sheet.Press(IDOK);
  });
  EXPECT_EQ(RunSheet(sheet, &record, 0), 1);
  EXPECT_STREQ(dialUp.manager.DefaultEntry().c_str(), "Home");
  EXPECT_STREQ(dialUp.manager.UserName().c_str(), "other");
  EXPECT_STREQ(dialUp.manager.Password().c_str(), "pw");
  EXPECT_EQ(record.hangUpWhenDone, 1);
  EXPECT_EQ(record.redialIntervalSec, 90);
}

TEST_F(SheetTest, FilteringEnablingRuleAndTheBitsNoPageShows) {
  struct Case {
    int32_t flags;
    std::vector<int> clicks;  // boxes clicked, in order
    bool picturesEnabled, sitePicturesEnabled, othersEnabled;
    int32_t want;
  } cases[] = {
      {0x20, {}, true, true, true, 0x20},
      {0x21, {}, false, false, false, 0x21},
      {0x28, {}, true, false, true, 0x28},
      {0x21, {IDC_FILTER_ALL_FILES}, true, true, true, 0x20},
      {0x20, {IDC_FILTER_ALL_PICTURES}, true, false, true, 0x28},
      {0x28, {IDC_FILTER_ALL_PICTURES, IDC_FILTER_SITE_PICTURES}, true, true, true, 0x30},
      {0x20, {IDC_FILTER_MULTIMEDIA, IDC_FILTER_APPLICATIONS, IDC_FILTER_ALL_FILES}, false, false, false, 0x27},
      // Bits of other pages and of no page stay as they are.
      {0x3FC0 | 0x20, {IDC_FILTER_ALL_FILES}, false, false, false, 0x3FC0 | 0x21},
      {0x1000, {IDC_FILTER_ALL_PICTURES}, true, false, true, 0x1008},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    TaskSettings record;
    record.filterFlags = c.flags;
    ScriptedSheet sheet("Edit task's settings", false, true);
    sheet.script.Add([&] {
      HWND page = sheet.CurrentPage();
      for (int id : c.clicks) Click(page, id);
      EXPECT_EQ(Enabled(page, IDC_FILTER_ALL_PICTURES), c.picturesEnabled);
      EXPECT_EQ(Enabled(page, IDC_FILTER_SITE_PICTURES), c.sitePicturesEnabled);
      EXPECT_EQ(Enabled(page, IDC_FILTER_MULTIMEDIA), c.othersEnabled);
      EXPECT_EQ(Enabled(page, IDC_FILTER_APPLICATIONS), c.othersEnabled);
      EXPECT_TRUE(Enabled(page, IDC_FILTER_ALL_FILES));
      // The advanced page too: it keeps bit 5 and the kinds.
      sheet.ShowPage(sheet.PageNumber(SettingsPageKind::kAdvancedFiltering));
      sheet.Press(IDOK);
    });
    EXPECT_EQ(RunSheet(sheet, &record, sheet.PageNumber(SettingsPageKind::kFiltering)), 1);
    EXPECT_EQ(record.filterFlags, c.want);
  }
}

TEST_F(SheetTest, BrowserNamesOnTheMainPageAndWhatPagesNeedOnTheFilteringPage) {
  struct Case {
    const char* name;
    int32_t flags;
    bool click;  // each of the two boxes once
    int32_t want;
  } cases[] = {
      {"fresh defaults: both on", FreshDefaultSettings().filterFlags, false,
       kFilterRangePictures | kFilterBrowserNames | kFilterPageRequisites},
      {"both on, clicked off", 0x20 | kFilterBrowserNames | kFilterPageRequisites, true, 0x20},
      {"a stored record without them, clicked on", 0x20 | kFilterAllFiles, true,
       0x20 | kFilterAllFiles | kFilterBrowserNames | kFilterPageRequisites},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaskSettings record;
    record.filterFlags = c.flags;
    ScriptedSheet sheet("Edit task's settings", false, true);
    sheet.script.Add([&] {
      HWND main = sheet.CurrentPage();
      EXPECT_EQ(Checked(main, IDC_BROWSER_NAMES), (c.flags & kFilterBrowserNames) != 0);
      if (c.click) Click(main, IDC_BROWSER_NAMES);
      sheet.ShowPage(sheet.PageNumber(SettingsPageKind::kFiltering));
      HWND filtering = sheet.CurrentPage();
      EXPECT_EQ(Checked(filtering, IDC_FILTER_REQUISITES), (c.flags & kFilterPageRequisites) != 0);
      // "All files" does not take it away.
      EXPECT_TRUE(Enabled(filtering, IDC_FILTER_REQUISITES));
      if (c.click) Click(filtering, IDC_FILTER_REQUISITES);
      sheet.Press(IDOK);
    });
    EXPECT_EQ(RunSheet(sheet, &record, 0), 1);
    EXPECT_EQ(record.filterFlags, c.want);
  }
}

TEST_F(SheetTest, EveryTextTakesWhatItsFieldKeeps) {
  struct Case {
    SettingsPageKind page;
    int id;
    int limit;
  } cases[] = {
      {SettingsPageKind::kMain, IDC_START_URL, 255},
      {SettingsPageKind::kMain, IDC_STORE_FOLDER, 259},
      {SettingsPageKind::kMain, IDC_TOP_URL, 255},
      {SettingsPageKind::kAccess, IDC_LOGIN, 63},
      {SettingsPageKind::kAccess, IDC_PASSWORD, 63},
      {SettingsPageKind::kAccess, IDC_PROXY_SERVER, 255},
      {SettingsPageKind::kDialing, IDC_DIAL_USER, 255},
      {SettingsPageKind::kDialing, IDC_DIAL_PASSWORD, 255},
      {SettingsPageKind::kDialing, IDC_DIAL_DOMAIN, 14},
      {SettingsPageKind::kAdvancedFiltering, IDC_KEYWORDS, 1023},
      {SettingsPageKind::kAdvancedFiltering, IDC_ALWAYS_DOWNLOAD_EXTS, 1023},
      {SettingsPageKind::kQueue, IDC_QUEUE_TOP_EXTS, 1023},
      {SettingsPageKind::kQueue, IDC_QUEUE_BOTTOM_EXTS, 1023},
      {SettingsPageKind::kAdvancedFiltering, IDC_INCLUDE_PATTERNS, 1023},
      {SettingsPageKind::kAdvancedFiltering, IDC_EXCLUDE_PATTERNS, 1023},
      {SettingsPageKind::kPoliteness, IDC_USER_AGENT, 255},
      {SettingsPageKind::kPoliteness, IDC_CA_FILE, 259},
      {SettingsPageKind::kPoliteness, IDC_COOKIES_FILE, 259},
  };
  TaskSettings record;
  FakeDialUp dialUp({"Office"});
  ScriptedSheet sheet("Edit task's settings", false, true, &dialUp.manager);
  sheet.script.Add([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id);
      sheet.ShowPage(sheet.PageNumber(c.page));
      HWND page = sheet.CurrentPage();
      EXPECT_EQ(SendDlgItemMessageA(page, c.id, EM_GETLIMITTEXT, 0, 0), c.limit);
      // What is typed beyond the limit is refused.
      HWND edit = GetDlgItem(page, c.id);
      SetText(page, c.id, "");
      SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(std::string(c.limit + 5, 'x').c_str()));
      EXPECT_EQ(GetWindowTextLengthA(edit), c.limit);
    }
    EXPECT_NE(GetWindowLongA(GetDlgItem(sheet.page(1)->hwnd(), IDC_PASSWORD), GWL_STYLE) & ES_PASSWORD, 0);
    sheet.Press(IDCANCEL);
  });
  EXPECT_EQ(RunSheet(sheet, &record, 0), 0);
}

TEST_F(SheetTest, AdvancedFilteringWritesItsBitsAndTexts) {
  TaskSettings record;
  ScriptedSheet sheet("Edit task's settings", false, true);
  sheet.script.Add([&] {
    HWND page = sheet.CurrentPage();
    Click(page, IDC_USE_TITLE_WORDS);
    Click(page, IDC_ALWAYS_SKIP);
    SetText(page, IDC_TITLE_WORDS, "manual,guide");
    SetText(page, IDC_ALWAYS_SKIP_EXTS, "iso");
    EXPECT_EQ(SendDlgItemMessageA(page, IDC_URL_WORDS, EM_GETLIMITTEXT, 0, 0), 1023);
    sheet.Press(IDOK);
  });
  EXPECT_EQ(RunSheet(sheet, &record, sheet.PageNumber(SettingsPageKind::kAdvancedFiltering)), 1);
  EXPECT_EQ(record.filterFlags, kFilterRangePictures | kFilterTitleWords | kFilterAlwaysSkip);
  EXPECT_STREQ(record.titleWords, "manual,guide");
  EXPECT_STREQ(record.alwaysSkipExts, "iso");
}

// What is typed on the Politeness page and in the two pattern lists.
TEST_F(SheetTest, PolitenessPageAndThePatternListsWriteWhatIsTyped) {
  struct Case {
    const char* name;
    Politeness before;
    bool click;  // the robots and cookies boxes once each
    const char* retries;
    const char* wait;
    const char* rateKb;  // null: left alone
    const char* timeout;
    Politeness want;
  };
  Politeness oldTask;  // a task from before these settings: all off
  Politeness fresh = FreshDefaultSettings().politeness;
  Politeness freshClicked = fresh;
  freshClicked.obeyRobots = 0;
  freshClicked.cookiesEnabled = 0;
  freshClicked.retries = 0;
  freshClicked.waitSec = 2;
  freshClicked.rateLimitBytes = 64 * 1024;
  freshClicked.timeoutSec = 3600;
  Politeness oldClicked = oldTask;
  oldClicked.obeyRobots = 1;
  oldClicked.cookiesEnabled = 1;
  oldClicked.retries = 20;
  oldClicked.timeoutSec = 1;
  Politeness oddRate = oldTask;
  oddRate.rateLimitBytes = 1500;
  const Case cases[] = {
      {"a fresh task, every control changed", fresh, true, "0", "2", "64", "3600", freshClicked},
      {"an old task, switched on", oldTask, true, "20", "0", nullptr, "1", oldClicked},
      {"a rate of no whole KB/s left alone", oddRate, false, "0", "0", nullptr, "60", oddRate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaskSettings record;
    record.politeness = c.before;
    ScriptedSheet sheet("Edit task's settings", false, true);
    sheet.script.Add([&] {
      HWND page = sheet.CurrentPage();
      EXPECT_EQ(Checked(page, IDC_OBEY_ROBOTS), c.before.obeyRobots != 0);
      EXPECT_EQ(Checked(page, IDC_COOKIES), c.before.cookiesEnabled != 0);
      EXPECT_EQ(Text(page, IDC_USER_AGENT), c.before.userAgent);
      if (c.click) {
        Click(page, IDC_OBEY_ROBOTS);
        Click(page, IDC_COOKIES);
      }
      SetText(page, IDC_RETRIES, c.retries);
      SetText(page, IDC_WAIT_SEC, c.wait);
      if (c.rateKb) SetText(page, IDC_RATE_LIMIT, c.rateKb);
      SetText(page, IDC_TIMEOUT, c.timeout);
      sheet.Press(IDOK);
    });
    EXPECT_EQ(RunSheet(sheet, &record, sheet.PageNumber(SettingsPageKind::kPoliteness)), 1);
    EXPECT_EQ(std::memcmp(&record.politeness, &c.want, sizeof c.want), 0)
        << record.politeness.obeyRobots << " " << record.politeness.retries << " " << record.politeness.waitSec << " "
        << record.politeness.rateLimitBytes << " " << record.politeness.timeoutSec << " "
        << record.politeness.cookiesEnabled;
  }

  // The lists: lines typed with CRLF are kept with LF; texts typed go in.
  TaskSettings record;
  ScriptedSheet sheet("Edit task's settings", false, true);
  sheet.script.Add([&] {
    sheet.ShowPage(sheet.PageNumber(SettingsPageKind::kAdvancedFiltering));
    HWND advanced = sheet.CurrentPage();
    SetText(advanced, IDC_INCLUDE_PATTERNS, "/docs/*\r\n/api/?\r\n");
    SetText(advanced, IDC_EXCLUDE_PATTERNS, "*.zip");
    sheet.ShowPage(sheet.PageNumber(SettingsPageKind::kPoliteness));
    HWND polite = sheet.CurrentPage();
    SetText(polite, IDC_USER_AGENT, "Probe/2");
    SetText(polite, IDC_CA_FILE, "c:\\ca.pem");
    SetText(polite, IDC_COOKIES_FILE, "c:\\jar.txt");
    sheet.Press(IDOK);
  });
  EXPECT_EQ(RunSheet(sheet, &record, 0), 1);
  EXPECT_STREQ(record.politeness.includePatterns, "/docs/*\n/api/?\n");
  EXPECT_STREQ(record.politeness.excludePatterns, "*.zip");
  EXPECT_STREQ(record.politeness.userAgent, "Probe/2");
  EXPECT_STREQ(record.politeness.caCertificateFile, "c:\\ca.pem");
  EXPECT_STREQ(record.politeness.cookiesFile, "c:\\jar.txt");
}

TEST_F(SheetTest, NoDialingPageWithoutDialUpAndTheSchedulingSheetOpensOnPageFour) {
  for (DialUpManager* dialUp : {static_cast<DialUpManager*>(nullptr), &FakeDialUp::Absent().manager}) {
    TaskSettings record;
    const SheetRequest request = SheetRequestFor("Edit task's sheduling", dialUp);
    ScriptedSheet sheet(request.caption, request.readOnly, request.showLastAccess, request.dialUp);
    const int first = sheet.PageNumber(request.firstPage);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(sheet.PageNumber(SettingsPageKind::kDialing), -1);
    sheet.script.Add([&] {
      EXPECT_EQ(sheet.TabCount(), 7);
      EXPECT_EQ(sheet.CurrentPage(), sheet.schedulingPage().hwnd());
      EXPECT_EQ(WindowText(sheet.hwnd()), "Edit task's sheduling");
      EXPECT_EQ(GetWindowLongA(sheet.hwnd(), GWL_EXSTYLE) & WS_EX_CONTEXTHELP, 0);
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(sheet.hwnd(), kApplyButtonId)));
      EXPECT_FALSE(sheet.mainPage().IsWindowAlive());  // made only when shown
      sheet.Press(IDCANCEL);
    });
    EXPECT_EQ(RunSheet(sheet, &record, first), 0);
  }
}

// The controls of a page (its inner panel too) that take input: an edit
// that is not read-only, or an enabled button (group boxes aside), list or
// up-down.  Each as "class id".
BOOL CALLBACK NoteInputControl(HWND control, LPARAM context) noexcept {
  char kind[32] = {};
  GetClassNameA(control, kind, sizeof kind);
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  bool input = false;
  if (lstrcmpiA(kind, "Edit") == 0) {
    input = (style & ES_READONLY) == 0;
  } else if (lstrcmpiA(kind, "Button") == 0) {
    input = (style & BS_TYPEMASK) != BS_GROUPBOX && IsWindowEnabled(control);
  } else if (lstrcmpiA(kind, "ComboBox") == 0 || lstrcmpiA(kind, "ListBox") == 0 ||
             lstrcmpiA(kind, UPDOWN_CLASSA) == 0) {
    input = IsWindowEnabled(control) != FALSE;
  }
  if (input)
    reinterpret_cast<std::vector<std::string>*>(context)->push_back(std::string(kind) + " " +
                                                                    std::to_string(GetDlgCtrlID(control)));
  return TRUE;
}

std::vector<std::string> InputControls(HWND page) {
  std::vector<std::string> found;
  EnumChildWindows(page, &NoteInputControl, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Typed into the Start URL as the keyboard does.
void Type(HWND dialog, int id, const char* text) {
  HWND edit = GetDlgItem(dialog, id);
  SetFocus(edit);
  SendMessageA(edit, EM_SETSEL, 0, -1);
  for (const char* c = text; *c; ++c) SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(*c), 0);
}

// Every page of the "History Viewer" sheet shows the entry and takes no
// input: typing changes no text, and no box, button, list or up-down is
// enabled.  The same pages of an editable sheet do take it.
TEST_F(SheetTest, TheHistoryViewerSheetsPagesTakeNoInput) {
  for (const bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly ? "History Viewer" : "Edit task's settings");
    TaskSettings record = EveryFieldSet();
    record.scheduleFlags = kScheduleOnceAtDate;  // the panel with a button of its own
    ScriptedSheet sheet(readOnly ? "History Viewer" : "Edit task's settings", readOnly, true);
    std::vector<std::vector<std::string>> perPage;
    std::string typed;
    sheet.script.Add([&] {
      Type(sheet.CurrentPage(), IDC_START_URL, "typed");
      typed = Text(sheet.CurrentPage(), IDC_START_URL);
    });
    for (int i = 0; i < 6; ++i) {
      sheet.script.Add([&sheet, i] { sheet.ShowPage(i); });
      sheet.script.Add([&] { perPage.push_back(InputControls(sheet.CurrentPage())); });
    }
    sheet.script.Add([&] { sheet.Press(IDCANCEL); });
    EXPECT_EQ(RunSheet(sheet, &record, 0), 0);
    EXPECT_FALSE(sheet.script.timedOut());
    ASSERT_EQ(perPage.size(), 6u);
    if (readOnly) {
      EXPECT_EQ(typed, EveryFieldSet().startUrl);
      for (size_t i = 0; i < perPage.size(); ++i)
        EXPECT_TRUE(perPage[i].empty()) << "page " << i << ": " << perPage[i].front();
    } else {
      EXPECT_EQ(typed, "typed");
      for (size_t i = 0; i < perPage.size(); ++i) EXPECT_FALSE(perPage[i].empty()) << "page " << i;
    }
  }
}

TEST_F(SheetTest, TheHistoryViewerSheetCannotBeConfirmed) {
  TaskSettings record = EveryFieldSet();
  const TaskSettings before = record;
  const SheetRequest request = SheetRequestFor("History Viewer", nullptr);
  ASSERT_TRUE(request.readOnly);
  ScriptedSheet sheet(request.caption, request.readOnly, request.showLastAccess);
  sheet.script.Add([&] {
    EXPECT_FALSE(Enabled(sheet.hwnd(), IDOK));
    SetText(sheet.CurrentPage(), IDC_START_URL, "http://changed.example/");
    // Not even a command that comes from elsewhere.
    PostMessageA(sheet.hwnd(), WM_COMMAND, IDOK, 0);
  });
  sheet.script.Add([&] {
    EXPECT_TRUE(sheet.IsWindowAlive());
    PostMessageA(sheet.hwnd(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(RunSheet(sheet, &record, 0), 0);
  EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

}  // namespace
}  // namespace ov::testing
