// The option panels of the Scheduling page, one per kind of schedule: a
// child dialog that the page places inside its "Timer settings:" group.
// Each shows a time of day (hour and minute), whether that time is given,
// and, by kind, whether a specific day is chosen and which: the weekday,
// the day of the month or the date of a once-only start.
#pragma once

#include <cstdint>

#include "framework/dialog.h"
#include "platform/clock.h"

namespace ov {

class SchedulePanel : public VDialog {
 public:
  explicit SchedulePanel(int templateId) : templateId_(templateId) {}
  int templateId() const { return templateId_; }

  // The ranges of the hour, minute and day up-downs that the panel has.
  bool OnCreate() override;

  // Hour and minute of `time` (the other members are not looked at).
  void SetTime(const SYSTEMTIME& time);
  // The hour and minute into *time; its other members keep their values.
  void GetTime(SYSTEMTIME* time);
  // "at the:" (or, daily, "Every day at the specified time:").
  virtual void SetTimeGiven(bool given);
  virtual bool TimeGiven();
  // A specific day or date rather than "any".
  virtual void SetDayChosen(bool chosen) { (void)chosen; }
  virtual bool DayChosen() { return false; }

 private:
  const int templateId_;
};

class StartupPanel final : public SchedulePanel {
 public:
  StartupPanel();
};

class DailyPanel final : public SchedulePanel {
 public:
  DailyPanel();
  void SetTimeGiven(bool given) override;
  bool TimeGiven() override;
};

class WeeklyPanel final : public SchedulePanel {
 public:
  WeeklyPanel();
  bool OnCreate() override;  // the days of the week, Sunday selected
  void SetDayChosen(bool chosen) override;
  bool DayChosen() override;
  void SetWeekday(int weekday);
  int Weekday();
};

class MonthlyPanel final : public SchedulePanel {
 public:
  MonthlyPanel();
  void SetDayChosen(bool chosen) override;
  bool DayChosen() override;
  void SetMonthDay(int day);
  int MonthDay();
};

class OncePanel final : public SchedulePanel {
 public:
  explicit OncePanel(Clock& clock);
  // Shows today's date until a date is set.
  bool OnCreate() override;
  // The date button opens the picker; a picked date selects "Once at the:".
  LRESULT OnCommand(int notifyCode, int id, HWND control) override;
  // "Once at the:" a date, rather than "Once on this running only".
  void SetDayChosen(bool chosen) override;
  bool DayChosen() override;
  // Keeps a copy of `date` with a month or day of 0 read as 1 and a year
  // before 2000 as 2000, and shows it.
  void SetDate(const SYSTEMTIME& date);
  const SYSTEMTIME& date() const { return date_; }

 private:
  void ShowDate(int year, int month, int day);

  Clock& clock_;
  SYSTEMTIME date_{};
};

}  // namespace ov
