/*
 * Initialises common-control classes on demand and routes the notifications a control sends about
 * itself. Constructing a VControl maps its kind to an ICC_* class and requests that class unless
 * g_initialised already has its bit, which happens before the control's own window is created.
 * Later, OnReflectedNotify picks one virtual method per code and returns its answer unchanged, so
 * a subclass overrides only what it wants to claim.
 */
#include "framework/control.h"

#include <commctrl.h>

namespace ov {
namespace {

uint32_t g_initialised = 0;

}  // namespace

uint32_t CommonControlClassForKind(int kind) {
  switch (kind) {
    case kKindListView:
      return ICC_LISTVIEW_CLASSES;
    // Both bars share one class bit, so once one of them has set it the other skips the request.
    case kKindStatusBar:
    case kKindToolBar:
      return ICC_BAR_CLASSES;
    case kKindProgressBar:
      return ICC_PROGRESS_CLASS;
    default:
      return 0;
  }
}

CommonControlLoader SystemCommonControlLoader() {
  CommonControlLoader loader;
  HMODULE comctl = GetModuleHandleA("COMCTL32.DLL");
  if (comctl) {
    // Looked up at run time, so initEx stays null when the loaded library does not export it.
    loader.initEx = reinterpret_cast<decltype(loader.initEx)>(
        reinterpret_cast<void*>(GetProcAddress(comctl, "InitCommonControlsEx")));
  }
  loader.init = &InitCommonControls;
  return loader;
}

void RequestCommonControlClass(uint32_t cls, const CommonControlLoader& loader, uint32_t* mask) {
  // Class 0 means nothing to load. Requesting ICC_LISTVIEW_CLASSES (0x1) and then ICC_BAR_CLASSES
  // (0x4) takes the mask from 0 to 1 to 5; asking for 0x4 again returns here.
  if (!cls || (*mask & cls) == cls) return;
  if (loader.initEx) {
    INITCOMMONCONTROLSEX icc{sizeof(icc), cls};
    if (loader.initEx(&icc)) *mask |= cls;
    return;
  }
  // The older call takes no class and reports no result, so the mask is filled and later requests
  // stop at the first test.
  if (loader.init) loader.init();
  *mask = 0xFFFFFFFFu;
}

uint32_t InitialisedCommonControls() {
  return g_initialised;
}

VControl::VControl(int kind) : VWindow(kind) {
  const uint32_t cls = CommonControlClassForKind(kind);
  if (cls && (g_initialised & cls) != cls)
    RequestCommonControlClass(cls, SystemCommonControlLoader(), &g_initialised);
}

LRESULT VControl::OnReflectedNotify(NMHDR* nmhdr, LRESULT* result) {
  switch (nmhdr->code) {
    case NM_CLICK:
      return OnClick(nmhdr, result);
    case NM_DBLCLK:
      return OnDoubleClick(nmhdr, result);
    case NM_KILLFOCUS:
      return OnKillFocus(nmhdr, result);
    case NM_OUTOFMEMORY:
      return OnOutOfMemory(nmhdr, result);
    case NM_SETFOCUS:
      return OnSetFocus(nmhdr, result);
    case NM_RETURN:
      return OnReturn(nmhdr, result);
    case NM_RCLICK:
      return OnRightClick(nmhdr, result);
    case NM_RDBLCLK:
      return OnRightDoubleClick(nmhdr, result);
    default:
      return kNotHandled;
  }
}

LRESULT VControl::OnClick(NMHDR*, LRESULT*) {
  return 1;
}
LRESULT VControl::OnDoubleClick(NMHDR*, LRESULT*) {
  return 1;
}
LRESULT VControl::OnKillFocus(NMHDR*, LRESULT*) {
  return 1;
}
LRESULT VControl::OnOutOfMemory(NMHDR*, LRESULT*) {
  return 1;
}
LRESULT VControl::OnSetFocus(NMHDR*, LRESULT*) {
  return 1;
}
LRESULT VControl::OnReturn(NMHDR*, LRESULT*) {
  return 1;
}
LRESULT VControl::OnRightClick(NMHDR*, LRESULT*) {
  return 1;
}
LRESULT VControl::OnRightDoubleClick(NMHDR*, LRESULT*) {
  return 1;
}

}  // namespace ov
