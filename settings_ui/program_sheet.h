// The main window's settings sheet: the TaskSheet seam of the program
// (settings_ui/task_sheet.h) answered with the task settings sheet.  It edits
// a copy of the task's settings and gives the task what the sheet wrote,
// confirmed or not, since the Main page writes some fields at once (a folder
// picked with its browse button, "http://" for an empty URL).
#pragma once

#include "dialup/dial_up_manager.h"
#include "settings_ui/task_sheet.h"

namespace ov {

class ProgramSheet final : public TaskSheet {
 public:
  explicit ProgramSheet(DialUpManager* dialUp = nullptr) : dialUp_(dialUp) {}
  // The manager whose entries the Dialing page shows; null: no Dialing page.
  void SetDialUp(DialUpManager* dialUp) override { dialUp_ = dialUp; }

  bool Edit(HWND owner, Task* task, const char* caption, SheetPage page) override;

 private:
  DialUpManager* dialUp_;
};

}  // namespace ov
