#include "framework/tracker.h"

#include "framework/window.h"

namespace ov {

VTracker::VTracker() : pen_(CreatePen(PS_DOT, 0, RGB(0, 0, 0))) {}

void VTracker::Draw() {
  if (!dc_ || IsRectEmpty(&rect) || (flags & kNoDraw)) return;
  const int previousRop = SetROP2(dc_, R2_NOTXORPEN);
  const int previousMode = SetBkMode(dc_, TRANSPARENT);
  {
    VSelection pen(dc_, pen_.get());
    if (brush) {
      VSelection fill(dc_, brush);
      Rectangle(dc_, rect.left, rect.top, rect.right, rect.bottom);
    } else {
      // A closed outline: LineTo leaves out its end point, so every pixel
      // is drawn exactly once.
      MoveToEx(dc_, rect.left, rect.top, nullptr);
      LineTo(dc_, rect.right - 1, rect.top);
      LineTo(dc_, rect.right - 1, rect.bottom - 1);
      LineTo(dc_, rect.left, rect.bottom - 1);
      LineTo(dc_, rect.left, rect.top);
    }
  }
  SetBkMode(dc_, previousMode);
  SetROP2(dc_, previousRop);
}

void VTracker::Move(VWindow*, POINT, POINT point) {
  const int dx = point.x - grab_.x - rect.left;
  const int dy = point.y - grab_.y - rect.top;
  RECT next = rect;
  if (!(flags & kFixLeft)) next.left += dx;
  if (!(flags & kFixRight)) next.right += dx;
  if (!(flags & kFixTop)) next.top += dy;
  if (!(flags & kFixBottom)) next.bottom += dy;
  if (flags & kKeepInside) {
    if (next.left < limit.left) OffsetRect(&next, limit.left - next.left, 0);
    if (next.right > limit.right) OffsetRect(&next, limit.right - next.right, 0);
    if (next.top < limit.top) OffsetRect(&next, 0, limit.top - next.top);
    if (next.bottom > limit.bottom) OffsetRect(&next, 0, limit.bottom - next.bottom);
  }
  if (EqualRect(&next, &rect)) return;
  Draw();  // erases the old one
  rect = next;
  Draw();
}

void VTracker::OnTrackEnd(VWindow*, POINT, POINT, bool) {}

bool VTracker::Track(VWindow* owner, POINT start) {
  // 1. The owner's DC, or no drag.
  VClientDC dc(owner->hwnd());
  if (!dc) return false;
  dc_ = dc.dc();
  const RECT startRect = rect;

  // 2. Show the rectangle where it starts.
  Draw();
  grab_ = {start.x - rect.left, start.y - rect.top};

  // 3. The loop.
  const bool tookCapture = GetCapture() != owner->hwnd();
  if (tookCapture) SetCapture(owner->hwnd());
  enum class End { Running, Finished, Cancelled } end = End::Running;
  POINT point = start;
  while (end == End::Running) {
    MSG msg;
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // the outer loop must see it too
      end = End::Cancelled;
      break;
    }
    if (GetCapture() != owner->hwnd()) {
      end = End::Cancelled;
      break;
    }
    switch (msg.message) {
      case WM_KEYDOWN:
        if (msg.wParam == VK_ESCAPE) {
          end = End::Cancelled;
        } else if (msg.wParam == VK_RETURN) {
          end = End::Finished;
        } else if (!(flags & kNoArrowKeys) && msg.wParam >= VK_LEFT && msg.wParam <= VK_DOWN) {
          if (msg.wParam == VK_LEFT) point.x -= step;
          if (msg.wParam == VK_RIGHT) point.x += step;
          if (msg.wParam == VK_UP) point.y -= step;
          if (msg.wParam == VK_DOWN) point.y += step;
          POINT screen = point;
          ClientToScreen(owner->hwnd(), &screen);
          SetCursorPos(screen.x, screen.y);
          Move(owner, start, point);
        }
        break;
      case WM_MOUSEMOVE:
        point = {static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
        Move(owner, start, point);
        break;
      case WM_LBUTTONUP:
        point = {static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
        Move(owner, start, point);
        end = End::Finished;
        break;
      case WM_RBUTTONDOWN:
        end = End::Cancelled;
        break;
      case WM_LBUTTONDOWN:
        if (flags & kOtherButtons) end = End::Cancelled;
        break;
      case WM_RBUTTONUP:
        if (flags & kOtherButtons) end = End::Finished;
        break;
      default:
        // Not the drag's: whatever window it is for handles it as usual, so
        // that posted work (a due task, a drop) is not lost during a drag.
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        break;
    }
  }

  // 4. The end.
  const bool moved = end == End::Finished && (point.x != start.x || point.y != start.y);
  if (tookCapture && GetCapture() == owner->hwnd()) ReleaseCapture();
  OnTrackEnd(owner, start, point, moved);

  // 5. The dotted rectangle goes; the caller's layout repaints a move.
  Draw();
  dc_ = nullptr;
  if (moved && !EqualRect(&rect, &startRect)) return true;
  rect = startRect;
  owner->Invalidate(&rect, true);
  return false;
}

}  // namespace ov
