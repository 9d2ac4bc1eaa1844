// The message loop of the window thread and the dialog pre-translation
// that lets modeless dialogs and sheets take their keyboard messages.
#pragma once

#include <windows.h>

namespace ov {

class VWindow;

// Runs until WM_QUIT and returns its wParam.  A message that the
// accelerator table translates, or that the frame's PreTranslateMessage
// consumes, is not dispatched.
int RunMessageLoop(VWindow* frame, HACCEL accelerators);

// The pre-translation of the main window: finds the top window above the
// message's window (through WS_CHILD parents) and, when its object is a
// dialog, gives the message to IsDialogMessage, and for a modeless property
// sheet then to PSM_ISDIALOGMESSAGE.  True means the message was consumed.
bool IsDialogMessageRoute(MSG* msg);

}  // namespace ov
