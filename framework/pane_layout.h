// VPaneLayout: two child windows side by side or stacked, with a splitter
// bar between them that can be dragged.  A window class that divides its
// client area derives from its window class and from VPaneLayout, routes
// WM_LBUTTONDOWN, WM_MOUSEMOVE and painting here, and calls Relayout when
// its size changes.
//
//   SetPanes(this, kStacked, 200, top.hwnd(), bottom.hwnd());
//
// Coordinates are the owner's client coordinates.  With the split position
// p, side by side the first pane is (L, T, p, B), the bar (p, T, p+4, B) and
// the second pane (p+5, T, R, B); stacked the first pane is (L, T, R, p),
// the bar (L, p+1, R, p+5) and the second pane (L, p+5, R, B).
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

namespace ov {

class VDC;
class VTracker;
class VWindow;

// Layout flag bits.
constexpr uint32_t kLayoutFrozen = 1u << 0;        // the host's OnSize leaves the layout alone
constexpr uint32_t kLayoutSizingCursor = 1u << 1;  // sizing cursor over the bar
constexpr uint32_t kLayoutBarHits = 1u << 2;       // the bar can be dragged
constexpr uint32_t kLayoutSideBySide = 1u << 3;    // vertical bar, the position is an x
constexpr uint32_t kLayoutStacked = 1u << 4;       // horizontal bar, the position is a y

// SetPanes orientations.
constexpr int kSideBySide = 0;
constexpr int kStacked = 1;

// The bar painter: a light face with a dark edge on the left and top and a
// white one on the right and bottom.
class VBevel {
 public:
  // Bevel flag bits.
  static constexpr uint32_t kOutline = 1u << 0;
  static constexpr uint32_t kKeepRect = 1u << 1;
  static constexpr uint32_t kNoFill = 1u << 2;
  static constexpr uint32_t kNoLeft = 1u << 3;
  static constexpr uint32_t kNoTop = 1u << 4;
  static constexpr uint32_t kNoRight = 1u << 5;
  static constexpr uint32_t kNoBottom = 1u << 6;

  virtual ~VBevel() = default;
  virtual void Draw(VDC& dc);

  RECT rect{};
  uint32_t flags = 0;
  COLORREF face = 0xC0C0C0;
  COLORREF shadow = 0x7F7F7F;
  COLORREF highlight = 0xFFFFFF;
  int rings = 1;
};

class VPaneLayout {
 public:
  VPaneLayout();
  virtual ~VPaneLayout();
  VPaneLayout(const VPaneLayout&) = delete;
  VPaneLayout& operator=(const VPaneLayout&) = delete;

  // Slots, in order.
  virtual void Paint(VWindow* owner, VDC& dc);
  // which: 0 the first pane, 1 the second.
  virtual void GetPaneRect(int which, RECT* rect, int margin, int gap);
  virtual HCURSOR GetHorizontalBarCursor();
  virtual HCURSOR GetVerticalBarCursor();
  virtual void GetBarRect(RECT* rect);
  virtual void SetArea(int left, int top, int right, int bottom);
  virtual void CreateBar();
  virtual void CreateTracker();
  // Both true when the message was handled.
  virtual bool OnLButtonDown(VWindow* owner, POINT point);
  virtual bool OnMouseMove(VWindow* owner, POINT point);

  // Sets both panes, the orientation and the position, and lays out.  An
  // empty area becomes the owner's client rectangle.
  void SetPanes(VWindow* owner, int orientation, int position, HWND first, HWND second);
  // Moves the panes to their rectangles; with repaint the area is redrawn.
  void Relayout(VWindow* owner, bool repaint);
  // 2 on a vertical bar, 1 on a horizontal bar, else 0.
  int HitTest(POINT point);

  uint32_t layoutFlags = kLayoutSizingCursor | kLayoutBarHits | kLayoutSideBySide;
  RECT area{};
  int margin = 20;  // the nearest a drag brings the bar to the area's edge
  HWND firstPane = nullptr;
  HWND secondPane = nullptr;
  int position = -1;  // hosts set it in their OnSize, then Relayout

  VBevel* bar() const { return bar_.get(); }
  VTracker* tracker() const { return tracker_.get(); }

 protected:
  std::unique_ptr<VBevel> bar_;
  std::unique_ptr<VTracker> tracker_;
};

}  // namespace ov
