/*
 * The methods turn calls into progress-bar messages and keep no copy of range, position or step.
 */
#include "framework/progress_bar.h"

#include <commctrl.h>

namespace ov {

VProgressBar::VProgressBar() : VControl(kKindProgressBar) {}

// PBM_SETRANGE32 carries full 32-bit limits, where PBM_SETRANGE has 16 bits for each.
void VProgressBar::SetRange(int low, int high) { Send(PBM_SETRANGE32, static_cast<WPARAM>(low), high); }

int VProgressBar::SetPos(int position) { return static_cast<int>(Send(PBM_SETPOS, static_cast<WPARAM>(position))); }

int VProgressBar::GetPos() const { return static_cast<int>(Send(PBM_GETPOS)); }

void VProgressBar::SetStep(int step) { Send(PBM_SETSTEP, static_cast<WPARAM>(step)); }

}  // namespace ov
