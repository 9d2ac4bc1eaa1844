#include "settings_ui/task_settings_sheet.h"

#include <commctrl.h>

#include <cstring>

#include "framework/application.h"

namespace ov {
namespace {

// The classes of the controls in the pages' templates.
void InitControlClasses() {
  static bool done = false;
  if (done) return;
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_UPDOWN_CLASS | ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
  done = InitCommonControlsEx(&icc) != FALSE;
}

}  // namespace

TaskSettingsSheet::TaskSettingsSheet(const char* caption, bool readOnly, bool showLastAccess, DialUpManager* dialUp,
                                     Clock& clock)
    : caption_(caption ? caption : "Task settings"), readOnly_(readOnly), scheduling_(showLastAccess, clock) {
  if (dialUp && dialUp->IsLoaded()) dialing_ = std::make_unique<DialingPage>(dialUp);
  AddPage(&main_);
  AddPage(&access_);
  if (dialing_) AddPage(dialing_.get());
  AddPage(&filtering_);
  AddPage(&advancedFiltering_);
  AddPage(&scheduling_);
  AddPage(&queue_);
  AddPage(&politeness_);
}

int TaskSettingsSheet::PageNumber(SettingsPageKind kind) const {
  const int dialing = dialing_ ? 1 : 0;
  switch (kind) {
    case SettingsPageKind::kMain:
      return 0;
    case SettingsPageKind::kAccess:
      return 1;
    case SettingsPageKind::kDialing:
      return dialing_ ? 2 : -1;
    case SettingsPageKind::kFiltering:
      return 2 + dialing;
    case SettingsPageKind::kAdvancedFiltering:
      return 3 + dialing;
    case SettingsPageKind::kScheduling:
      return 4 + dialing;
    case SettingsPageKind::kQueue:
      return 5 + dialing;
    case SettingsPageKind::kPoliteness:
      return 6 + dialing;
  }
  return 0;
}

int TaskSettingsSheet::Edit(TaskSettings* record, int firstPage, HWND owner) {
  InitControlClasses();
  for (int i = 0; i < pageCount(); ++i) {
    auto* settingsPage = static_cast<SettingsPage*>(page(i));
    settingsPage->SetRecord(record);
    settingsPage->SetReadOnly(readOnly_);
  }
  result_ = 0;
  if (!owner && MainWindow()) owner = MainWindow()->hwnd();
  if (!ShowOwned(owner, true, firstPage, PSH_NOAPPLYNOW)) return 0;
  return result_;
}

bool TaskSettingsSheet::OnCreate() {
  // No style flags: the caption is the whole title.
  Send(PSM_SETTITLEA, 0, reinterpret_cast<LPARAM>(caption_.c_str()));
  const LONG_PTR exStyle = GetWindowLongPtrA(hwnd_, GWL_EXSTYLE);
  SetWindowLongPtrA(hwnd_, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_CONTEXTHELP));
  if (readOnly_) EnableWindow(GetDlgItem(hwnd_, IDOK), FALSE);
  return true;
}

LRESULT TaskSettingsSheet::OnCommand(int notifyCode, int id, HWND control) {
  if (id == IDOK && readOnly_) return 0;
  const LRESULT r = VPropertySheet::OnCommand(notifyCode, id, control);
  if (r == kNotHandled && (id == IDOK || id == IDCANCEL)) result_ = id == IDOK ? 1 : 0;
  return r;
}

SheetRequest SheetRequestFor(const char* caption, DialUpManager* dialUp) {
  SheetRequest r;
  r.caption = caption;
  r.dialUp = dialUp;
  const std::string c = caption ? caption : "";
  r.readOnly = c == "History Viewer";
  r.showLastAccess = c != "Edit default settings";
  if (c == "Edit task's sheduling") r.firstPage = SettingsPageKind::kScheduling;
  return r;
}

bool EditTaskSettings(TaskSettings* record, const SheetRequest& request) {
  TaskSettingsSheet sheet(request.caption, request.readOnly, request.showLastAccess, request.dialUp);
  return sheet.Edit(record, sheet.PageNumber(request.firstPage), request.owner) == 1;
}

}  // namespace ov
