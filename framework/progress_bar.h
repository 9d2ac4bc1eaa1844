// VProgressBar: a progress-bar control (kind 30, which initialises the
// progress-bar common controls), usually attached to a control of a dialog
// template.
//
//   bar.Attach(GetDlgItem(dialog, 1045), false);
//   bar.SetRange(0, 100);
//   bar.SetPos(50);
#pragma once

#include <windows.h>

#include "framework/control.h"

namespace ov {

class VProgressBar : public VControl {
 public:
  VProgressBar();

  void SetRange(int low, int high);
  // Returns the previous position.
  int SetPos(int position);
  int GetPos() const;
  void SetStep(int step);
};

}  // namespace ov
