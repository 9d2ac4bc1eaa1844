// VControl: the base of the wrappers around common controls (list view,
// toolbar, status bar, progress bar).  Its constructor makes sure the
// control's common-control class is initialised, once per process, and it
// splits the standard notifications that a control sends about itself into
// one slot each.
#pragma once

#include <windows.h>
// The common-control headers need the types above.
#include <commctrl.h>

#include <cstdint>

#include "framework/window.h"

namespace ov {

class VControl : public VWindow {
 public:
  explicit VControl(int kind);

  // Dispatches NM_CLICK .. NM_RDBLCLK to the slots below; other codes give
  // kNotHandled.
  LRESULT OnReflectedNotify(NMHDR* nmhdr, LRESULT* result) override;

  // Each returns what OnReflectedNotify returns: -1 claims the notification
  // with *result as its message result.  Defaults give 1 (not claimed).
  virtual LRESULT OnClick(NMHDR* nmhdr, LRESULT* result);             // 16
  virtual LRESULT OnDoubleClick(NMHDR* nmhdr, LRESULT* result);       // 17
  virtual LRESULT OnKillFocus(NMHDR* nmhdr, LRESULT* result);         // 18
  virtual LRESULT OnOutOfMemory(NMHDR* nmhdr, LRESULT* result);       // 19
  virtual LRESULT OnSetFocus(NMHDR* nmhdr, LRESULT* result);          // 20
  virtual LRESULT OnReturn(NMHDR* nmhdr, LRESULT* result);            // 21
  virtual LRESULT OnRightClick(NMHDR* nmhdr, LRESULT* result);        // 22
  virtual LRESULT OnRightDoubleClick(NMHDR* nmhdr, LRESULT* result);  // 23
};

// ---- Common-control initialisation ------------------------------------------

// The class (ICC_* bit) a window kind needs, 0 for none.
uint32_t CommonControlClassForKind(int kind);

// How the classes are initialised: InitCommonControlsEx and the older
// InitCommonControls, as found in the loaded COMCTL32.DLL.
struct CommonControlLoader {
  BOOL(WINAPI* initEx)(const INITCOMMONCONTROLSEX*) = nullptr;
  void(WINAPI* init)() = nullptr;
};
CommonControlLoader SystemCommonControlLoader();

// Initialises `cls` unless its bit is in *mask.  A success adds the bit; a
// failure leaves the mask so that the next control tries again; without
// InitCommonControlsEx the older call runs and the mask becomes all ones.
void RequestCommonControlClass(uint32_t cls, const CommonControlLoader& loader, uint32_t* mask);

// The process-wide mask of the classes already initialised.
uint32_t InitialisedCommonControls();

}  // namespace ov
