// The two filter pages.  FilteringPage: which kinds of files are
// downloaded (bits 0 to 4 of filterFlags), whether what the pages need to
// render comes from other hosts too (kFilterPageRequisites), and the three
// limits.
// AdvancedFilteringPage: the word filters and extension lists (bits 6 to
// 11), and the include and exclude URL patterns, one a line.  Each page changes only its own bits; every other bit of filterFlags
// (bit 5, pictures within the range, above all) keeps its value.
#pragma once

#include "settings_ui/settings_page.h"

namespace ov {

class FilteringPage : public SettingsPage {
 public:
  FilteringPage();
  bool OnCreate() override;
  LRESULT OnCommand(int notifyCode, int id, HWND control) override;
  bool OnOK() override;

 private:
  // While "All files" is checked the four kinds are disabled; else they are
  // enabled, except the site's pictures while "All pictures" is checked.
  void ApplyEnablingRule();
};

class AdvancedFilteringPage : public SettingsPage {
 public:
  AdvancedFilteringPage();
  bool OnCreate() override;
  bool OnOK() override;
};

// Sets or clears `bit` of *flags.
int32_t WithBit(int32_t flags, int32_t bit, bool set);

}  // namespace ov
