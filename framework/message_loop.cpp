/*
 * Keyboard input gets two chances before normal dispatch: the accelerator table first, then the
 * frame's own pre-translation.
 */
#include "framework/message_loop.h"

#include <commctrl.h>
#include <prsht.h>

#include "framework/dialog.h"
#include "framework/window.h"

namespace ov {

int RunMessageLoop(VWindow* frame, HACCEL accelerators) {
  MSG msg{};
  for (;;) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    // GetMessage returns -1 on failure, so testing only for zero would keep the loop running on an
    // error.
    if (got == 0 || got == -1) break;
    if (accelerators && frame && TranslateAcceleratorA(frame->hwnd(), accelerators, &msg)) continue;
    if (frame && frame->PreTranslateMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}

bool IsDialogMessageRoute(MSG* msg) {
  HWND top = msg->hwnd;
  // For a pop-up GetParent returns the owner, so the WS_CHILD test stops the climb at the dialog
  // itself instead of going on to its owner.
  while (top && (GetWindowLongA(top, GWL_STYLE) & WS_CHILD)) {
    HWND parent = GetParent(top);
    if (!parent) break;
    top = parent;
  }
  VWindow* w = VWindow::Find(top);
  if (!w || !w->IsDialog()) return false;
  if (IsDialogMessageA(top, msg)) return true;
  auto* d = dynamic_cast<VDialog*>(w);
  if (w->kind() == kKindPropertySheet && d && !d->IsModal())
    return SendMessageA(top, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(msg)) != 0;
  return false;
}

}  // namespace ov
