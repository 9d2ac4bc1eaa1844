// The program's sheet is the settings UI's task settings sheet.
#include "app/win32/task_sheet.h"

#include "settings_ui/program_sheet.h"

namespace ov {

std::unique_ptr<TaskSheet> MakeTaskSheet() { return std::make_unique<ProgramSheet>(); }

}  // namespace ov
