// SettingsPage: a page of the task settings sheet.  It edits the record it
// is given: it reads the record when its window is made (the first time the
// user shows it) and writes it back in OnOK.  A page the user never opened
// neither reads nor writes.
#pragma once

#include "framework/property_sheet.h"
#include "tasks/task_settings.h"

namespace ov {

class SettingsPage : public VPropertyPage {
 public:
  explicit SettingsPage(int templateId) { SetTemplate(templateId, nullptr); }
  // Set before the sheet is shown.
  void SetRecord(TaskSettings* record) { record_ = record; }

 protected:
  TaskSettings* record_ = nullptr;
};

}  // namespace ov
