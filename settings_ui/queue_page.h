// QueuePage: the extensions whose files go to the head or the tail of the
// download queue.
#pragma once

#include "settings_ui/settings_page.h"

namespace ov {

class QueuePage : public SettingsPage {
 public:
  QueuePage();
  bool OnCreate() override;
  bool OnOK() override;
};

}  // namespace ov
