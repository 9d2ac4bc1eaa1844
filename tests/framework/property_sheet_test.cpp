#include "framework/property_sheet.h"

#include <gtest/gtest.h>

#include "tests/framework/gui_test.h"
#include "tests/framework/scripted.h"
#include "tests/framework/test_resources.h"

namespace ov::testing {
namespace {

class CountingPage : public VPropertyPage {
 public:
  explicit CountingPage(int templateId) { SetTemplate(templateId, nullptr); }
  bool OnOK() override {
    ++okCalls;
    return okAnswer;
  }
  bool OnCancel() override {
    ++cancelCalls;
    return cancelAnswer;
  }
  bool OnKillActive() override {
    ++killActiveCalls;
    return keepActive;
  }
  LRESULT OnSetActive() override {
    ++activations;
    return 0;
  }
  bool okAnswer = true;
  bool cancelAnswer = true;
  bool keepActive = false;
  int okCalls = 0;
  int cancelCalls = 0;
  int activations = 0;
  int killActiveCalls = 0;
};

class ScriptedSheet : public VPropertySheet {
 public:
  bool OnCreate() override {
    script.Start(hwnd_);
    return true;
  }
  LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (script.Handle(msg, wParam, [this] { GiveUp(); })) return 0;
    return VPropertySheet::DefaultProc(hwnd, msg, wParam, lParam);
  }
  // The system's own Cancel, past every page.
  void GiveUp() { VPropertySheet::DefaultProc(hwnd_, WM_COMMAND, IDCANCEL, 0); }
  void Post(UINT msg, WPARAM wParam = 0) { PostMessageA(hwnd_, msg, wParam, 0); }
  Script script;
};

// Whether `page` is the one the sheet shows.
bool Shown(CountingPage& page) {
  return page.IsWindowAlive() && IsWindowVisible(page.hwnd());
}

class PropertySheetTest : public GuiTest {
 protected:
  CountingPage first{IDD_PAGE_FIRST};
  CountingPage second{IDD_PAGE_SECOND};
  CountingPage third{IDD_PAGE_THIRD};
  ScriptedSheet sheet;
  void AddPages() {
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    sheet.AddPage(&third);
  }
};

TEST_F(PropertySheetTest, PagesAreMadeWhenShownAndTheFirstRefusingPageIsSelected) {
  AddPages();
  second.okAnswer = false;
  sheet.script.Add([&] {
    // Only the start page exists so far.
    EXPECT_TRUE(first.IsWindowAlive());
    EXPECT_FALSE(second.IsWindowAlive());
    EXPECT_FALSE(third.IsWindowAlive());
    sheet.Send(PSM_SETCURSEL, 2, 0);
    sheet.Send(PSM_SETCURSEL, 1, 0);
    sheet.Send(PSM_SETCURSEL, 0, 0);
    EXPECT_TRUE(Shown(first));
    sheet.Post(WM_COMMAND, IDOK);
  });
  sheet.script.Add([&] {
    // The pages were asked in order up to the one that refused.
    EXPECT_EQ(first.okCalls, 1);
    EXPECT_EQ(second.okCalls, 1);
    EXPECT_EQ(third.okCalls, 0);
    EXPECT_TRUE(sheet.IsWindowAlive());
    EXPECT_TRUE(Shown(second));
    EXPECT_FALSE(Shown(first));
    // Apply asks too and never closes, refused or not.
    sheet.Post(WM_COMMAND, kApplyButtonId);
  });
  sheet.script.Add([&] {
    EXPECT_EQ(second.okCalls, 2);
    EXPECT_EQ(third.okCalls, 0);
    second.okAnswer = true;
    sheet.Post(WM_COMMAND, kApplyButtonId);
  });
  sheet.script.Add([&] {
    EXPECT_EQ(third.okCalls, 1);
    EXPECT_TRUE(sheet.IsWindowAlive());
    // A page's own OK never ends anything (though it asks the page).
    SendMessageA(first.hwnd(), WM_COMMAND, IDOK, 0);
    SendMessageA(first.hwnd(), WM_COMMAND, IDCANCEL, 0);
  });
  sheet.script.Add([&] {
    EXPECT_TRUE(first.IsWindowAlive());
    EXPECT_TRUE(sheet.IsWindowAlive());
    sheet.Post(WM_COMMAND, IDOK);  // everyone agrees: the system closes the sheet
  });
  EXPECT_TRUE(sheet.Show(nullptr, true, 0, 0));
  EXPECT_FALSE(sheet.script.timedOut());
  EXPECT_TRUE(sheet.script.finished());
  EXPECT_EQ(sheet.hwnd(), nullptr);
  EXPECT_EQ(first.hwnd(), nullptr);
  EXPECT_EQ(first.okCalls, 5);
  EXPECT_EQ(second.okCalls, 4);
  EXPECT_EQ(third.okCalls, 2);
  EXPECT_EQ(first.cancelCalls, 1);
}

TEST_F(PropertySheetTest, APageThatWillNotBeLeftKeepsTheSelection) {
  AddPages();
  first.keepActive = true;
  sheet.script.Add([&] {
    sheet.Send(PSM_SETCURSEL, 1, 0);
    EXPECT_TRUE(Shown(first));
    EXPECT_EQ(second.activations, 0);
    first.keepActive = false;
    sheet.Send(PSM_SETCURSEL, 1, 0);
    EXPECT_TRUE(Shown(second));
    EXPECT_EQ(second.activations, 1);
    sheet.Post(WM_COMMAND, IDCANCEL);
  });
  EXPECT_TRUE(sheet.Show(nullptr, true, 0, 0));
  EXPECT_FALSE(sheet.script.timedOut());
  EXPECT_EQ(first.cancelCalls, 1);
  EXPECT_EQ(second.cancelCalls, 1);
  EXPECT_EQ(third.cancelCalls, 0);  // never shown, never asked
}

// A left click at the centre of tab `index` of the sheet, as the user makes
// it: the pointer is moved there and the button pressed and released.
void ClickTab(VPropertySheet& sheet, int index) {
  HWND tabs = reinterpret_cast<HWND>(sheet.Send(PSM_GETTABCONTROL));
  ASSERT_NE(tabs, nullptr);
  RECT r{};
  ASSERT_TRUE(SendMessageA(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)));
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(tabs, &p);
  // Other test programs share the display: nothing may cover the tab.
  SetWindowPos(sheet.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(sheet.hwnd());
  ASSERT_EQ(WindowFromPoint(p), tabs);
  SetCursorPos(p.x, p.y);
  INPUT clicks[2] = {};
  clicks[0].type = clicks[1].type = INPUT_MOUSE;
  clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  ASSERT_EQ(SendInput(2, clicks, sizeof(INPUT)), 2u);
}

HWND CurrentPage(VPropertySheet& sheet) {
  return reinterpret_cast<HWND>(sheet.Send(PSM_GETCURRENTPAGEHWND));
}

TEST_F(PropertySheetTest, ClickingTheTabOfAnotherPageAsksTheShownPageAndKeepsItsVeto) {
  AddPages();
  first.keepActive = true;
  sheet.script.Add([&] {
    EXPECT_EQ(CurrentPage(sheet), first.hwnd());
    ClickTab(sheet, 1);
    // The click arrives through the input queue.
    EXPECT_TRUE(PumpUntil([&] { return first.killActiveCalls > 0; }));
    PumpMessages();
    EXPECT_EQ(first.killActiveCalls, 1);
    EXPECT_TRUE(Shown(first));
    EXPECT_FALSE(second.IsWindowAlive());
    EXPECT_EQ(CurrentPage(sheet), first.hwnd());
    EXPECT_EQ(TabCtrl_GetCurSel(reinterpret_cast<HWND>(sheet.Send(PSM_GETTABCONTROL))), 0);
    // Once the page agrees, the same click changes the page (made later than
    // a double click would be).
    first.keepActive = false;
    Sleep(GetDoubleClickTime() + 50);
    ClickTab(sheet, 1);
    EXPECT_TRUE(PumpUntil([&] { return second.activations > 0; }));
    EXPECT_TRUE(Shown(second));
    EXPECT_FALSE(Shown(first));
    EXPECT_EQ(CurrentPage(sheet), second.hwnd());
    sheet.Post(WM_COMMAND, IDCANCEL);
  });
  EXPECT_TRUE(sheet.Show(nullptr, true, 0, 0));
  EXPECT_FALSE(sheet.script.timedOut());
  EXPECT_TRUE(sheet.script.finished());
  EXPECT_EQ(first.killActiveCalls, 2);
}

TEST_F(PropertySheetTest, ClosingTheSheetAsksThePagesLikeCancel) {
  AddPages();
  second.cancelAnswer = false;
  sheet.script.Add([&] { sheet.Post(WM_CLOSE); });
  sheet.script.Add([&] {
    EXPECT_EQ(second.cancelCalls, 1);
    EXPECT_TRUE(sheet.IsWindowAlive());
    EXPECT_TRUE(Shown(second));
    second.cancelAnswer = true;
    sheet.Post(WM_CLOSE);
  });
  EXPECT_TRUE(sheet.Show(nullptr, true, 1, 0));
  EXPECT_FALSE(sheet.script.timedOut());
  EXPECT_TRUE(sheet.script.finished());
  EXPECT_EQ(sheet.hwnd(), nullptr);
  EXPECT_EQ(first.activations, 0);  // started on the second page
  EXPECT_EQ(first.cancelCalls, 0);  // so the first never existed
  EXPECT_EQ(second.cancelCalls, 2);
}

TEST_F(PropertySheetTest, ModelessSheetReturnsAtOnceAndGoesAwayOnCancel) {
  AddPages();
  ASSERT_TRUE(sheet.Show(nullptr, false, 0, 0));
  ASSERT_TRUE(sheet.IsWindowAlive());
  EXPECT_FALSE(sheet.IsModal());
  EXPECT_TRUE(first.IsWindowAlive());
  EXPECT_EQ(CurrentPage(sheet), first.hwnd());
  // The sheet's own answer to "is this a message for you": a Tab key for
  // the page's first edit moves the focus to the second.
  ShowWindow(sheet.hwnd(), SW_SHOW);
  SetActiveWindow(sheet.hwnd());
  HWND firstEdit = GetDlgItem(first.hwnd(), IDC_FIRST_EDIT);
  SetFocus(firstEdit);
  ASSERT_EQ(GetFocus(), firstEdit);
  MSG tab{firstEdit, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  EXPECT_NE(sheet.Send(PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(&tab)), 0);
  EXPECT_EQ(GetFocus(), GetDlgItem(first.hwnd(), IDC_SECOND_EDIT));
  // A message for another window is not the sheet's.
  TestHost host;
  ASSERT_TRUE(host.Open());
  MSG other{host.hwnd(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
  EXPECT_EQ(sheet.Send(PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(&other)), 0);
  const HWND handle = sheet.hwnd();
  SendMessageA(handle, WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(sheet.hwnd(), nullptr);
  EXPECT_EQ(first.cancelCalls, 1);
  // It can be shown again.
  ASSERT_TRUE(sheet.Show(nullptr, false, 2, 0));
  EXPECT_TRUE(third.IsWindowAlive());
  sheet.Destroy();
  EXPECT_EQ(sheet.hwnd(), nullptr);
}

}  // namespace
}  // namespace ov::testing
