// A frame with toolbar, status bar, a split with two list panes and a
// property sheet, held on the screen so that screenshot.sh can take a
// picture of what the framework draws.  Runs only when OV_SHOWCASE_DIR names
// the folder through which the script and the test signal each other.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/list_pane.h"
#include "framework/property_sheet.h"
#include "framework/split_host.h"
#include "framework/status_bar.h"
#include "tests/framework/gui_test.h"
#include "tests/framework/test_resources.h"

namespace ov::testing {
namespace {

// Value-initialised, so the fields not set here (state aside, the text and user data) are zero.
// Each button starts enabled; a frame that wants one greyed does that later through
// UpdateCommandUI.
TBBUTTON Button(int image, int id, BYTE style = BTNS_BUTTON) {
  TBBUTTON b{};
  b.iBitmap = image;
  b.idCommand = id;
  b.fsState = TBSTATE_ENABLED;
  b.fsStyle = style;
  return b;
}

class ShowcaseFrame : public VPaneFrame {
 public:
  bool OnCreate() override {
    const TBBUTTON buttons[] = {Button(0, ID_START), Button(1, ID_NEW_TASK), Button(2, ID_RECENT_ONE)};
    tasks.SetButtons(buttons, 3, IDB_PANE_TOOLBAR, kPaneSideTop);
    files.SetButtons(buttons, 3, IDB_PANE_TOOLBAR, kPaneSideRight);
    // For a child window the HMENU argument carries the control id, here 1 and 2. If the first
    // Create fails, the second is not tried and OnCreate refuses.
    if (!tasks.Create(this, nullptr, WS_CHILD | WS_VISIBLE, nullptr, nullptr, reinterpret_cast<HMENU>(1)) ||
        !files.Create(this, nullptr, WS_CHILD | WS_VISIBLE, nullptr, nullptr, reinterpret_cast<HMENU>(2)))
      return false;
    // No count is passed: the nullptr ends the list. Three titles go with the three texts of each
    // row.
    const char* taskColumns[] = {"Task", "State", "Files", nullptr};
    tasks.list().InsertColumns(taskColumns, -1, -1, -1);
    tasks.list().AddRow("news.example.org", "running", "128", 0, 1);
    tasks.list().AddRow("docs.example.net", "waiting", "0", 0, 2);
    tasks.list().AddRow("photos.example.com", "finished", "2041", 0, 3);
    const char* fileColumns[] = {"Path", "Local file", "Size", nullptr};
    files.list().InsertColumns(fileColumns, -1, -1, -1);
    files.list().AddRow("/index.html", "index.html", "5120", 0, 1);
    files.list().AddRow("/about/team.html", "about\\team.html", "2210", 0, 2);
    files.list().AddRow("/img/logo.png", "img\\logo.png", "901", 0, 3);
    files.list().AddRow("/css/site.css", "css\\site.css", "660", 0, 4);
    files.list().SelectRange(1, 1, true);
    margin = 131;
    // SetPanes takes window handles, so it has to follow both Create calls.
    SetPanes(this, kSideBySide, 360, tasks.hwnd(), files.hwnd());
    return true;
  }
  // Writes only for the two ids it knows; for others the caller's values stand. The picture thus
  // holds one disabled and one checked command.
  void UpdateCommandUI(HMENU, int id, bool* checked, bool* enabled) override {
    if (id == ID_RECENT_ONE) *enabled = false;
    if (id == ID_NEW_TASK) *checked = true;
  }
  VToolListPane tasks;
  VToolListPane files;
};

class SettingsPage : public VPropertyPage {
 public:
  explicit SettingsPage(int templateId) { SetTemplate(templateId, nullptr); }
  // The results of SetDlgItemTextA are ignored, so a page whose template lacks one of these edits
  // is still accepted.
  bool OnCreate() override {
    SetDlgItemTextA(hwnd_, IDC_FIRST_EDIT, "http://news.example.org/");
    SetDlgItemTextA(hwnd_, IDC_SECOND_EDIT, "C:\\Mirrors\\news");
    return true;
  }
};

// True for a folder as well as a file; a path whose attributes cannot be read counts as absent.
bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class Showcase : public GuiTest {};

TEST_F(Showcase, FrameWithPanesAndPropertySheet) {
  const char* dir = std::getenv("OV_SHOWCASE_DIR");
  // An empty variable counts as unset. The skip leaves the test body before a window is made.
  if (!dir || !*dir) GTEST_SKIP() << "OV_SHOWCASE_DIR is not set: screenshot.sh runs this";
  // A Unix path, seen through the drive Wine maps to the root.
  const std::string folder = std::string(dir[0] == '/' ? "Z:" : "") + dir;

  ShowcaseFrame frame;
  // Six entries, the two separators included, to match the count passed to Create.
  const TBBUTTON buttons[] = {Button(0, ID_NEW_TASK), Button(0, 0, BTNS_SEP),
                              Button(1, ID_START),    Button(2, ID_RECENT_ONE),
                              Button(0, 0, BTNS_SEP), Button(3, ID_VIEW_TOOLBAR, BTNS_CHECK)};
  const RECT r{20, 20, 920, 620};
  ASSERT_EQ(frame.Create(IDM_TEST_MENU, &r, buttons, 6, IDB_TOOLBAR, true,
                         WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, false),
            1);
  ShowWindow(frame.hwnd(), SW_SHOWNORMAL);
  MoveWindow(frame.hwnd(), 20, 20, 900, 600, TRUE);
  frame.UpdateMenuState();
  frame.statusBar()->SetText("Downloading /about/team.html", 0);

  SettingsPage main(IDD_PAGE_FIRST), limits(IDD_PAGE_SECOND), schedule(IDD_PAGE_THIRD);
  VPropertySheet sheet;
  sheet.header().pszCaption = "Task settings";
  sheet.AddPage(&main);
  sheet.AddPage(&limits);
  sheet.AddPage(&schedule);
  // Modeless, so Show returns and the test can go on to signal the script; a modal sheet would
  // hold it here until closed.
  ASSERT_TRUE(sheet.Show(&frame, false, 0, 0));
  // SWP_NOSIZE makes the zero width and height ignored. The corner at 520,300 lies inside the
  // frame, which spans 20 to 920 across and 20 to 620 down.
  SetWindowPos(sheet.hwnd(), HWND_TOP, 520, 300, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  // RDW_UPDATENOW paints before the call returns instead of waiting for the queue.
  RedrawWindow(frame.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  RedrawWindow(sheet.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // The condition never holds, so the pump uses up its whole limit.
  PumpUntil([] { return false; }, 500);  // let everything paint

  // An empty file is signal enough. It appears only after the painting above, so the script does
  // not photograph half-drawn windows.
  if (FILE* ready = std::fopen((folder + "/ready").c_str(), "w")) std::fclose(ready);
  // Pumping while waiting lets the windows repaint if something uncovers them. EXPECT rather than
  // ASSERT, so that the sheet is destroyed even when no answer comes.
  EXPECT_TRUE(PumpUntil([&] { return Exists(folder + "/done"); }, 60000)) << "the picture was never taken";
  sheet.Destroy();
}

}  // namespace
}  // namespace ov::testing
