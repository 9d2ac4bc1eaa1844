// Until the settings UI's property sheet is part of the build, the program
// says so instead of opening it, and nothing is confirmed.
#include "app/win32/task_sheet.h"

namespace ov {

namespace {

class MissingSheet final : public TaskSheet {
 public:
  bool Edit(HWND owner, Task*, const char* caption, SheetPage) override {
    MessageBoxA(owner, "The task settings sheet is not part of this build.", caption, MB_OK | MB_ICONINFORMATION);
    return false;
  }
};

}  // namespace

std::unique_ptr<TaskSheet> MakeTaskSheet() { return std::make_unique<MissingSheet>(); }

}  // namespace ov
