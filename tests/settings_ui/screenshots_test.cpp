// Holds every page of the sheet, the date picker and the history viewer on
// the screen in turn so that screenshots.sh can take a picture of each.
// Runs only when OV_SCREENSHOT_DIR names the folder through which the
// script and the test signal each other.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/text_helpers.h"
#include "settings_ui/date_picker.h"
#include "settings_ui/history_viewer.h"
#include "settings_ui/settings_ids.h"
#include "tests/settings_ui/fake_dial_up.h"
#include "tests/settings_ui/sheet_fixture.h"
#include "tests/support/temp_folder.h"

namespace ov::testing {
namespace {

class Screens : public GuiTest {
 protected:
  void SetUp() override {
    if (!std::getenv("OV_SCREENSHOT_DIR")) GTEST_SKIP() << "OV_SCREENSHOT_DIR is not set";
    GuiTest::SetUp();
  }
};

TEST_F(Screens, EveryPageThePickerAndTheViewer) {
  TaskSettings record = FreshDefaultSettings();
  CopyField(record.politeness.includePatterns, "/manual/*\n*.css");
  CopyField(record.politeness.excludePatterns, "*?print=*\n/manual/old/*");
  CopyField(record.startUrl, "http://docs.example/manual/index.htm");
  CopyField(record.topUrl, "http://docs.example/manual/");
  record.scheduleFlags = kScheduleOnceAtDate | kScheduleTimeGiven;
  record.scheduleDate.wYear = 2027;
  record.scheduleDate.wMonth = 7;
  record.scheduleDate.wDay = 14;
  record.scheduleTime.wHour = 6;
  record.scheduleTime.wMinute = 30;
  SYSTEMTIME ran{};
  ran.wYear = 2026;
  ran.wMonth = 12;
  ran.wDay = 17;
  ran.wHour = 22;
  ran.wMinute = 4;
  (void)ov::SystemTimeToFileTime(ran, &record.lastSuccessTime);
  FakeDialUp dialUp({"Office", "Home"});
  static const char* const kNames[] = {"page1_main",     "page2_www_access", "page3_dialing", "page4_filtering",
                                       "page5_advanced", "page6_scheduling", "page7_queue",      "page8_politeness"};
  ScriptedSheet sheet("Edit task's settings", false, true, &dialUp.manager);
  sheet.script.Add([&] {
    for (int i = 0; i < 8; ++i) {
      sheet.ShowPage(i);
      Screenshot(kNames[i]);
    }
    // The date picker of the once-only panel, opened as the user opens it;
    // the timer runs inside the picker's own modal loop.
    struct PickerCloser {
      static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        Screenshot("date_picker");
        if (HWND h = FindWindowA(nullptr, "Select the date")) PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
      }
    };
    sheet.ShowPage(5);
    SetTimer(nullptr, 0, 200, &PickerCloser::Tick);
    Click(sheet.schedulingPage().panel()->hwnd(), IDC_PANEL_DATE_BUTTON);
    sheet.Press(IDCANCEL);
  });
  RunSheet(sheet, &record, 0);

  TempFolder folder;
  SettingsFile file(folder.Sub("storage.cfg").c_str());
  (void)file.AddToHistory(record);
  TaskSettings other;
  CopyField(other.startUrl, "http://news.example/");
  CopyField(other.storeFolder, "c:\\download\\news\\");
  (void)file.AddToHistory(other);
  HistoryViewer viewer(&file);
  struct Closer {
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      Screenshot("history_viewer");
      if (HWND h = FindWindowA(nullptr, "History List")) PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
    }
  };
  SetTimer(nullptr, 0, 200, &Closer::Tick);
  EXPECT_EQ(viewer.Run(nullptr), nullptr);
}

}  // namespace
}  // namespace ov::testing
