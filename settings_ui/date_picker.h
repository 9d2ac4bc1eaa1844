// DatePickerDialog: a month grid in which the user picks a day.  It opens on
// today's month with today's day selected; the arrows go a month back or on,
// keeping the selected day when the new month has it and else taking its
// last day.
//
//   DatePickerDialog picker;
//   uint32_t packed = picker.DoModal(&owner, IDD_DATE_PICKER, nullptr);
//   if (packed) { day = packed & 0xFF; month = (packed >> 8) & 0xFF; ... }
#pragma once

#include <cstdint>

#include "framework/dialog.h"
#include "platform/clock.h"

namespace ov {

// Month names 1..12 as the scheduling page and the picker show them.
const char* MonthName(int month);

// A date packed into 32 bits: day in bits 0-7, month in 8-15, year in
// 16-27, day of the week (0 = Sunday) in 28-31.
uint32_t PackDate(const SYSTEMTIME& date);

// The grid cell's button id (cells 0..41 row by row).
int DayCellId(int cell);
constexpr int kDayCells = 42;

class DatePickerDialog : public VDialog {
 public:
  explicit DatePickerDialog(Clock& clock = SystemClock()) : clock_(clock) {}

  bool OnCreate() override;
  // The arrows and the cells; "Ok" ends with the packed date, "Cancel"
  // with 0.
  LRESULT OnCommand(int notifyCode, int id, HWND control) override;

  // Lays out the month: its first day's column, its length, the grid.
  void LayOutMonth(int year, int month);

  int year() const { return year_; }
  int month() const { return month_; }
  int dayCount() const { return days_; }
  int firstColumn() const { return firstColumn_; }
  int selectedDay() const { return selected_; }

 private:
  Clock& clock_;
  int year_ = 2000;
  int month_ = 1;
  int days_ = 31;
  int firstColumn_ = 0;
  int selected_ = 1;
};

}  // namespace ov
