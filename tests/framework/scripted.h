// Drives a window that runs its own modal loop: the steps run one after the
// other, each on a posted WM_APP, so that the messages a step posts are
// handled before the next step looks at the result.  A timer ends a script
// that never finishes, so that a broken test fails instead of hanging.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

namespace ov::testing {

class Script {
 public:
  using Step = std::function<void()>;

  void Add(Step step) { steps_.push_back(std::move(step)); }
  // Call from OnCreate: posts the first step and arms the time-out.
  void Start(HWND hwnd) {
    hwnd_ = hwnd;
    PostMessageA(hwnd, WM_APP, 0, 0);
    SetTimer(hwnd, kTimeoutTimer, 8000, nullptr);
  }
  // Call from DefaultProc; true when the message was the script's.
  bool Handle(UINT msg, WPARAM wParam, const std::function<void()>& onTimeout) {
    if (msg == WM_APP) {
      if (next_ < steps_.size()) {
        steps_[next_++]();
        if (IsWindow(hwnd_)) PostMessageA(hwnd_, WM_APP, 0, 0);
      }
      return true;
    }
    if (msg == WM_TIMER && wParam == kTimeoutTimer) {
      KillTimer(hwnd_, kTimeoutTimer);
      timedOut_ = true;
      onTimeout();
      return true;
    }
    return false;
  }
  bool finished() const { return next_ == steps_.size(); }
  bool timedOut() const { return timedOut_; }

 private:
  static constexpr UINT_PTR kTimeoutTimer = 4711;
  std::vector<Step> steps_;
  size_t next_ = 0;
  HWND hwnd_ = nullptr;
  bool timedOut_ = false;
};

}  // namespace ov::testing
