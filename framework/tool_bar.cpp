#include "framework/tool_bar.h"

#include "framework/application.h"

namespace ov {

TBBUTTON ToolButton(int image, int command) {
  TBBUTTON b{};
  b.iBitmap = image;
  b.idCommand = command;
  b.fsState = TBSTATE_ENABLED;
  b.fsStyle = TBSTYLE_BUTTON;
  return b;
}

TBBUTTON ToolSeparator() {
  TBBUTTON b{};
  b.fsState = TBSTATE_ENABLED;
  b.fsStyle = TBSTYLE_SEP;
  return b;
}

VToolBar::VToolBar() : VControl(kKindToolBar) {}

bool VToolBar::OnPaint(VDC& dc) {
  if (previousProc_) CallWindowProcA(previousProc_, hwnd_, WM_PAINT, reinterpret_cast<WPARAM>(dc.dc()), 0);
  return false;
}

bool VToolBar::OnCreate() {
  Send(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  Send(TB_SETBUTTONSIZE, 0, MAKELPARAM(24, 22));
  Send(TB_SETBITMAPSIZE, 0, MAKELPARAM(16, 15));
  return true;
}

int VToolBar::buttonCount() const {
  return hwnd_ ? static_cast<int>(Send(TB_BUTTONCOUNT)) : 0;
}

RECT VToolBar::LastButtonRect() const {
  RECT r{};
  const int count = buttonCount();
  if (count > 0) Send(TB_GETITEMRECT, static_cast<WPARAM>(count - 1), reinterpret_cast<LPARAM>(&r));
  return r;
}

void VToolBar::AutoSize() {
  if (!hwnd_) return;
  HWND parent = GetParent(hwnd_);
  if ((toolFlags & kToolBarSelfPositioning) && Find(parent)) {
    RECT client;
    GetClientRect(parent, &client);
    const RECT last = LastButtonRect();
    MoveWindow(hwnd_, 0, 0, client.right - client.left, last.bottom + 3, TRUE);
  } else {
    Send(TB_AUTOSIZE);
  }
}

bool VToolBar::Create(VWindow* parent, const RECT*, const TBBUTTON* buttons, int count, int bitmapId,
                      int childId, DWORD style) {
  COLORMAP magenta{RGB(255, 0, 255), GetSysColor(COLOR_BTNFACE)};
  HBITMAP bitmap = CreateMappedBitmap(AppResourceInstance(), bitmapId, 0, &magenta, 1);
  bitmap_.Adopt(bitmap);
  toolFlags |= kToolBarSelfPositioning;
  flags |= kWindowPaintsItself;
  HWND created =
      CreateToolbarEx(parent ? parent->hwnd() : nullptr, style, static_cast<UINT>(childId), count, nullptr,
                      reinterpret_cast<UINT_PTR>(bitmap), buttons, count, 0, 0, 0, 0, sizeof(TBBUTTON));
  if (!created) return false;
  if (!previousProc_ && created != hwnd_) return Attach(created, true);
  return true;
}

void VToolBar::EnableButton(int commandId, bool enable) {
  if (!hwnd_) return;
  const bool enabled = Send(TB_ISBUTTONENABLED, static_cast<WPARAM>(commandId)) != 0;
  if (enabled != enable)
    Send(TB_ENABLEBUTTON, static_cast<WPARAM>(commandId), MAKELPARAM(enable ? TRUE : FALSE, 0));
}

void VToolBar::CheckButton(int commandId, bool check) {
  if (!hwnd_) return;
  const bool checked = Send(TB_ISBUTTONCHECKED, static_cast<WPARAM>(commandId)) != 0;
  if (checked != check)
    Send(TB_CHECKBUTTON, static_cast<WPARAM>(commandId), MAKELPARAM(check ? TRUE : FALSE, 0));
}

}  // namespace ov
