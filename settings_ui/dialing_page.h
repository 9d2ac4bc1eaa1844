// DialingPage: the phone-book entry and its credentials, which belong to the
// DialUpManager (shared by every task, for this run of the program), and
// the task's six dial-up options.  The sheet has it only when the manager
// has loaded the system's dial-up library.
#pragma once

#include "dialup/dial_up_manager.h"
#include "settings_ui/settings_page.h"

namespace ov {

class DialingPage : public SettingsPage {
 public:
  explicit DialingPage(DialUpManager* manager);
  bool OnCreate() override;
  bool OnOK() override;

 private:
  DialUpManager* manager_;
};

}  // namespace ov
