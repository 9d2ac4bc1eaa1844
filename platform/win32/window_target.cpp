#include "platform/win32/window_target.h"

namespace ov {

SendStatus WindowTarget::Send(uint32_t message, uintptr_t wParam, intptr_t lParam,
                              uint32_t timeoutMs, intptr_t* answer) {
  DWORD_PTR result = 0;
  SetLastError(0);
  const LRESULT ok = SendMessageTimeoutA(window_, message, wParam, lParam, SMTO_NORMAL, timeoutMs, &result);
  if (ok) {
    if (answer) *answer = static_cast<intptr_t>(result);
    return SendStatus::Delivered;
  }
  // A timed-out send stays in the window's queue and is handled later; any
  // other failure means the window is gone.
  const DWORD err = GetLastError();
  if (err == ERROR_TIMEOUT || err == 0) return SendStatus::TimedOut;
  return SendStatus::Failed;
}

bool WindowTarget::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return PostMessageA(window_, message, wParam, lParam) != 0;
}

}  // namespace ov
