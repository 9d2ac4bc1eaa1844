// The history viewer over a real settings file.
#include "settings_ui/history_viewer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/text_helpers.h"
#include "settings_ui/settings_ids.h"
#include "tests/settings_ui/sheet_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_folder.h"

namespace ov::testing {
namespace {

// Runs a test's script inside the viewer's own modal loop: Run does not return until the dialog
// ends, so the clicks and checks have to happen in steps driven by its messages.
class ScriptedViewer : public HistoryViewer {
 public:
  using HistoryViewer::HistoryViewer;
  bool OnCreate() override {
    // The viewer's own setup comes first, so its list and buttons are there before the script
    // starts.
    const bool ok = HistoryViewer::OnCreate();
    script.Start(hwnd_);
    return ok;
  }
  LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
    // The script sees each message before the default handling and gets a callback that ends the
    // dialog, so a stuck script need not leave Run waiting.
    if (script.Handle(msg, wParam, [this] { ::EndDialog(hwnd_, 0); })) return 0;
    return HistoryViewer::DefaultProc(hwnd, msg, wParam, lParam);
  }
  void Select(int row) {
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    list().Send(LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }
  std::string Cell(int row, int column) {
    char text[300];
    list().GetItemText(text, row, column, 299);
    return text;
  }
  Script script;
};

class HistoryViewerTest : public GuiTest {
 protected:
  // A low part of 0 makes the whole time zero, which the list shows as "Unknown". Any other value
  // gets the high part 0x01D0: 0x12345678 then lies about 2.3 days after the FILETIME epoch, on 3
  // January 1601.
  void AddRun(const char* url, const char* folder, uint32_t lastSuccessLow) {
    TaskSettings run;
    CopyField(run.startUrl, url);
    CopyField(run.storeFolder, folder);
    run.lastSuccessTime.dwLowDateTime = lastSuccessLow;
    run.lastSuccessTime.dwHighDateTime = lastSuccessLow ? 0x01D0 : 0;
    run.maxDepth = 3;
    ASSERT_TRUE(file.AddToHistory(run));
  }
  // Reads the history back from the settings file, so it checks what was stored and not what the
  // list shows.
  int Entries() {
    std::vector<TaskSettings> entries;
    return file.LoadHistory(&entries);
  }
  // Declared before the file, whose path is built from it, and therefore destroyed after it.
  TempFolder folder;
  SettingsFile file{folder.Sub("storage.cfg").c_str()};
  FakeClock clock;
};

TEST_F(HistoryViewerTest, WithoutHistoryTheListIsEmptyAndOnlyCloseDoesAnything) {
  ScriptedViewer viewer(&file, nullptr, clock);
  int viewed = 0;
  // The callback captures nothing, so it reaches this run's counter through a static pointer.
  static int* s_viewed = nullptr;
  s_viewed = &viewed;
  viewer.SetViewer([](TaskSettings*, HWND, DialUpManager*) { ++*s_viewed; });
  viewer.script.Add([&] {
    EXPECT_EQ(WindowText(viewer.hwnd()), "History List");
    EXPECT_EQ(viewer.list().GetItemCount(), 0);
    EXPECT_EQ(viewer.list().GetColumnCount(), 3);
    for (int id : {IDC_HISTORY_RESTART, IDC_HISTORY_VIEW, IDC_HISTORY_DELETE, IDC_HISTORY_DELETE_ALL})
      Click(viewer.hwnd(), id);
  });
  // A step of its own: EndDialog only marks the dialog to end, so a Restart click that wrongly
  // closed it would not show within the same step.
  viewer.script.Add([&] {
    EXPECT_TRUE(viewer.IsWindowAlive());
    Click(viewer.hwnd(), IDCANCEL);
  });
  EXPECT_EQ(viewer.Run(nullptr), nullptr);
  EXPECT_FALSE(viewer.script.timedOut());
  EXPECT_EQ(viewed, 0);
  EXPECT_EQ(Entries(), 0);
}

TEST_F(HistoryViewerTest, RowsShowTheEntriesAndDeleteRemovesRowAndEntryTogether) {
  AddRun("http://one.example/", "c:\\one\\", 0);
  AddRun("http://two.example/", "c:\\two\\", 0x12345678);
  ScriptedViewer viewer(&file, nullptr, clock);
  viewer.script.Add([&] {
    ASSERT_EQ(viewer.list().GetItemCount(), 2);
    EXPECT_EQ(viewer.Cell(0, 0), "http://one.example/");
    EXPECT_EQ(viewer.Cell(0, 1), "c:\\one\\");
    EXPECT_EQ(viewer.Cell(0, 2), "Unknown");
    EXPECT_EQ(viewer.Cell(1, 0), "http://two.example/");
    // Only the form of the time is checked: it has a comma, as a date does, and no GMT mark.
    EXPECT_EQ(viewer.Cell(1, 2).find(" GMT"), std::string::npos);
    EXPECT_NE(viewer.Cell(1, 2).find(", "), std::string::npos);
    Click(viewer.hwnd(), IDC_HISTORY_DELETE);  // nothing selected: nothing happens
    EXPECT_EQ(viewer.list().GetItemCount(), 2);
    viewer.Select(0);
    Click(viewer.hwnd(), IDC_HISTORY_DELETE);
    EXPECT_EQ(viewer.list().GetItemCount(), 1);
    EXPECT_EQ(viewer.Cell(0, 0), "http://two.example/");
    // The entry is gone from the file while the dialog is still open, so deleting does not wait
    // for the close. The second entry has moved up to row 0 in the list.
    EXPECT_EQ(Entries(), 1);
    viewer.Select(0);
    Click(viewer.hwnd(), IDC_HISTORY_DELETE);  // the last one
    EXPECT_EQ(viewer.list().GetItemCount(), 0);
    EXPECT_EQ(Entries(), 0);
    Click(viewer.hwnd(), IDCANCEL);
  });
  EXPECT_EQ(viewer.Run(nullptr), nullptr);
  EXPECT_FALSE(viewer.script.timedOut());
}

TEST_F(HistoryViewerTest, DeleteAllEmptiesListAndHistoryWithoutAsking) {
  AddRun("http://one.example/", "c:\\one\\", 0);
  AddRun("http://two.example/", "c:\\two\\", 0);
  ScriptedViewer viewer(&file, nullptr, clock);
  viewer.script.Add([&] {
    Click(viewer.hwnd(), IDC_HISTORY_DELETE_ALL);
    EXPECT_EQ(viewer.list().GetItemCount(), 0);
    // Closes by WM_CLOSE instead of the Close button, which must also make Run return null. It is
    // posted, so it is handled after this step returns.
    PostMessageA(viewer.hwnd(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(viewer.Run(nullptr), nullptr);
  EXPECT_FALSE(viewer.script.timedOut());
  EXPECT_EQ(Entries(), 0);
}

TEST_F(HistoryViewerTest, RestartReturnsTheEntryAsANewTaskAndKeepsTheEntry) {
  AddRun("http://one.example/", "c:\\one\\", 0);
  AddRun("http://two.example/", "c:\\two\\", 0x12345678);
  TaskSettings expected;
  ASSERT_TRUE(file.LoadHistoryEntry(1, &expected));
  ScriptedViewer viewer(&file, nullptr, clock);
  viewer.script.Add([&] {
    viewer.Select(1);
    // No closing click follows: Restart itself has to end the dialog, or the script would time
    // out.
    Click(viewer.hwnd(), IDC_HISTORY_RESTART);
  });
  std::unique_ptr<Task> task = viewer.Run(nullptr);
  EXPECT_FALSE(viewer.script.timedOut());
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->settings().storageName[0], '\0');
  EXPECT_STREQ(task->settings().startUrl, "http://two.example/");
  EXPECT_EQ(task->settings().maxDepth, 3);
  // Compares every byte, padding included, so the task's settings must be a plain copy of the
  // stored entry.
  EXPECT_EQ(std::memcmp(&task->settings(), &expected, sizeof expected), 0);
  EXPECT_EQ(Entries(), 2);
}

TEST_F(HistoryViewerTest, ViewShowsAReadOnlySheetAndNeverChangesTheEntry) {
  AddRun("http://one.example/", "c:\\one\\", 0x12345678);
  TaskSettings before;
  ASSERT_TRUE(file.LoadHistoryEntry(0, &before));
  ScriptedViewer viewer(&file, nullptr, clock);
  // The real sheet, closed by a timer once it is up: its OK is disabled.
  static bool s_okEnabled = true;
  // The sheet is a local of this callback and runs to its end here, so the View click returns only
  // when it has closed. The viewer's own closing click can then follow directly.
  viewer.SetViewer([](TaskSettings* entry, HWND owner, DialUpManager*) {
    ScriptedSheet sheet("History Viewer", true, true);
    sheet.script.Add([&] {
      // Starts out true, so the check after Run also fails if the sheet never opened.
      s_okEnabled = IsWindowEnabled(GetDlgItem(sheet.hwnd(), IDOK)) != FALSE;
      SetText(sheet.CurrentPage(), IDC_START_URL, "http://changed.example/");
      // Pressed although disabled, after the address was changed: neither may reach the stored
      // entry. The next step cancels the sheet.
      sheet.Press(IDOK);
    });
    sheet.script.Add([&] { sheet.Press(IDCANCEL); });
    sheet.Edit(entry, 0, owner);
  });
  viewer.script.Add([&] {
    viewer.Select(0);
    Click(viewer.hwnd(), IDC_HISTORY_VIEW);
    Click(viewer.hwnd(), IDCANCEL);
  });
  EXPECT_EQ(viewer.Run(nullptr), nullptr);
  EXPECT_FALSE(viewer.script.timedOut());
  EXPECT_FALSE(s_okEnabled);
  TaskSettings after;
  ASSERT_TRUE(file.LoadHistoryEntry(0, &after));
  EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0);
}

}  // namespace
}  // namespace ov::testing
