// SettingsPage: a page of the task settings sheet.  It edits the record it
// is given: it reads the record when its window is made (the first time the
// user shows it) and writes it back in OnOK.  A page the user never opened
// neither reads nor writes.  A read-only page (the history viewer's) shows
// the record and takes no input.
#pragma once

#include "framework/property_sheet.h"
#include "settings_ui/page_controls.h"
#include "tasks/task_settings.h"

namespace ov {

class SettingsPage : public VPropertyPage {
 public:
  explicit SettingsPage(int templateId) { SetTemplate(templateId, nullptr); }
  // Set before the sheet is shown.
  void SetRecord(TaskSettings* record) { record_ = record; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

  // Each time the page is shown (its window, and a panel it holds, made):
  // a read-only page's controls are made read-only.
  LRESULT OnSetActive() override {
    if (readOnly_) MakeControlsReadOnly(hwnd_);
    return VPropertyPage::OnSetActive();
  }

 protected:
  TaskSettings* record_ = nullptr;
  bool readOnly_ = false;
};

}  // namespace ov
