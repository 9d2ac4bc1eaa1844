// The main window's commands, bars and help texts, in this process on the X
// display under Wine with the program's own resources: the toolbars' buttons,
// the status bar's texts, the commands on every task, the mirror structure
// window, what closing saves, the settings file's timer, the failed-save
// message and the messages that arrive while the splitter is dragged.
#include "app/win32/main_frame.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/text_helpers.h"
#include "dragdrop/url_drop_target.h"
#include "framework/status_bar.h"
#include "framework/tool_bar.h"
#include "platform/http.h"
#include "resources/resource_ids.h"
#include "scheduler/scheduler.h"
#include "tasks/settings_file.h"
#include "tests/framework/gui_test.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_site.h"

namespace ov {
namespace {

using testing::PumpMessages;
using testing::PumpUntil;
using testing::ScratchFolder;
using testing::TestPage;
using testing::TestPort;
using testing::TestSite;

constexpr int kLongWaitMs = 60000;  // generous: the machine may be loaded

// Stands in for the settings sheet: records each opening (and whether a
// drag held the mouse then) and answers as told.
class RecordingSheet final : public TaskSheet {
 public:
  struct Call {
    std::string caption;
    SheetPage page;
    std::string startUrl;
    bool duringDrag;
  };
  bool Edit(HWND owner, Task* task, const char* caption, SheetPage page) override {
    calls.push_back({caption, page, task->settings().startUrl, GetCapture() == owner});
    if (confirm && fix) task->EditSettings([this](TaskSettings& s, RunTexts&) { fix(s); });
    return confirm;
  }
  std::vector<Call> calls;
  bool confirm = false;
  std::function<void(TaskSettings&)> fix;
};

class MainCommandsTest : public testing::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    std::string why;
    site = TestSite::Open(TestSite::kPlain, &why);
    if (!site && TestSite::MayBeAbsent()) GTEST_SKIP() << why;
    ASSERT_TRUE(site) << why;
    session = HttpSession::Open(site->SessionOptions());
    ASSERT_TRUE(session);
    // A start page that keeps a run going a while, and what it links.
    auto index = TestPage("<html><body><a href=\"a.html\">A</a><img src=\"pic.gif\"></body></html>");
    index.delayMs = slowStartMs;
    site->Put("/index.html", index);
    site->Put("/a.html", TestPage("<html><body>a</body></html>"));
    site->Put("/pic.gif", TestPage(std::string(3000, 'g'), "image/gif"));
  }
  void TearDown() override {
    if (frame && frame->IsWindowAlive()) DestroyWindow(frame->hwnd());
    PumpMessages();
    frame.reset();
    GuiTest::TearDown();
  }

  TaskSettings SiteTask(int32_t scheduleFlags, const char* folder) {
    TaskSettings s = FreshDefaultSettings();
    s.threadCount = 1;
    CopyField(s.startUrl, (site->Origin(TestPort::Http) + "/index.html").c_str());
    CopyField(s.topUrl, (site->Origin(TestPort::Http) + "/").c_str());
    const std::string mirror = scratch.File(folder) + "\\";
    CreateDirectoryA(mirror.c_str(), nullptr);
    CopyField(s.storeFolder, mirror.c_str());
    s.scheduleFlags = scheduleFlags;
    return s;
  }
  std::string settingsPath() const { return scratch.File("storage.cfg"); }

  void OpenFrame() {
    MainFrameOptions options;
    options.settingsPath = settingsPath();
    options.session = session.get();
    options.sheet = &sheet;
    options.homeFolder = scratch.path() + "\\";
    frame = std::make_unique<MainFrame>(options);
    ASSERT_TRUE(frame->Open());
    MoveWindow(frame->hwnd(), 0, 0, 1000, 700, TRUE);
    PumpMessages();
  }
  Task* AddTask(const TaskSettings& settings) {
    auto made = frame->control().NewTask();
    made->EditSettings([&](TaskSettings& s, RunTexts&) { s = settings; });
    Task* task = frame->control().ValidateAndAddTask(std::move(made), TaskOrigin::New);
    PumpMessages();
    return task;
  }
  void Command(int id) { SendMessageA(frame->hwnd(), WM_COMMAND, static_cast<WPARAM>(id), 0); }
  static int32_t State(const Task* t) { return t->state.load(); }
  // Waits until no thread of the task runs any more.
  static bool Ended(Task* t) {
    return PumpUntil([t] { return !t->thread && State(t) != kStateRunning && State(t) != kStateSuspended; },
                     kLongWaitMs);
  }
  std::string StatusText() { return frame->statusBar()->GetText(0); }

  uint32_t slowStartMs = 4000;
  std::unique_ptr<TestSite> site;
  std::unique_ptr<HttpSession> session;
  ScratchFolder scratch;
  RecordingSheet sheet;
  std::unique_ptr<MainFrame> frame;
};

// ---- Bars and help texts ---------------------------------------------------------

struct Button {
  int image;  // -1: a separator
  int id;
};

std::vector<Button> ButtonsOf(VToolBar* bar) {
  std::vector<Button> out;
  if (!bar) return out;
  const int count = static_cast<int>(bar->Send(TB_BUTTONCOUNT));
  for (int i = 0; i < count; ++i) {
    TBBUTTON b{};
    bar->Send(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
    if (b.fsStyle & BTNS_SEP) {
      out.push_back({-1, 0});
    } else {
      out.push_back({b.iBitmap, b.idCommand});
    }
  }
  return out;
}

TEST_F(MainCommandsTest, EveryToolbarHasItsButtonsInOrder) {
  OpenFrame();
  constexpr Button kSep{-1, 0};
  const struct {
    const char* name;
    VToolBar* bar;
    std::vector<Button> buttons;
  } cases[] = {
      {"main",
       frame->toolBar(),
       {{0, 2031}, {12, 2043}, kSep, {7, 2033}, {8, 1120}, kSep, {4, 2039}, {5, 2040}, {6, 2041}, kSep,
        {10, 2016}, {11, 2036}}},
      {"task list", frame->taskList().toolBar(), {{1, 2021}, {22, 2039}, {2, 2019}, {3, 2020}, {9, 2035}}},
      {"file queue",
       frame->progress().queueHost().queuePane().toolBar(),
       {{7, 4005}, {17, 4003}, {14, 4001}, {13, 4002}, {15, 4004}}},
      {"filtered", frame->progress().queueHost().filteredPane().toolBar(), {{7, 4011}, {16, 4012}}},
      {"downloaded", frame->progress().downloadedPane().toolBar(), {{4, 4022}, {18, 4021}}},
      {"mirror structure", frame->structure().structurePane().toolBar(), {{19, 4041}, {20, 4042}, {21, 4043}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Button> found = ButtonsOf(c.bar);
    ASSERT_EQ(found.size(), c.buttons.size());
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].image, c.buttons[i].image) << "button " << i;
      EXPECT_EQ(found[i].id, c.buttons[i].id) << "button " << i;
    }
  }
  // With no task the main toolbar's buttons are greyed where their menu
  // items are.
  HMENU menu = GetMenu(frame->hwnd());
  for (const Button& b : ButtonsOf(frame->toolBar())) {
    if (b.id == 0) continue;
    const bool itemEnabled = !(GetMenuState(menu, static_cast<UINT>(b.id), MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(frame->toolBar()->Send(TB_ISBUTTONENABLED, static_cast<WPARAM>(b.id)) != 0, itemEnabled) << b.id;
  }
  // The structure window's buttons are always enabled.
  for (int id : {4041, 4042, 4043})
    EXPECT_NE(frame->structure().structurePane().toolBar()->Send(TB_ISBUTTONENABLED, static_cast<WPARAM>(id)), 0);
}

// Pointing at a menu item shows its string in the status bar, a popup shows
// nothing, and leaving the menu shows "Ready"; a button's tooltip is the
// same string, and when the tooltip goes the status bar says "Ready" again.
TEST_F(MainCommandsTest, MenuItemsAndButtonsShowTheirHelpInTheStatusBar) {
  OpenFrame();
  HMENU bar = GetMenu(frame->hwnd());
  auto loaded = [](int id) {
    char text[256] = {};
    LoadStringA(GetModuleHandleA(nullptr), static_cast<UINT>(id), text, sizeof text);
    return std::string(text);
  };
  auto closeMenu = [&] { SendMessageA(frame->hwnd(), WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0); };
  for (int p = 0; p < GetMenuItemCount(bar); ++p) {
    HMENU popup = GetSubMenu(bar, p);
    ASSERT_NE(popup, nullptr);
    // The popup's position is no command: "Task" at 0 ... "&Help" at 4
    // would otherwise show the strings 0 to 4, 2 among them.
    SendMessageA(frame->hwnd(), WM_MENUSELECT, MAKEWPARAM(p, MF_POPUP | MF_HILITE), reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(StatusText(), "Ready") << "popup " << p;
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
      const UINT id = GetMenuItemID(popup, i);
      if (id == 0 || id == static_cast<UINT>(-1)) continue;  // a separator
      SendMessageA(frame->hwnd(), WM_MENUSELECT, MAKEWPARAM(id, MF_HILITE), reinterpret_cast<LPARAM>(popup));
      EXPECT_EQ(StatusText(), loaded(static_cast<int>(id))) << "item " << id;
      EXPECT_NE(StatusText(), "Ready") << "item " << id;
    }
    closeMenu();
    EXPECT_EQ(StatusText(), "Ready");
  }

  // Tooltips of the main toolbar's and the task list's buttons.
  for (VToolBar* toolbar : {frame->toolBar(), static_cast<VToolBar*>(frame->taskList().toolBar())}) {
    for (const Button& b : ButtonsOf(toolbar)) {
      if (b.id == 0) continue;
      NMTTDISPINFOA info{};
      info.hdr.hwndFrom = toolbar->hwnd();
      info.hdr.idFrom = static_cast<UINT_PTR>(b.id);
      info.hdr.code = TTN_NEEDTEXTA;
      SendMessageA(frame->hwnd(), WM_NOTIFY, static_cast<WPARAM>(b.id), reinterpret_cast<LPARAM>(&info));
      ASSERT_NE(info.lpszText, nullptr) << b.id;
      EXPECT_EQ(std::string(info.lpszText), loaded(b.id)) << "tooltip " << b.id;
      EXPECT_EQ(StatusText(), loaded(b.id)) << "status " << b.id;
      NMHDR pop{toolbar->hwnd(), static_cast<UINT_PTR>(b.id), static_cast<UINT>(TTN_POP)};
      SendMessageA(frame->hwnd(), WM_NOTIFY, static_cast<WPARAM>(b.id), reinterpret_cast<LPARAM>(&pop));
      EXPECT_EQ(StatusText(), "Ready") << "after the tooltip of " << b.id;
    }
  }
}

// The pointer rests on the task list's Stop button during a run, so its
// tooltip shows "Stops the running task"; once the pointer is gone and the
// run is over, the status bar says "Ready" again.
TEST_F(MainCommandsTest, TheStatusBarSaysReadyOnceThePointerLeavesAButton) {
  OpenFrame();
  Task* task = AddTask(SiteTask(0, "pointer"));
  ASSERT_NE(task, nullptr);
  Command(ID_RUN);
  ASSERT_TRUE(PumpUntil([&] { return State(task) == kStateRunning; }));
  PumpUntil([&] { return frame->taskList().toolBar()->Send(TB_ISBUTTONENABLED, ID_STOP) != 0; });

  VToolBar* pane = frame->taskList().toolBar();
  const int index = static_cast<int>(pane->Send(TB_COMMANDTOINDEX, ID_STOP));
  RECT button{};
  ASSERT_TRUE(pane->Send(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button)));
  POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  ClientToScreen(pane->hwnd(), &centre);
  SetCursorPos(centre.x - 1, centre.y);
  PumpMessages();
  SetCursorPos(centre.x, centre.y);
  const bool shown = PumpUntil([&] { return StatusText() == "Stops the running task"; }, 10000);
  // Away from every button: on the list's empty part.
  RECT list;
  GetWindowRect(frame->taskList().list().hwnd(), &list);
  SetCursorPos(list.left + 40, list.bottom - 40);
  ASSERT_TRUE(Ended(task));
  if (!shown) GTEST_SKIP() << "no tooltip came on this display; nothing to take back";
  EXPECT_TRUE(PumpUntil([&] { return StatusText() == "Ready"; }, 15000)) << "still: " << StatusText();
}

}  // namespace
}  // namespace ov
