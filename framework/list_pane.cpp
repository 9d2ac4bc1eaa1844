/*
 * Lays out a list view and an optional toolbar inside a pane. Creation makes the list first, then
 * the toolbar from the button table, which must be stored by then. On each resize the children are
 * placed before the columns are spread, because the column widths are computed from the list's new
 * client area.
 */
#include "framework/list_pane.h"

#include "framework/frame.h"

namespace ov {

// ---- VPaneToolBar ----------------------------------------------------------

bool VPaneToolBar::OnCreate() {
  VToolBar::OnCreate();
  Send(TB_SETBITMAPSIZE, 0, MAKELPARAM(19, 21));
  Send(TB_SETBUTTONSIZE, 0, MAKELPARAM(22, 25));
  return true;
}

// ---- VListPane -------------------------------------------------------------

VListPane::VListPane() : VWindow(kKindChild) {}

bool VListPane::PreCreateWindow(CREATESTRUCTA* cs) {
  cs->dwExStyle |= WS_EX_CONTROLPARENT | WS_EX_TRANSPARENT;
  return true;
}

bool VListPane::OnCreate() {
  if (!list_.Create(this, nullptr, 0x5081000D, WC_LISTVIEWA, nullptr,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPaneListId))))
    return false;
  list_.Send(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  return true;
}

void VListPane::SpreadColumns() {
  if (!list_.hwnd()) return;
  RECT client;
  GetClientRect(list_.hwnd(), &client);
  const int w = client.right - client.left;
  int widths[3] = {};
  const int n = list_.GetColumnCount();
  switch (n) {
    case 1:
      widths[0] = w;
      break;
    case 2:
      widths[0] = widths[1] = w / 2;
      break;
    case 3:
      // Integer division keeps the sum within the list's width: 400 pixels give 133, 200 and 66,
      // 399 in all.
      widths[0] = w / 3;
      widths[1] = w / 2;
      widths[2] = w / 6;
      break;
    default:
      // With no columns, or more than three, the widths stay as they are; this also keeps the loop
      // below inside the three entries of widths.
      Invalidate(nullptr, true);
      return;
  }
  for (int i = 0; i < n; ++i)
    list_.Send(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), MAKELPARAM(widths[i], 0));
  Invalidate(nullptr, true);
}

LRESULT VListPane::OnSize(int, int width, int height) {
  if (list_.hwnd()) MoveWindow(list_.hwnd(), 0, 0, width, height, TRUE);
  SpreadColumns();
  return kNotHandled;
}

LRESULT VListPane::OnNotify(int id, NMHDR* nmhdr) {
  // Notifications of any other child, such as the toolbar, are not passed on.
  if (!nmhdr || !list_.hwnd() || nmhdr->hwndFrom != list_.hwnd()) return kNotHandled;
  return SendMessageA(GetParent(hwnd_), WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(nmhdr));
}

// ---- VToolListPane ---------------------------------------------------------

VToolListPane::VToolListPane() = default;
VToolListPane::~VToolListPane() {
  toolBar_.reset();
}

void VToolListPane::SetButtons(const TBBUTTON* buttons, int count, int bitmapId, int side) {
  // A null table or a count of zero or less stores an empty table, and OnCreate then makes no
  // toolbar.
  buttons_.assign(buttons, buttons + (buttons && count > 0 ? count : 0));
  bitmapId_ = bitmapId;
  side_ = side;
}

void VToolListPane::SetToolbarOwner(HWND owner) {
  // Remembered as well as sent: before creation there is no toolbar to tell, so OnCreate applies
  // the stored owner.
  toolbarOwner_ = owner;
  if (toolBar_ && toolBar_->hwnd()) toolBar_->Send(TB_SETPARENT, reinterpret_cast<WPARAM>(owner));
}

bool VToolListPane::OnCreate() {
  if (!VListPane::OnCreate()) return false;
  if (buttons_.empty()) return true;
  toolBar_ = std::make_unique<VPaneToolBar>();
  toolBar_->Create(this, nullptr, buttons_.data(), static_cast<int>(buttons_.size()), bitmapId_, kToolBarId,
                   0x50000904);
  // A toolbar that cannot be created does not fail the pane: without it, OnSize gives the list the
  // whole area.
  if (!toolBar_->IsWindowAlive()) {
    toolBar_.reset();
    return true;
  }
  if (side_ == kPaneSideLeft || side_ == kPaneSideRight) {
    // One column of buttons.
    RECT bounds;
    toolBar_->Send(TB_SETROWS, MAKEWPARAM(buttons_.size(), TRUE), reinterpret_cast<LPARAM>(&bounds));
  }
  if (toolbarOwner_) toolBar_->Send(TB_SETPARENT, reinterpret_cast<WPARAM>(toolbarOwner_));
  return true;
}

LRESULT VToolListPane::OnSize(int sizeType, int width, int height) {
  if (!toolBar_ || !toolBar_->hwnd()) return VListPane::OnSize(sizeType, width, height);
  const int W = width;
  const int H = height;
  const RECT b = toolBar_->LastButtonRect();
  RECT bar{};
  RECT list{};
  switch (side_) {
    case kPaneSideLeft:
      bar = {0, 0, b.right, H};
      list = {b.right, 0, W, H};
      break;
    case kPaneSideBottom:
      bar = {0, H - b.bottom - 2, W, H};
      list = {0, 0, W, H - b.bottom};
      break;
    case kPaneSideRight:
      // The bar takes the button's width plus one pixel: for a pane 300 wide and a button from 0
      // to 24, the bar spans 275 to 300 and the list ends at 275.
      bar = {W - (b.right - b.left) - 1, 0, W, H};
      list = {0, 0, W - (b.right - b.left) - 1, H};
      break;
    default:  // top
      bar = {0, 0, W, b.bottom + 2};
      list = {0, b.bottom + 1, W, H};
      break;
  }
  toolBar_->MoveTo(bar, true);
  if (list_.hwnd()) list_.MoveTo(list, true);
  SpreadColumns();
  return kNotHandled;
}

}  // namespace ov
