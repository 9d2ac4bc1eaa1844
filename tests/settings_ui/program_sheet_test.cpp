// The main window's sheet: a task's settings edited through the program's
// seam, with the window changing the task while the sheet is open.
#include "settings_ui/program_sheet.h"

#include <gtest/gtest.h>

#include "common/text_helpers.h"
#include "settings_ui/settings_ids.h"
#include "tests/settings_ui/sheet_fixture.h"

namespace ov::testing {
namespace {

class ProgramSheetTest : public GuiTest {};

// What the timer does inside the sheet's modal loop.
Task* g_task = nullptr;
bool g_openedOnScheduling = false;

void CALLBACK ActOnSheet(HWND, UINT, UINT_PTR id, DWORD) {
  HWND sheet = FindWindowA(nullptr, "Edit task's sheduling");
  if (!sheet) return;  // not up yet: the timer comes again
  KillTimer(nullptr, id);
  HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  g_openedOnScheduling = GetDlgItem(page, IDC_KIND_WEEKLY) != nullptr;
  Click(page, IDC_KIND_WEEKLY);
  Click(page, IDC_KIND_WEEKLY);
  // Meanwhile the window saves the task and a run of it ends.
  g_task->EditSettings([](TaskSettings& s, RunTexts&) {
    CopyField(s.storageName, "saved1234");
    s.lastSuccessTime.dwLowDateTime = 777;
  });
  PostMessageA(GetDlgItem(sheet, IDOK), BM_CLICK, 0, 0);
}

TEST_F(ProgramSheetTest, EditsTheTaskOnTheAskedPageAndKeepsWhatTheWindowChangedMeanwhile) {
  Task task;
  task.EditSettings([](TaskSettings& s, RunTexts&) { CopyField(s.startUrl, "http://site.example/"); });
  g_task = &task;
  ProgramSheet sheet;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, &ActOnSheet);
  EXPECT_TRUE(sheet.Edit(nullptr, &task, "Edit task's sheduling", SheetPage::kScheduling));
  KillTimer(nullptr, timer);
  EXPECT_TRUE(g_openedOnScheduling);
  EXPECT_EQ(task.settings().scheduleFlags, kScheduleWeekly);
  EXPECT_STREQ(task.settings().storageName, "saved1234");
  EXPECT_EQ(task.settings().lastSuccessTime.dwLowDateTime, 777u);
  EXPECT_STREQ(task.settings().startUrl, "http://site.example/");
}

}  // namespace
}  // namespace ov::testing
