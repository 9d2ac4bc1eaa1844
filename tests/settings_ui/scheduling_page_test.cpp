// The Scheduling page and the date picker, driven in a real sheet.
#include "settings_ui/scheduling_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "settings_ui/date_picker.h"
#include "settings_ui/settings_ids.h"
#include "tests/settings_ui/sheet_fixture.h"
#include "tests/support/fake_clock.h"

namespace ov::testing {
namespace {

class SchedulingTest : public GuiTest {};

SYSTEMTIME Date(int year, int month, int day, int hour = 0, int minute = 0) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  return st;
}

// Presses Ok in the date picker once it is up.
void CALLBACK PickTheSelectedDay(HWND, UINT, UINT_PTR id, DWORD) {
  HWND picker = FindWindowA("#32770", "Select the date");
  if (!picker) return;
  KillTimer(nullptr, id);
  SendMessageA(GetDlgItem(picker, IDOK), BM_CLICK, 0, 0);
}

TEST_F(SchedulingTest, ThePageOpensOnTheRecordsKindAndOkWritesTheChosenPanel) {
  struct Case {
    const char* name;
    std::function<void(TaskSettings&)> prepare;
    // What the user sees and does on the page (panel: the panel's window).
    std::function<void(ScriptedSheet&, HWND page)> act;
    std::function<void(const TaskSettings&)> check;
  } cases[] = {
      {"default record: once on this run",
       [](TaskSettings&) {},
       [](ScriptedSheet& sheet, HWND page) {
         EXPECT_TRUE(Checked(page, IDC_KIND_ONCE));
         HWND panel = sheet.schedulingPage().panel()->hwnd();
         EXPECT_TRUE(Checked(panel, IDC_PANEL_ONCE_THIS_RUN));
         EXPECT_FALSE(Checked(panel, IDC_PANEL_ONCE_AT_DATE));
         EXPECT_FALSE(Checked(panel, IDC_PANEL_AT_TIME));
       },
       [](const TaskSettings& r) { EXPECT_EQ(r.scheduleFlags, kScheduleOnceThisRun); }},
      {"once at an all-zero date",
       [](TaskSettings& r) { r.scheduleFlags = kScheduleOnceAtDate; },
       [](ScriptedSheet& sheet, HWND) {
         HWND panel = sheet.schedulingPage().panel()->hwnd();
         EXPECT_TRUE(Checked(panel, IDC_PANEL_ONCE_AT_DATE));
         EXPECT_EQ(Text(panel, IDC_PANEL_DATE), "January, 1 2000");
       },
       [](const TaskSettings& r) {
         EXPECT_EQ(r.scheduleFlags, kScheduleOnceAtDate);
         EXPECT_EQ(r.scheduleDate.wYear, 2000);
         EXPECT_EQ(r.scheduleDate.wMonth, 1);
         EXPECT_EQ(r.scheduleDate.wDay, 1);
       }},
      {"once at a date and time, switched to this run",
       [](TaskSettings& r) {
         r.scheduleFlags = kScheduleOnceAtDate | kScheduleTimeGiven;
         r.scheduleDate = Date(2031, 7, 4);
         r.scheduleTime = Date(0, 0, 0, 21, 5);
       },
       [](ScriptedSheet& sheet, HWND) {
         HWND panel = sheet.schedulingPage().panel()->hwnd();
         EXPECT_EQ(Text(panel, IDC_PANEL_DATE), "Jule, 4 2031");
         EXPECT_EQ(Text(panel, IDC_PANEL_HOUR), "21");
         EXPECT_EQ(Text(panel, IDC_PANEL_MINUTE), "5");
         EXPECT_TRUE(Checked(panel, IDC_PANEL_AT_TIME));
         Click(panel, IDC_PANEL_ONCE_THIS_RUN);
         EXPECT_FALSE(Checked(panel, IDC_PANEL_ONCE_AT_DATE));
       },
       [](const TaskSettings& r) { EXPECT_EQ(r.scheduleFlags, kScheduleOnceThisRun | kScheduleTimeGiven); }},
      {"once on this run, then a date picked: once at that date",
       [](TaskSettings&) {},
       [](ScriptedSheet& sheet, HWND) {
         HWND panel = sheet.schedulingPage().panel()->hwnd();
         ASSERT_TRUE(Checked(panel, IDC_PANEL_ONCE_THIS_RUN));
         // The picker opens on today's month with today selected; its Ok
         // picks that day.
         const UINT_PTR timer = SetTimer(nullptr, 0, 50, &PickTheSelectedDay);
         Click(panel, IDC_PANEL_DATE_BUTTON);
         KillTimer(nullptr, timer);
         EXPECT_TRUE(Checked(panel, IDC_PANEL_ONCE_AT_DATE));
         EXPECT_FALSE(Checked(panel, IDC_PANEL_ONCE_THIS_RUN));
         EXPECT_EQ(Text(panel, IDC_PANEL_DATE), "Jule, 4 2031");
       },
       [](const TaskSettings& r) {
         EXPECT_EQ(r.scheduleFlags, kScheduleOnceAtDate);
         EXPECT_EQ(r.scheduleDate.wYear, 2031);
         EXPECT_EQ(r.scheduleDate.wMonth, 7);
         EXPECT_EQ(r.scheduleDate.wDay, 4);
       }},
      {"weekly, panel untouched",
       [](TaskSettings& r) { r.scheduleTime = Date(0, 0, 0, 7, 15); },
       [](ScriptedSheet&, HWND page) { Click(page, IDC_KIND_WEEKLY); },
       [](const TaskSettings& r) {
         EXPECT_EQ(r.scheduleFlags, 0x10);
         EXPECT_EQ(r.scheduleWeekday, 0);
         EXPECT_EQ(r.scheduleTime.wHour, 7);
         EXPECT_EQ(r.scheduleTime.wMinute, 15);
       }},
      {"monthly on day 31 at 08:30",
       [](TaskSettings&) {},
       [](ScriptedSheet& sheet, HWND page) {
         Click(page, IDC_KIND_MONTHLY);
         HWND panel = sheet.schedulingPage().panel()->hwnd();
         EXPECT_TRUE(Checked(panel, IDC_PANEL_ANY_TIME));
         Click(panel, IDC_PANEL_EVERY_MONTH_DAY);
         EXPECT_FALSE(Checked(panel, IDC_PANEL_ANY_TIME));
         SetText(panel, IDC_PANEL_MONTH_DAY, "31");
         Click(panel, IDC_PANEL_AT_TIME);
         SetText(panel, IDC_PANEL_HOUR, "8");
         SetText(panel, IDC_PANEL_MINUTE, "30");
       },
       [](const TaskSettings& r) {
         EXPECT_EQ(r.scheduleFlags, 0x1420);
         EXPECT_EQ(r.scheduleMonthDay, 31);
         EXPECT_EQ(r.scheduleTime.wHour, 8);
         EXPECT_EQ(r.scheduleTime.wMinute, 30);
       }},
      {"weekly on Friday from the record",
       [](TaskSettings& r) {
         r.scheduleFlags = kScheduleWeekly | kScheduleOnWeekday;
         r.scheduleWeekday = 5;
       },
       [](ScriptedSheet& sheet, HWND) {
         HWND panel = sheet.schedulingPage().panel()->hwnd();
         EXPECT_TRUE(Checked(panel, IDC_PANEL_EVERY_WEEKDAY));
         char day[16];
         GetDlgItemTextA(panel, IDC_PANEL_WEEKDAY, day, sizeof day);
         EXPECT_STREQ(day, "Friday");
         SendDlgItemMessageA(panel, IDC_PANEL_WEEKDAY, CB_SETCURSEL, 1, 0);
       },
       [](const TaskSettings& r) {
         EXPECT_EQ(r.scheduleFlags, kScheduleWeekly | kScheduleOnWeekday);
         EXPECT_EQ(r.scheduleWeekday, 1);
       }},
      {"daily: a change in one panel is dropped by switching kinds",
       [](TaskSettings& r) { r.scheduleFlags = kScheduleDaily | kScheduleTimeGiven; },
       [](ScriptedSheet& sheet, HWND page) {
         HWND panel = sheet.schedulingPage().panel()->hwnd();
         EXPECT_TRUE(Checked(panel, IDC_PANEL_DAILY_AT_TIME));
         Click(panel, IDC_PANEL_ANY_TIME);
         EXPECT_FALSE(Checked(panel, IDC_PANEL_DAILY_AT_TIME));
         Click(page, IDC_KIND_STARTUP);
         Click(page, IDC_KIND_DAILY);
         EXPECT_TRUE(Checked(sheet.schedulingPage().panel()->hwnd(), IDC_PANEL_DAILY_AT_TIME));
       },
       [](const TaskSettings& r) { EXPECT_EQ(r.scheduleFlags, kScheduleDaily | kScheduleTimeGiven); }},
      {"at every start",
       [](TaskSettings&) {},
       [](ScriptedSheet&, HWND page) { Click(page, IDC_KIND_STARTUP); },
       [](const TaskSettings& r) { EXPECT_EQ(r.scheduleFlags, kScheduleAtStartup); }},
      {"an unknown kind shows no panel and writes none",
       [](TaskSettings& r) { r.scheduleFlags = 0x40 | kScheduleTimeGiven; },
       [](ScriptedSheet& sheet, HWND page) {
         EXPECT_EQ(sheet.schedulingPage().panel(), nullptr);
         for (int id = IDC_KIND_STARTUP; id <= IDC_KIND_ONCE; ++id) EXPECT_FALSE(Checked(page, id));
       },
       [](const TaskSettings& r) { EXPECT_EQ(r.scheduleFlags, 0); }},
  };
  FakeClock clock;
  clock.SetLocal(Date(2031, 7, 4, 9, 30));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaskSettings record;
    c.prepare(record);
    ScriptedSheet sheet("Edit task's sheduling", false, true, nullptr, clock);
    sheet.script.Add([&] {
      c.act(sheet, sheet.CurrentPage());
      sheet.Press(IDOK);
    });
    EXPECT_EQ(RunSheet(sheet, &record, sheet.PageNumber(SettingsPageKind::kScheduling)), 1);
    c.check(record);
  }
}

TEST_F(SchedulingTest, CancelLeavesTheScheduleAsItWas) {
  TaskSettings record;
  record.scheduleFlags = kScheduleOnceAtDate;
  const TaskSettings before = record;
  ScriptedSheet sheet("Edit task's sheduling", false, true);
  sheet.script.Add([&] {
    Click(sheet.CurrentPage(), IDC_KIND_MONTHLY);
    sheet.Press(IDCANCEL);
  });
  EXPECT_EQ(RunSheet(sheet, &record, sheet.PageNumber(SettingsPageKind::kScheduling)), 0);
  EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

TEST_F(SchedulingTest, TheLastAccessLine) {
  FakeClock clock(60);  // local time is UTC + 1 h
  SYSTEMTIME utc = Date(2026, 3, 14, 9, 26);
  utc.wSecond = 53;
  FILETIME ran{};
  ASSERT_TRUE(ov::SystemTimeToFileTime(utc, &ran));
  struct Case {
    bool showLastAccess;
    FILETIME lastSuccess;
    const char* want;
  } cases[] = {
      {false, ran, "Last successful access: Unknown"},
      {true, FILETIME{}, "Last successful access: Unknown"},
      {true, ran, "Last successful access: Sat, 14 Mar 2026 10:26:53"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    TaskSettings record;
    record.lastSuccessTime = c.lastSuccess;
    ScriptedSheet sheet("Edit task's sheduling", false, c.showLastAccess, nullptr, clock);
    sheet.script.Add([&] {
      EXPECT_EQ(Text(sheet.CurrentPage(), IDC_LAST_ACCESS), c.want);
      sheet.Press(IDCANCEL);
    });
    RunSheet(sheet, &record, sheet.PageNumber(SettingsPageKind::kScheduling));
  }
}

// ---- The date picker --------------------------------------------------------

class ScriptedPicker : public DatePickerDialog {
 public:
  using DatePickerDialog::DatePickerDialog;
  bool OnCreate() override {
    const bool ok = DatePickerDialog::OnCreate();
    script.Start(hwnd_);
    return ok;
  }
  LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (script.Handle(msg, wParam, [this] { ::EndDialog(hwnd_, 0); })) return 0;
    return DatePickerDialog::DefaultProc(hwnd, msg, wParam, lParam);
  }
  Script script;
};

// The labels of the shown cells, "-" for a hidden one.
std::string Grid(HWND picker) {
  std::string grid;
  for (int cell = 0; cell < kDayCells; ++cell) {
    HWND button = GetDlgItem(picker, DayCellId(cell));
    grid += IsWindowVisible(button) ? WindowText(button) : "-";
    grid += cell % 7 == 6 ? "|" : " ";
  }
  return grid;
}

TEST_F(SchedulingTest, DatePickerGoesByMonthsAndCutsTheSelectedDay) {
  struct Case {
    SYSTEMTIME today;
    int presses;  // negative: back, positive: on
    const char* title;
    int days, firstColumn, selected;
  } cases[] = {
      {Date(2001, 1, 31), -1, "December 2000", 31, 5, 31},
      {Date(2001, 1, 31), -2, "November 2000", 30, 3, 30},
      {Date(2001, 3, 31), -1, "February 2001", 28, 4, 28},
      {Date(2000, 3, 30), -1, "February 2000", 29, 2, 29},
      {Date(2000, 1, 31), 1, "February 2000", 29, 2, 29},
      {Date(2000, 12, 15), 1, "January 2001", 31, 1, 15},
      {Date(2026, 7, 9), 0, "Jule 2026", 31, 3, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    FakeClock clock;
    clock.SetLocal(c.today);
    ScriptedPicker picker(clock);
    picker.script.Add([&] {
      HWND h = picker.hwnd();
      for (int i = 0; i < (c.presses < 0 ? -c.presses : c.presses); ++i)
        Click(h, c.presses < 0 ? IDC_PICKER_PREVIOUS : IDC_PICKER_NEXT);
      EXPECT_EQ(Text(h, IDC_PICKER_MONTH), c.title);
      EXPECT_EQ(picker.dayCount(), c.days);
      EXPECT_EQ(picker.firstColumn(), c.firstColumn);
      EXPECT_EQ(picker.selectedDay(), c.selected);
      // The cells: hidden before the first and after the last day.
      const std::string grid = Grid(h);
      EXPECT_EQ(WindowText(GetDlgItem(h, DayCellId(c.firstColumn))), "1");
      if (c.firstColumn > 0) {
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(h, DayCellId(c.firstColumn - 1)))) << grid;
      }
      EXPECT_EQ(WindowText(GetDlgItem(h, DayCellId(c.firstColumn + c.days - 1))), std::to_string(c.days)) << grid;
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(h, DayCellId(c.firstColumn + c.days)))) << grid;
      EXPECT_TRUE(Checked(h, DayCellId(c.firstColumn + c.selected - 1))) << grid;
      Click(h, IDOK);
    });
    const INT_PTR packed = picker.DoModal(nullptr, IDD_DATE_PICKER, nullptr);
    EXPECT_FALSE(picker.script.timedOut());
    EXPECT_EQ(packed & 0xFF, c.selected);
    EXPECT_EQ((packed >> 16) & 0xFFF, std::stoi(std::string(c.title).substr(std::string(c.title).size() - 4)));
  }
}

TEST_F(SchedulingTest, DatePickerOkPacksTheClickedDayAndCancelGivesZero) {
  FakeClock clock;
  clock.SetLocal(Date(2000, 2, 10));
  ScriptedPicker picker(clock);
  picker.script.Add([&] {
    Click(picker.hwnd(), DayCellId(2 + 28));  // February 29, 2000, a Tuesday
    EXPECT_EQ(picker.selectedDay(), 29);
    Click(picker.hwnd(), IDOK);
  });
  EXPECT_EQ(picker.DoModal(nullptr, IDD_DATE_PICKER, nullptr),
            static_cast<INT_PTR>(29u | (2u << 8) | (2000u << 16) | (2u << 28)));

  ScriptedPicker cancelled(clock);
  cancelled.script.Add([&] { Click(cancelled.hwnd(), IDCANCEL); });
  EXPECT_EQ(cancelled.DoModal(nullptr, IDD_DATE_PICKER, nullptr), 0);
  ScriptedPicker closed(clock);
  closed.script.Add([&] { PostMessageA(closed.hwnd(), WM_CLOSE, 0, 0); });
  EXPECT_EQ(closed.DoModal(nullptr, IDD_DATE_PICKER, nullptr), 0);
}

}  // namespace
}  // namespace ov::testing
