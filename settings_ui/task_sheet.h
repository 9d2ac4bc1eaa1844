// The seam between the main window and the task settings sheet: the window
// asks for a sheet on a page with a caption and learns whether the user
// confirmed it.  The program uses the settings UI's sheet; tests put a fake
// in its place.
#pragma once

#include <windows.h>

#include <memory>

#include "dialup/dial_up_manager.h"
#include "engine/task.h"

namespace ov {

// The pages the main window opens the sheet on.  The sheet maps them to its
// own page numbers (which depend on whether it has a Dialing page).
enum class SheetPage { kMain, kScheduling, kQueue, kFiltering };

class TaskSheet {
 public:
  virtual ~TaskSheet() = default;
  // Modal.  True when the user confirmed the sheet: the task's settings
  // then hold what was entered.
  virtual bool Edit(HWND owner, Task* task, const char* caption, SheetPage page) = 0;
  // The dial-up manager whose entries the sheet shows (null: none).
  virtual void SetDialUp(DialUpManager* dialUp) { (void)dialUp; }
};

// The program's sheet (settings_ui/program_sheet.cpp).
std::unique_ptr<TaskSheet> MakeTaskSheet();

}  // namespace ov
