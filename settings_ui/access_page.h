// AccessPage ("WWW Access"): the web server's login and password, and the
// proxy.
#pragma once

#include "settings_ui/settings_page.h"

namespace ov {

class AccessPage : public SettingsPage {
 public:
  AccessPage();
  bool OnCreate() override;
  bool OnOK() override;
};

}  // namespace ov
