#include "settings_ui/program_sheet.h"

#include <cstring>

#include "settings_ui/task_settings_sheet.h"

namespace ov {
namespace {

SettingsPageKind KindOf(SheetPage page) {
  switch (page) {
    case SheetPage::kScheduling:
      return SettingsPageKind::kScheduling;
    case SheetPage::kQueue:
      return SettingsPageKind::kQueue;
    case SheetPage::kFiltering:
      return SettingsPageKind::kFiltering;
    case SheetPage::kMain:
      break;
  }
  return SettingsPageKind::kMain;
}

}  // namespace

bool ProgramSheet::Edit(HWND owner, Task* task, const char* caption, SheetPage page) {
  TaskSettings record = task->settings();
  SheetRequest request = SheetRequestFor(caption, dialUp_);
  request.owner = owner;
  request.firstPage = KindOf(page);
  const bool confirmed = EditTaskSettings(&record, request);
  // The window may have saved the task (its storage name) or ended a run of
  // it (its last success) while the sheet was open: those stay.
  task->EditSettings([&record](TaskSettings& s, RunTexts&) {
    std::memcpy(record.storageName, s.storageName, sizeof record.storageName);
    record.lastSuccessTime = s.lastSuccessTime;
    s = record;
  });
  return confirmed;
}

// The program's sheet is this one.
std::unique_ptr<TaskSheet> MakeTaskSheet() {
  return std::make_unique<ProgramSheet>();
}

}  // namespace ov
