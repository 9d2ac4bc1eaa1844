#include "settings_ui/schedule_panels.h"

#include <cstdio>

#include "settings_ui/date_picker.h"
#include "settings_ui/page_controls.h"
#include "settings_ui/settings_ids.h"

namespace ov {

// ---- SchedulePanel -------------------------------------------------------------

bool SchedulePanel::OnCreate() {
  if (GetDlgItem(hwnd_, IDC_PANEL_HOUR_SPIN)) SetUpSpin(hwnd_, IDC_PANEL_HOUR_SPIN, 0, 23, 0);
  if (GetDlgItem(hwnd_, IDC_PANEL_MINUTE_SPIN)) SetUpSpin(hwnd_, IDC_PANEL_MINUTE_SPIN, 0, 59, 0);
  if (GetDlgItem(hwnd_, IDC_PANEL_MONTH_DAY_SPIN)) SetUpSpin(hwnd_, IDC_PANEL_MONTH_DAY_SPIN, 1, 31, 1);
  return true;
}

void SchedulePanel::SetTime(const SYSTEMTIME& time) {
  SetSpinPosition(hwnd_, IDC_PANEL_HOUR_SPIN, time.wHour);
  SetSpinPosition(hwnd_, IDC_PANEL_MINUTE_SPIN, time.wMinute);
}

void SchedulePanel::GetTime(SYSTEMTIME* time) {
  time->wHour = static_cast<WORD>(SpinPosition(hwnd_, IDC_PANEL_HOUR_SPIN));
  time->wMinute = static_cast<WORD>(SpinPosition(hwnd_, IDC_PANEL_MINUTE_SPIN));
}

void SchedulePanel::SetTimeGiven(bool given) {
  SetChecked(hwnd_, IDC_PANEL_AT_TIME, given);
}
bool SchedulePanel::TimeGiven() {
  return IsChecked(hwnd_, IDC_PANEL_AT_TIME);
}

// ---- The kinds ---------------------------------------------------------------------

StartupPanel::StartupPanel() : SchedulePanel(IDD_STARTUP_PANEL) {}

DailyPanel::DailyPanel() : SchedulePanel(IDD_DAILY_PANEL) {}

void DailyPanel::SetTimeGiven(bool given) {
  SetChecked(hwnd_, IDC_PANEL_DAILY_AT_TIME, given);
  SetChecked(hwnd_, IDC_PANEL_ANY_TIME, !given);
}
bool DailyPanel::TimeGiven() {
  return IsChecked(hwnd_, IDC_PANEL_DAILY_AT_TIME);
}

WeeklyPanel::WeeklyPanel() : SchedulePanel(IDD_WEEKLY_PANEL) {}

bool WeeklyPanel::OnCreate() {
  SchedulePanel::OnCreate();
  static const char* const kDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  for (int i = 0; i < 7; ++i) {
    const LRESULT row = SendDlgItemMessageA(hwnd_, IDC_PANEL_WEEKDAY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kDays[i]));
    SendDlgItemMessageA(hwnd_, IDC_PANEL_WEEKDAY, CB_SETITEMDATA, static_cast<WPARAM>(row), i);
  }
  SetWeekday(0);
  return true;
}

void WeeklyPanel::SetDayChosen(bool chosen) {
  SetChecked(hwnd_, IDC_PANEL_EVERY_WEEKDAY, chosen);
  SetChecked(hwnd_, IDC_PANEL_ANY_WEEKDAY, !chosen);
}
// A day is chosen unless "any day and time" is.
bool WeeklyPanel::DayChosen() {
  return !IsChecked(hwnd_, IDC_PANEL_ANY_WEEKDAY);
}
void WeeklyPanel::SetWeekday(int weekday) {
  SendDlgItemMessageA(hwnd_, IDC_PANEL_WEEKDAY, CB_SETCURSEL, static_cast<WPARAM>(weekday), 0);
}
int WeeklyPanel::Weekday() {
  return static_cast<int>(SendDlgItemMessageA(hwnd_, IDC_PANEL_WEEKDAY, CB_GETCURSEL, 0, 0));
}

MonthlyPanel::MonthlyPanel() : SchedulePanel(IDD_MONTHLY_PANEL) {}

void MonthlyPanel::SetDayChosen(bool chosen) {
  SetChecked(hwnd_, IDC_PANEL_EVERY_MONTH_DAY, chosen);
  SetChecked(hwnd_, IDC_PANEL_ANY_TIME, !chosen);
}
bool MonthlyPanel::DayChosen() {
  return !IsChecked(hwnd_, IDC_PANEL_ANY_TIME);
}
void MonthlyPanel::SetMonthDay(int day) {
  SetSpinPosition(hwnd_, IDC_PANEL_MONTH_DAY_SPIN, day);
}
int MonthlyPanel::MonthDay() {
  return SpinPosition(hwnd_, IDC_PANEL_MONTH_DAY_SPIN);
}

OncePanel::OncePanel(Clock& clock) : SchedulePanel(IDD_ONCE_PANEL), clock_(clock) {}

bool OncePanel::OnCreate() {
  SchedulePanel::OnCreate();
  date_ = SYSTEMTIME{};
  PutIcon(hwnd_, IDC_PANEL_DATE_BUTTON, IDI_SHEET_DATE_PICKER);
  const SYSTEMTIME today = clock_.LocalSystemTime();
  ShowDate(today.wYear, today.wMonth, today.wDay);
  return true;
}

void OncePanel::ShowDate(int year, int month, int day) {
  char text[48];
  std::snprintf(text, sizeof text, "%s, %d %d", MonthName(month), day, year);
  SetDlgItemTextA(hwnd_, IDC_PANEL_DATE, text);
}

void OncePanel::SetDate(const SYSTEMTIME& date) {
  date_ = date;
  if (date_.wMonth == 0) date_.wMonth = 1;
  if (date_.wDay == 0) date_.wDay = 1;
  if (date_.wYear < 2000) date_.wYear = 2000;
  ShowDate(date_.wYear, date_.wMonth, date_.wDay);
}

void OncePanel::SetDayChosen(bool chosen) {
  SetChecked(hwnd_, IDC_PANEL_ONCE_AT_DATE, chosen);
  SetChecked(hwnd_, IDC_PANEL_ONCE_THIS_RUN, !chosen);
}
bool OncePanel::DayChosen() {
  return !IsChecked(hwnd_, IDC_PANEL_ONCE_THIS_RUN);
}

LRESULT OncePanel::OnCommand(int notifyCode, int id, HWND control) {
  if (id != IDC_PANEL_DATE_BUTTON) return SchedulePanel::OnCommand(notifyCode, id, control);
  if (notifyCode != BN_CLICKED) return 0;
  DatePickerDialog picker(clock_);
  const INT_PTR result = picker.DoModal(this, IDD_DATE_PICKER, nullptr);
  if (result == 0 || result == IDCANCEL) return 0;
  const uint32_t packed = static_cast<uint32_t>(result);
  date_.wYear = static_cast<WORD>((packed >> 16) & 0xFFF);
  date_.wMonth = static_cast<WORD>((packed >> 8) & 0xFF);
  date_.wDay = static_cast<WORD>(packed & 0xFF);
  ShowDate(date_.wYear, date_.wMonth, date_.wDay);
  // A picked date is the date the task starts on.
  SetDayChosen(true);
  return 0;
}

}  // namespace ov
