// VTracker: the dotted rectangle that follows the mouse while the splitter
// bar is dragged.  It is drawn in XOR mode on the owner's client DC, so
// drawing it twice leaves the screen as it was.
//
// Track runs its own message loop with the mouse captured: the mouse, or the
// arrow keys (which move the pointer by `step` pixels), move the rectangle;
// the left button's release or Enter finishes; Escape, the right button, a
// lost capture or WM_QUIT cancel.
#pragma once

#include <windows.h>

#include <cstdint>

#include "framework/gdi.h"

namespace ov {

class VWindow;

class VTracker {
 public:
  // Tracker flag bits.
  static constexpr uint32_t kOtherButtons = 1u << 0;  // LBUTTONDOWN cancels, RBUTTONUP finishes
  static constexpr uint32_t kNoArrowKeys = 1u << 2;
  static constexpr uint32_t kFixLeft = 1u << 3;
  static constexpr uint32_t kFixRight = 1u << 4;
  static constexpr uint32_t kFixTop = 1u << 5;
  static constexpr uint32_t kFixBottom = 1u << 6;
  static constexpr uint32_t kNoDraw = 1u << 7;
  static constexpr uint32_t kKeepInside = 1u << 8;  // stay inside `limit`

  VTracker();
  virtual ~VTracker() = default;

  // Slots, in order.
  // Moves the rectangle after the point (client coordinates of the owner).
  virtual void Move(VWindow* owner, POINT start, POINT point);
  virtual void OnTrackEnd(VWindow* owner, POINT start, POINT end, bool moved);

  // Runs the drag from `start`.  True when the rectangle ended somewhere
  // else than it started; otherwise it is back at its start.
  bool Track(VWindow* owner, POINT start);

  uint32_t flags = 0;
  int step = 5;
  RECT limit{};
  RECT rect{};
  HBRUSH brush = nullptr;  // fills instead of outlining when set (not owned)

 private:
  void Draw();

  VGdiObject pen_;
  HDC dc_ = nullptr;  // only while tracking
  POINT grab_{};      // from the rectangle's top-left corner to the mouse
};

}  // namespace ov
