// The main window and every page of the settings sheet, looked over as a
// person would: no control sticks out of the window it lies in, no text is
// wider or taller than its control, and no two controls overlap.  This
// program carries the shipped programs' manifest (common controls 6, drawn
// at the screen's scale), so it shows what users see; program_screens.sh
// runs it at 96 and 144 DPI and takes the pictures.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "app/win32/main_frame.h"
#include "common/text_helpers.h"
#include "tests/settings_ui/fake_dial_up.h"
#include "tests/settings_ui/sheet_fixture.h"
#include "tests/support/temp_folder.h"

namespace ov::testing {
namespace {

std::string ClassOf(HWND window) {
  char kind[64] = {};
  GetClassNameA(window, kind, sizeof kind);
  return kind;
}

std::string Describe(HWND window) {
  char text[128] = {};
  GetWindowTextA(window, text, sizeof text);
  return ClassOf(window) + " " + std::to_string(GetDlgCtrlID(window)) + " \"" + text + "\"";
}

bool Is(HWND window, const char* kind) { return lstrcmpiA(ClassOf(window).c_str(), kind) == 0; }

// Statics that draw a frame, a line or a picture rather than text.
bool IsStaticShape(HWND window) {
  const LONG type = GetWindowLongA(window, GWL_STYLE) & SS_TYPEMASK;
  return type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP;
}

bool IsGroupBox(HWND window) {
  return Is(window, "Button") && (GetWindowLongA(window, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

// The controls a person reads or uses: they must not overlap one another.
bool IsLeafControl(HWND window) {
  if (Is(window, "Static")) return !IsStaticShape(window);
  if (Is(window, "Button")) return !IsGroupBox(window);
  return Is(window, "Edit") || Is(window, "ComboBox") || Is(window, "msctls_updown32") ||
         Is(window, "SysListView32") || Is(window, "msctls_progress32");
}

// An up-down control and the edit it is attached to, which it overlaps by
// the edit's border on purpose.
bool Buddies(HWND a, HWND b) {
  auto buddyOf = [](HWND w) {
    return Is(w, "msctls_updown32") ? reinterpret_cast<HWND>(SendMessageA(w, UDM_GETBUDDY, 0, 0)) : nullptr;
  };
  return buddyOf(a) == b || buddyOf(b) == a;
}

// The size the control's text needs in its own font, or {0, 0} when it
// shows no text of its own.
SIZE TextNeeds(HWND control, int width, bool wraps) {
  char text[512] = {};
  const int n = GetWindowTextA(control, text, sizeof text);
  if (n <= 0) return {0, 0};
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
  RECT r{0, 0, width, 0};
  DrawTextA(dc, text, n, &r, DT_CALCRECT | DT_EXPANDTABS | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return {r.right - r.left, r.bottom - r.top};
}

int Scaled(HWND window, int pixelsAt96) {
  HDC dc = GetDC(window);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(window, dc);
  return MulDiv(pixelsAt96, dpi, 96);
}

// What is cut off or overlaps among the visible windows inside `root`.
std::vector<std::string> LayoutProblems(HWND root) {
  std::vector<HWND> all;
  EnumChildWindows(
      root,
      [](HWND w, LPARAM list) noexcept -> BOOL {
        if (IsWindowVisible(w)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  std::vector<std::string> problems;
  for (HWND w : all) {
    RECT box{};
    GetWindowRect(w, &box);
    HWND parent = GetParent(w);
    RECT room{};
    GetClientRect(parent, &room);
    MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&room), 2);
    RECT inside{};
    IntersectRect(&inside, &box, &room);
    if (!EqualRect(&inside, &box)) problems.push_back(Describe(w) + " sticks out of " + Describe(parent));

    RECT client{};
    GetClientRect(w, &client);
    const LONG style = GetWindowLongA(w, GWL_STYLE);
    SIZE need{0, 0};
    int width = client.right;
    if (Is(w, "Button") && !(style & (BS_ICON | BS_BITMAP))) {
      const LONG type = style & BS_TYPEMASK;
      const bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                       type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
      if (box) width -= Scaled(w, 13 + 4);                   // the box and the gap after it
      if (type == BS_GROUPBOX) width -= Scaled(w, 16);        // the frame's corners
      if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) width -= Scaled(w, 4);
      if ((style & BS_PUSHLIKE) && box) width = client.right - Scaled(w, 2);
      need = TextNeeds(w, width, (style & BS_MULTILINE) != 0);
    } else if (Is(w, "Static") && !IsStaticShape(w)) {
      const LONG type = style & SS_TYPEMASK;
      need = TextNeeds(w, width, type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
    }
    if (need.cx > width || (need.cy > client.bottom && !IsGroupBox(w)))
      problems.push_back(Describe(w) + " cuts its text: needs " + std::to_string(need.cx) + " x " +
                         std::to_string(need.cy) + ", has " + std::to_string(width) + " x " +
                         std::to_string(client.bottom));
  }
  for (size_t i = 0; i < all.size(); ++i) {
    if (!IsLeafControl(all[i])) continue;
    for (size_t j = i + 1; j < all.size(); ++j) {
      if (!IsLeafControl(all[j]) || GetParent(all[i]) != GetParent(all[j])) continue;
      RECT a{}, b{}, both{};
      GetWindowRect(all[i], &a);
      GetWindowRect(all[j], &b);
      if (IntersectRect(&both, &a, &b) && !Buddies(all[i], all[j]))
        problems.push_back(Describe(all[i]) + " overlaps " + Describe(all[j]));
    }
  }
  return problems;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

class Layout : public GuiTest {};

TEST_F(Layout, TheMainWindowWithTasksAndEveryPageOfTheSheet) {
  TempFolder scratch;
  MainFrameOptions options;
  options.settingsPath = scratch.Sub("storage.cfg");
  auto frame = std::make_unique<MainFrame>(options);
  ASSERT_TRUE(frame->Open());
  // As large as the screen allows at 144 DPI (1280 x 1024 pixels).
  MoveWindow(frame->hwnd(), 0, 0, Scaled(frame->hwnd(), 840), Scaled(frame->hwnd(), 600), TRUE);
  for (const char* url : {"http://docs.example/manual/index.htm", "http://news.example/"}) {
    auto task = frame->control().NewTask();
    task->EditSettings([&](TaskSettings& s, RunTexts&) {
      CopyField(s.startUrl, url);
      CopyField(s.topUrl, url);
      CopyField(s.storeFolder, "c:\\mirrors\\");
      s.scheduleFlags = 0;
    });
    ASSERT_NE(frame->control().ValidateAndAddTask(std::move(task), TaskOrigin::New), nullptr);
  }
  PumpMessages();
  EXPECT_EQ(Joined(LayoutProblems(frame->hwnd())), "") << "main window";
  Screenshot("mainwin");

  FakeDialUp dialUp({"Office", "Home"});
  static const char* const kNames[] = {"sheet1_main",     "sheet2_www_access", "sheet3_dialing", "sheet4_filtering",
                                       "sheet5_advanced", "sheet6_scheduling", "sheet7_queue",      "sheet8_politeness"};
  TaskSettings record = frame->control().tasks()[0]->settings();
  record.scheduleFlags = kScheduleOnceAtDate | kScheduleTimeGiven;
  ScriptedSheet sheet("Edit task's settings", false, true, &dialUp.manager);
  sheet.script.Add([&] {
    ASSERT_EQ(sheet.TabCount(), 8);
    for (int i = 0; i < 8; ++i) {
      sheet.ShowPage(i);
      PumpMessages();
      EXPECT_EQ(Joined(LayoutProblems(sheet.hwnd())), "") << kNames[i];
      Screenshot(kNames[i]);
    }
    sheet.Press(IDCANCEL);
  });
  EXPECT_EQ(sheet.Edit(&record, 0, frame->hwnd()), 0);
  EXPECT_FALSE(sheet.script.timedOut());

  DestroyWindow(frame->hwnd());
  PumpMessages();
  frame.reset();
}

}  // namespace
}  // namespace ov::testing
