#include "framework/window.h"

#include "framework/application.h"

namespace ov {

// ---- Registry --------------------------------------------------------------

VWindowList& VWindowList::Instance() {
  // Built by the first window's constructor, so it outlives every window of
  // static storage and is destroyed after them.
  static VWindowList list;
  return list;
}

VWindowList::~VWindowList() {
  DeleteAll();
}

void VWindowList::Append(VWindow* w) {
  w->next_ = nullptr;
  if (tail_) {
    tail_->next_ = w;
  } else {
    head_ = w;
  }
  tail_ = w;
  ++count_;
}

void VWindowList::Remove(VWindow* w) {
  VWindow* previous = nullptr;
  for (VWindow* it = head_; it; previous = it, it = it->next_) {
    if (it != w) continue;
    if (previous) {
      previous->next_ = it->next_;
    } else {
      head_ = it->next_;
    }
    if (tail_ == it) tail_ = previous;
    it->next_ = nullptr;
    --count_;
    return;
  }
}

bool VWindowList::Contains(const void* object) const {
  if (!object) return false;
  for (const VWindow* it = head_; it; it = it->next_) {
    if (it == object) return true;
  }
  return false;
}

void VWindowList::DeleteAll() {
  // Always the head: deleting an object also unlinks the objects it holds,
  // which were constructed (and registered) after it.
  while (head_) delete head_;
}

// ---- VWindow ---------------------------------------------------------------

VWindow::VWindow(int kind) : kind_(kind) {
  VWindowList::Instance().Append(this);
}

VWindow::~VWindow() {
  if (IsWindowAlive()) DestroyWindow(hwnd_);
  if (cache_ == this) cache_ = nullptr;
  VWindowList::Instance().Remove(this);
}

void VWindow::Destroy() {
  if (hwnd_) DestroyWindow(hwnd_);
}

void VWindow::GetCaptionRect(RECT* rect) {
  SetRectEmpty(rect);
  if (!hwnd_) return;
  const LONG style = GetWindowLongA(hwnd_, GWL_STYLE);
  if ((style & WS_CAPTION) != WS_CAPTION) return;
  RECT window;
  GetWindowRect(hwnd_, &window);
  OffsetRect(&window, -window.left, -window.top);
  const bool sizing = (style & WS_THICKFRAME) != 0;
  const int frameX = GetSystemMetrics(sizing ? SM_CXFRAME : SM_CXDLGFRAME);
  const int frameY = GetSystemMetrics(sizing ? SM_CYFRAME : SM_CYDLGFRAME);
  rect->left = window.left + frameX;
  rect->right = window.right - frameX;
  rect->top = window.top + frameY;
  rect->bottom = rect->top - GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYCAPTION);
}

bool VWindow::IsDialog() {
  return false;
}
bool VWindow::PreTranslateMessage(MSG*) {
  return false;
}
LRESULT VWindow::OnClose() {
  return kNotHandled;
}
LRESULT VWindow::OnCommand(int, int, HWND) {
  return kNotHandled;
}
void VWindow::OnDestroy() {}
bool VWindow::OnPaint(VDC&) {
  return true;
}
LRESULT VWindow::OnSize(int, int, int) {
  return kNotHandled;
}
LRESULT VWindow::OnNotify(int, NMHDR*) {
  return kNotHandled;
}
LRESULT VWindow::OnReflectedNotify(NMHDR*, LRESULT*) {
  return kNotHandled;
}
void VWindow::OnNcDestroy() {}
bool VWindow::PreCreateWindow(CREATESTRUCTA*) {
  return true;
}
bool VWindow::OnCreate() {
  return true;
}

bool VWindow::Create(VWindow* parent, const RECT* rect, DWORD style, const char* className,
                     const char* windowName, HMENU menuOrId) {
  CREATESTRUCTA cs{};
  cs.hwndParent = parent ? parent->hwnd_ : nullptr;
  cs.style = static_cast<LONG>(style);
  cs.lpszClass = className ? className : kWindowClassName;
  cs.lpszName = windowName;
  cs.hMenu = menuOrId;
  if (rect && !IsRectEmpty(rect)) {
    cs.x = rect->left;
    cs.y = rect->top;
    cs.cx = rect->right - rect->left;
    cs.cy = rect->bottom - rect->top;
  } else if (!(style & WS_CHILD)) {
    cs.x = cs.y = cs.cx = cs.cy = CW_USEDEFAULT;
  }
  if (!PreCreateWindow(&cs)) return false;

  HWND created = CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x,
                                 cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, AppInstance(), this);
  if (!created) {
    hwnd_ = nullptr;
    return false;
  }
  // A window of the library's class was attached during WM_NCCREATE.
  if (GetWindowLongPtrA(created, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&WindowProc) && hwnd_ == created)
    return true;
  hwnd_ = created;
  if (Attach(created, true)) return true;
  if (IsDialog()) Destroy();
  return false;
}

bool VWindow::Attach(HWND hwnd, bool forceInit) {
  const bool dialog = IsDialog();
  const int slot = dialog ? DWLP_DLGPROC : GWLP_WNDPROC;
  const LONG_PTR ours = reinterpret_cast<LONG_PTR>(&WindowProc);
  const LONG_PTR current = GetWindowLongPtrA(hwnd, slot);
  const bool subclassed = previousProc_ != nullptr || current == ours;
  if (!(hwnd == hwnd_ && subclassed)) {
    hwnd_ = hwnd;
    forceInit = true;
    if (current != ours) {
      dialogSlot_ = dialog;
      previousProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd, slot, ours));
    }
  }
  if (forceInit && !(flags & kWindowDeferCreate)) {
    if (!OnCreate()) {
      Detach();
      return false;
    }
  }
  return true;
}

void VWindow::Detach() {
  if (!previousProc_) return;
  if (hwnd_)
    SetWindowLongPtrA(hwnd_, dialogSlot_ ? DWLP_DLGPROC : GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(previousProc_));
  previousProc_ = nullptr;
}

VWindow* VWindow::Find(HWND hwnd) {
  if (!hwnd) return nullptr;
  const VWindowList& list = VWindowList::Instance();
  for (VWindow* it = list.head(); it; it = VWindowList::Next(it)) {
    if (it->hwnd_ == hwnd) return it;
  }
  return nullptr;
}

HWND VWindow::IsWindowAlive() const {
  return hwnd_ && IsWindow(hwnd_) ? hwnd_ : nullptr;
}

LRESULT VWindow::Send(UINT msg, WPARAM wParam, LPARAM lParam) const {
  return SendMessageA(hwnd_, msg, wParam, lParam);
}

void VWindow::MoveTo(const RECT& rect, bool repaint) const {
  MoveWindow(hwnd_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}

void VWindow::Invalidate(const RECT* rect, bool erase) const {
  InvalidateRect(hwnd_, rect, erase);
}

}  // namespace ov
