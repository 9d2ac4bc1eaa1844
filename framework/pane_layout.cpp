/*
 * The split is stored as one number, position, and the bar and pane rectangles are worked out from
 * it and from area whenever they are needed. Relayout applies them to the child windows, so it has
 * to follow a change to either value. Mouse handling starts with HitTest: a move over the bar sets
 * the cursor and takes the capture, and a press runs a whole drag inside OnLButtonDown before it
 * returns. A successful drag only changes position and then goes through the same Relayout as a
 * resize.
 */
#include "framework/pane_layout.h"

#include <algorithm>

#include "framework/gdi.h"
#include "framework/tracker.h"
#include "framework/window.h"

namespace ov {

// ---- VBevel ----------------------------------------------------------------

void VBevel::Draw(VDC& dc) {
  // An empty rectangle draws nothing, and with kKeepRect set rect is then left as it was.
  if (IsRectEmpty(&rect) || !dc) return;
  HDC hdc = dc.dc();
  RECT r = rect;
  if (!(flags & kNoFill)) {
    VGdiObject brush(CreateSolidBrush(face));
    FillRect(hdc, &r, static_cast<HBRUSH>(brush.get()));
  }
  if (flags & kOutline) {
    FrameRect(hdc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&r, -1, -1);
  }
  VGdiObject dark(CreatePen(PS_SOLID, 1, shadow));
  VGdiObject light(CreatePen(PS_SOLID, 1, highlight));
  // Each ring is drawn just inside the one before, because r shrinks by a pixel on every side that
  // was drawn. The loop ends early once r is empty, so a large ring count on a thin bar does no
  // harm.
  for (int ring = 0; ring < rings && !IsRectEmpty(&r); ++ring) {
    {
      VSelection pen(hdc, dark.get());
      if (!(flags & kNoLeft)) {
        MoveToEx(hdc, r.left, r.top, nullptr);
        LineTo(hdc, r.left, r.bottom);
      }
      if (!(flags & kNoTop)) {
        MoveToEx(hdc, r.left, r.top, nullptr);
        LineTo(hdc, r.right, r.top);
      }
    }
    {
      // The light edges come second and win the two corners they share with the dark ones. RECT's
      // right and bottom are exclusive, so a bar from 200 to 204 has its right edge at x 203.
      VSelection pen(hdc, light.get());
      if (!(flags & kNoRight)) {
        MoveToEx(hdc, r.right - 1, r.top, nullptr);
        LineTo(hdc, r.right - 1, r.bottom);
      }
      if (!(flags & kNoBottom)) {
        MoveToEx(hdc, r.left, r.bottom - 1, nullptr);
        LineTo(hdc, r.right, r.bottom - 1);
      }
    }
    if (!(flags & kNoLeft)) ++r.left;
    if (!(flags & kNoTop)) ++r.top;
    if (!(flags & kNoRight)) --r.right;
    if (!(flags & kNoBottom)) --r.bottom;
  }
  // The caller gets back the area inside the rings. VPaneLayout::Paint sets rect afresh before
  // each drawing, so the shrinking does not add up there.
  if (flags & kKeepRect) rect = r;
}

// ---- VPaneLayout -----------------------------------------------------------

VPaneLayout::VPaneLayout() = default;
// Defined here, where VTracker is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
VPaneLayout::~VPaneLayout() = default;

void VPaneLayout::Paint(VWindow* owner, VDC& dc) {
  if (!bar_ || !dc || !owner || !owner->hwnd()) return;
  GetBarRect(&bar_->rect);
  bar_->Draw(dc);
}

// Side by side with position 200, no margin and gap 4, the first pane ends at 200 and the second
// starts at 200 + 0 + 1 + 4 = 205. The clamps matter when the area becomes narrower than the
// split: with a right edge of 150 the first pane ends at 150 and the second has no width.
void VPaneLayout::GetPaneRect(int which, RECT* rect, int m, int g) {
  const RECT& a = area;
  const int p = position;
  if (layoutFlags & kLayoutStacked) {
    if (which == 0) {
      *rect = {a.left + m, a.top + m, a.right - m, std::min<LONG>(p - 2 * m, a.bottom)};
    } else {
      *rect = {a.left + m, std::max<LONG>(p + 1 + g, a.top), a.right - m, a.bottom - m};
    }
  } else if (which == 0) {
    *rect = {a.left + m, a.top + m, std::min<LONG>(p - m, a.right), a.bottom - m};
  } else {
    *rect = {std::min<LONG>(p + m + 1 + g, a.right), a.top + m, a.right - m, a.bottom - m};
  }
}

HCURSOR VPaneLayout::GetHorizontalBarCursor() {
  return LoadCursorA(nullptr, IDC_SIZENS);
}
HCURSOR VPaneLayout::GetVerticalBarCursor() {
  return LoadCursorA(nullptr, IDC_SIZEWE);
}

void VPaneLayout::GetBarRect(RECT* rect) {
  const int p = position;
  if (layoutFlags & kLayoutStacked) {
    *rect = {area.left, p + 1, area.right, p + 5};
  } else {
    *rect = {p, area.top, p + 4, area.bottom};
  }
}

void VPaneLayout::SetArea(int left, int top, int right, int bottom) {
  area = {left, top, right, bottom};
}

void VPaneLayout::CreateBar() {
  bar_ = std::make_unique<VBevel>();
}
void VPaneLayout::CreateTracker() {
  tracker_ = std::make_unique<VTracker>();
}

void VPaneLayout::SetPanes(VWindow* owner, int orientation, int pos, HWND first, HWND second) {
  // The bar and tracker are made here and not in the constructor, where a derived class's
  // CreateBar or CreateTracker would not yet be reached. Until a bar exists Paint does nothing.
  if (!bar_) CreateBar();
  if (!tracker_) CreateTracker();
  // Only an empty area is filled in, so one set earlier through SetArea survives later calls.
  if (IsRectEmpty(&area) && owner && owner->hwnd()) GetClientRect(owner->hwnd(), &area);
  if (orientation == kStacked) {
    // One orientation bit is set as the other is cleared; the geometry code tests only
    // kLayoutStacked and takes its absence as side by side.
    layoutFlags = (layoutFlags | kLayoutStacked) & ~kLayoutSideBySide;
  } else {
    layoutFlags = (layoutFlags | kLayoutSideBySide) & ~kLayoutStacked;
  }
  firstPane = first;
  secondPane = second;
  position = pos;
  Relayout(owner, true);
}

void VPaneLayout::Relayout(VWindow* owner, bool repaint) {
  // Without a live owner window nothing moves, but the values SetPanes has stored stay for a later
  // Relayout.
  if (!owner || !owner->IsWindowAlive()) return;
  RECT r;
  if (firstPane) {
    // The gap of 4 plus the 1 that GetPaneRect adds puts the second pane at position + 5, clear of
    // the bar.
    GetPaneRect(0, &r, 0, 4);
    MoveWindow(firstPane, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
  if (secondPane) {
    GetPaneRect(1, &r, 0, 4);
    MoveWindow(secondPane, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
  if (repaint) owner->Invalidate(&area, true);
}

int VPaneLayout::HitTest(POINT point) {
  if (!(layoutFlags & kLayoutBarHits)) return 0;
  RECT bar;
  GetBarRect(&bar);
  if (!PtInRect(&bar, point)) return 0;
  return (layoutFlags & kLayoutStacked) ? 1 : 2;
}

bool VPaneLayout::OnMouseMove(VWindow* owner, POINT point) {
  // False passes the message on to the host's default handling, so turning this flag off also
  // turns off the capture below.
  if (!(layoutFlags & kLayoutSizingCursor)) return false;
  const int hit = HitTest(point);
  if (hit == 0) {
    // Off the bar: the pointer is the children's again.
    if (GetCapture() == owner->hwnd()) ReleaseCapture();
    return false;
  }
  // The capture lets the owner see the pointer leave the bar.
  if (GetCapture() != owner->hwnd()) SetCapture(owner->hwnd());
  HCURSOR cursor = hit == 2 ? GetVerticalBarCursor() : GetHorizontalBarCursor();
  if (GetCursor() != cursor) SetCursor(cursor);
  return true;
}

bool VPaneLayout::OnLButtonDown(VWindow* owner, POINT point) {
  const int hit = HitTest(point);
  if (hit == 0) return false;
  const bool vertical = hit == 2;
  if (!tracker_) CreateTracker();

  // 1. The pointer goes to the bar's centre line.
  RECT bar;
  GetBarRect(&bar);
  POINT start = point;
  if (vertical) {
    start.x = bar.left + (bar.right - bar.left) / 2;
  } else {
    start.y = bar.top + (bar.bottom - bar.top) / 2;
  }
  // SetCursorPos wants screen coordinates while the tracker is given client ones, so the point is
  // kept in both forms. A vertical bar from 200 to 204 puts the pointer at x 202.
  POINT screen = start;
  ClientToScreen(owner->hwnd(), &screen);
  SetCursorPos(screen.x, screen.y);
  SetCursor(vertical ? GetVerticalBarCursor() : GetHorizontalBarCursor());

  // 2. The rectangle starts on the bar and stays a margin from the edges.
  VTracker& t = *tracker_;
  t.rect = bar;
  if (vertical) {
    t.limit = {margin, area.top, area.right - margin, area.bottom};
    t.flags = VTracker::kKeepInside | VTracker::kFixTop | VTracker::kFixBottom;
  } else {
    t.limit = {area.left, area.top + margin, area.right, area.bottom - margin};
    t.flags = VTracker::kKeepInside | VTracker::kFixLeft | VTracker::kFixRight;
  }

  // 3. A clean bar before the XOR drawing starts.
  t.flags |= VTracker::kNoDraw;
  owner->Invalidate(&t.rect, true);
  // UpdateWindow paints at once instead of waiting for the message loop, so the repaint is
  // finished before kNoDraw is cleared and the drag begins.
  UpdateWindow(owner->hwnd());
  t.flags &= ~VTracker::kNoDraw;

  // 4. The drag; a move sets the new position.
  if (t.Track(owner, start)) {
    position = vertical ? t.rect.left : t.rect.top;
    Relayout(owner, true);
  }

  // 5. Done with the mouse.
  if (GetCapture() == owner->hwnd()) ReleaseCapture();
  return true;
}

}  // namespace ov
