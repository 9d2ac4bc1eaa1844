// SchedulingPage: when the task starts by itself.  One radio button per
// kind of schedule and, below them, the panel of the chosen kind, filled
// from the record (choosing another kind discards what the old panel
// showed).  OK writes the kind with its options, the time of day (hour and
// minute only) and the weekday, month day or date of the chosen kind.  The
// page also tells when the task last ran to its end.
#pragma once

#include <memory>

#include "platform/clock.h"
#include "settings_ui/schedule_panels.h"
#include "settings_ui/settings_page.h"

namespace ov {

class SchedulingPage : public SettingsPage {
 public:
  SchedulingPage(bool showLastAccess, Clock& clock);

  bool OnCreate() override;
  // The kind buttons make their panel.
  LRESULT OnCommand(int notifyCode, int id, HWND control) override;
  bool OnOK() override;
  void OnDestroy() override;

  // The panel shown, or null (no kind chosen).
  SchedulePanel* panel() const { return panel_.get(); }
  int kindButton() const { return kindButton_; }

 private:
  void MakePanel(int kindButton);
  void DropPanel();

  const bool showLastAccess_;
  Clock& clock_;
  std::unique_ptr<SchedulePanel> panel_;
  int kindButton_ = 0;  // the button that made the panel; 0 for none
};

}  // namespace ov
