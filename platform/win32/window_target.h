// A MessageTarget that is a real window: sends go through
// SendMessageTimeoutA, posts through PostMessageA.
#pragma once

#include <windows.h>

#include "platform/message_target.h"

namespace ov {

class WindowTarget final : public MessageTarget {
 public:
  explicit WindowTarget(HWND window) : window_(window) {}

  SendStatus Send(uint32_t message, uintptr_t wParam, intptr_t lParam, uint32_t timeoutMs,
                  intptr_t* answer) override;
  bool Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

  HWND window() const { return window_; }

 private:
  HWND window_;
};

}  // namespace ov
