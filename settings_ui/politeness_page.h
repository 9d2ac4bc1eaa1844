// PolitenessPage: how the task treats the sites it visits: robots.txt,
// further tries, the pause between requests to a host, the transfer rate,
// the time-out, the user agent, the CA file and the cookies
// (TaskSettings::politeness; the URL patterns are on the Advanced filtering
// page).
#pragma once

#include "settings_ui/settings_page.h"

namespace ov {

class PolitenessPage : public SettingsPage {
 public:
  PolitenessPage();
  bool OnCreate() override;
  bool OnOK() override;

 private:
  int32_t rateKb_ = 0;  // the rate as shown, in whole KB/s
};

}  // namespace ov
