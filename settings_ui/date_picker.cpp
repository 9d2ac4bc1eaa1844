/*
 * Shows one month as a grid of day buttons and returns the chosen day as one 32-bit number.
 * OnCreate hands today's date to LayOutMonth, which sets the year, month, first column and length
 * that OnCommand later uses to turn a clicked button back into a day. The arrows call LayOutMonth
 * again for the neighbouring month, and IDOK packs the current selection and ends the dialog with
 * it.
 */
#include "settings_ui/date_picker.h"

#include <cstdio>

#include "settings_ui/page_controls.h"
#include "settings_ui/settings_ids.h"

namespace ov {

const char* MonthName(int month) {
  // "Jule" is the program's own spelling.
  static const char* const kNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "Jule",    "August",   "September", "October", "November", "December"};
  return month >= 1 && month <= 12 ? kNames[month - 1] : "";
}

uint32_t PackDate(const SYSTEMTIME& date) {
  // Friday 15 March 2024 packs to 0x57E8030F: weekday 5, year 0x7E8, month 3, day 15. A real day
  // is at least 1, so no valid date packs to 0, the value that Cancel returns.
  return (date.wDay & 0xFFu) | (static_cast<uint32_t>(date.wMonth & 0xFF) << 8) |
         (static_cast<uint32_t>(date.wYear & 0xFFF) << 16) | (static_cast<uint32_t>(date.wDayOfWeek & 0xF) << 28);
}

int DayCellId(int cell) {
  return cell < 35 ? IDC_PICKER_FIRST_CELL + cell : IDC_PICKER_LAST_ROW + (cell - 35);
}

namespace {

// The day of the week of a date, as the platform's calendar gives it.
int WeekdayOf(int year, int month, int day) {
  // The conversion to a file time ignores wDayOfWeek and the one back computes it. A date that
  // cannot be converted gives 0, the same as a Sunday.
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  FILETIME ft{};
  SYSTEMTIME back{};
  if (!SystemTimeToFileTime(st, &ft) || !FileTimeToSystemTime(ft, &back)) return 0;
  return back.wDayOfWeek;
}

// The cell of a day id, or -1.
int CellOf(int id) {
  if (id >= IDC_PICKER_FIRST_CELL && id < IDC_PICKER_FIRST_CELL + 35) return id - IDC_PICKER_FIRST_CELL;
  if (id >= IDC_PICKER_LAST_ROW && id < IDC_PICKER_LAST_ROW + 7) return 35 + id - IDC_PICKER_LAST_ROW;
  return -1;
}

}  // namespace

bool DatePickerDialog::OnCreate() {
  PutIcon(hwnd_, IDC_PICKER_PREVIOUS, IDI_SHEET_PREVIOUS_MONTH);
  PutIcon(hwnd_, IDC_PICKER_NEXT, IDI_SHEET_NEXT_MONTH);
  const SYSTEMTIME today = clock_.LocalSystemTime();
  selected_ = today.wDay;
  LayOutMonth(today.wYear, today.wMonth);
  return true;
}

void DatePickerDialog::LayOutMonth(int year, int month) {
  year_ = year;
  month_ = month;
  firstColumn_ = WeekdayOf(year, month, 1);
  days_ = DaysInMonth(year, month);
  // Going from 31 January to February leaves 28 or 29 selected, and going on to March keeps that
  // day, since the 31 is not remembered.
  if (selected_ > days_) selected_ = days_;
  if (!hwnd_) return;
  for (int cell = 0; cell < kDayCells; ++cell) {
    HWND button = GetDlgItem(hwnd_, DayCellId(cell));
    // With the 1st on a Wednesday, column 3, cell 3 is day 1 and cell 2 is day 0, outside the
    // month. A 31-day month that starts on a Saturday ends in cell 36, hence the sixth row.
    const int day = cell - firstColumn_ + 1;
    const bool inMonth = day >= 1 && day <= days_;
    SendMessageA(button, BM_SETCHECK, inMonth && day == selected_ ? BST_CHECKED : BST_UNCHECKED, 0);
    if (inMonth) {
      char label[4];
      std::snprintf(label, sizeof label, "%d", day);
      SetWindowTextA(button, label);
    }
    ShowWindow(button, inMonth ? SW_SHOW : SW_HIDE);
  }
  char title[32];
  std::snprintf(title, sizeof title, "%s %d", MonthName(month), year);
  SetDlgItemTextA(hwnd_, IDC_PICKER_MONTH, title);
}

LRESULT DatePickerDialog::OnCommand(int notifyCode, int id, HWND control) {
  switch (id) {
    case IDC_PICKER_PREVIOUS:
      if (month_ == 1) {
        LayOutMonth(year_ - 1, 12);
      } else {
        LayOutMonth(year_, month_ - 1);
      }
      return 0;
    case IDC_PICKER_NEXT:
      if (month_ == 12) {
        LayOutMonth(year_ + 1, 1);
      } else {
        LayOutMonth(year_, month_ + 1);
      }
      return 0;
    case IDOK: {
      SYSTEMTIME date{};
      date.wYear = static_cast<WORD>(year_);
      date.wMonth = static_cast<WORD>(month_);
      date.wDay = static_cast<WORD>(selected_);
      date.wDayOfWeek = static_cast<WORD>(WeekdayOf(year_, month_, selected_));
      EndDialog(static_cast<INT_PTR>(PackDate(date)));
      return 0;
    }
    case IDCANCEL:
      EndDialog(0);
      return 0;
    default:
      break;
  }
  const int cell = CellOf(id);
  if (cell >= 0 && notifyCode == BN_CLICKED) {
    const int day = cell - firstColumn_ + 1;
    if (day >= 1 && day <= days_) selected_ = day;
    return 0;
  }
  return VDialog::OnCommand(notifyCode, id, control);
}

}  // namespace ov
