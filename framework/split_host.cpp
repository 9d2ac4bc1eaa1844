/*
 * Two window classes are joined here with VPaneLayout by inheritance, so each passes itself both
 * as the layout and as its owner. Mouse messages reach the layout through DefaultProc, painting
 * through OnPaint, and size changes by setting the area and calling Relayout.
 */
#include "framework/split_host.h"

namespace ov {

bool RouteLayoutMouse(VPaneLayout* layout, VWindow* owner, UINT msg, LPARAM lParam) {
  // The coordinates are signed: with the capture held the pointer can be left of or above the
  // client area, and 0xFFFB must read as -5, not 65531.
  const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  if (msg == WM_LBUTTONDOWN) return layout->OnLButtonDown(owner, point);
  if (msg == WM_MOUSEMOVE) return layout->OnMouseMove(owner, point);
  return false;
}

// ---- VSplitHost ------------------------------------------------------------

VSplitHost::VSplitHost() : VWindow(kKindSplitHost) {
  flags |= kWindowPaintsItself;
}
VSplitHost::~VSplitHost() = default;

LRESULT VSplitHost::DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (RouteLayoutMouse(this, this, msg, lParam)) return 0;
  return VWindow::DefaultProc(hwnd, msg, wParam, lParam);
}

bool VSplitHost::OnPaint(VDC& dc) {
  Paint(this, dc);
  return true;
}

LRESULT VSplitHost::OnSize(int, int width, int height) {
  if (!(layoutFlags & kLayoutFrozen)) {
    // The position is not touched, so the second pane takes up the change in size while the first
    // keeps its own as long as it fits.
    SetArea(0, 0, width, height);
    Relayout(this, true);
  }
  return kNotHandled;
}

// ---- VPaneFrame ------------------------------------------------------------

VPaneFrame::VPaneFrame(int kind) : VFrame(kind) {
  flags |= kWindowPaintsItself;
}
VPaneFrame::~VPaneFrame() = default;

LRESULT VPaneFrame::DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (RouteLayoutMouse(this, this, msg, lParam)) return 0;
  return VFrame::DefaultProc(hwnd, msg, wParam, lParam);
}

bool VPaneFrame::OnPaint(VDC& dc) {
  Paint(this, dc);
  return true;
}

void VPaneFrame::OnLayoutClient(const RECT& rect) {
  // The position counts from the client origin, not from this rectangle. Side by side, a left edge
  // of 100 and position 300 give a first pane 200 wide.
  SetArea(rect.left, rect.top, rect.right, rect.bottom);
  Relayout(this, true);
}

}  // namespace ov
