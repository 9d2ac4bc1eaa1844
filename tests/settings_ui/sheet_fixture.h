// What the settings UI tests share: a settings sheet that runs a script of
// steps inside its own modal loop, and small ways to act on its controls as
// the user does (a click is BM_CLICK on the button, which sends the
// command the same way the mouse would).
#pragma once

#include <windows.h>

#include <string>

#include "settings_ui/task_settings_sheet.h"
#include "tests/framework/gui_test.h"
#include "tests/framework/scripted.h"

namespace ov::testing {

class ScriptedSheet : public TaskSettingsSheet {
 public:
  using TaskSettingsSheet::TaskSettingsSheet;
  bool OnCreate() override {
    const bool ok = TaskSettingsSheet::OnCreate();
    script.Start(hwnd_);
    return ok;
  }
  LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (script.Handle(msg, wParam, [this] { TaskSettingsSheet::DefaultProc(hwnd_, WM_COMMAND, IDCANCEL, 0); }))
      return 0;
    return TaskSettingsSheet::DefaultProc(hwnd, msg, wParam, lParam);
  }
  // The shown page's window.
  HWND CurrentPage() { return reinterpret_cast<HWND>(Send(PSM_GETCURRENTPAGEHWND)); }
  void ShowPage(int index) { Send(PSM_SETCURSEL, static_cast<WPARAM>(index), 0); }
  // Presses the sheet's OK or Cancel button.
  void Press(int id) { PostMessageA(GetDlgItem(hwnd_, id), BM_CLICK, 0, 0); }
  int TabCount() {
    return static_cast<int>(SendMessageA(reinterpret_cast<HWND>(Send(PSM_GETTABCONTROL)), TCM_GETITEMCOUNT, 0, 0));
  }
  Script script;
};

inline void Click(HWND dialog, int id) {
  SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}
inline void SetText(HWND dialog, int id, const std::string& text) {
  SetDlgItemTextA(dialog, id, text.c_str());
}
inline std::string Text(HWND dialog, int id) {
  return WindowText(GetDlgItem(dialog, id));
}
inline bool Checked(HWND dialog, int id) {
  return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}
inline bool Enabled(HWND dialog, int id) {
  return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}
inline void SetSpin(HWND dialog, int id, int position) {
  SendDlgItemMessageA(dialog, id, UDM_SETPOS32, 0, position);
}

// Runs the sheet on `record` from page `first` with the steps given; the
// sheet's result.
int RunSheet(ScriptedSheet& sheet, TaskSettings* record, int first);

// When OV_SCREENSHOT_DIR is set, asks the screenshot script to take a
// picture named `name` of the screen and waits until it has.
void Screenshot(const char* name);

}  // namespace ov::testing
