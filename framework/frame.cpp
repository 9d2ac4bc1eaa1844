/*
 * Builds a main window with its bars and keeps menu, toolbar, status bar and content area in step.
 * Create makes the window, then the bars, then calls OnCreate, and can run the message loop.
 * Resizing the frame, or showing or hiding a bar, leads through RecalcLayout to OnLayoutClient.
 * UpdateMenuState walks the menus, asks UpdateCommandUI about the commands and applies the answer
 * to item and button alike. Help texts and tooltips come from string resources whose id is the
 * command id.
 */
#include "framework/frame.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/application.h"
#include "framework/message_loop.h"
#include "framework/status_bar.h"
#include "framework/tool_bar.h"

namespace ov {

// The frame built last becomes the main window; the destructor clears the pointer only if it still
// names this frame.
VFrame::VFrame(int kind) : VWindow(kind) {
  SetMainWindow(this);
}

VFrame::~VFrame() {
  toolBar_.reset();
  statusBar_.reset();
  if (MainWindow() == this) SetMainWindow(nullptr);
  // The menu is ours to destroy, not the window's.
  if (IsWindowAlive() && menuBar_.handle() && GetMenu(hwnd_) == menuBar_.handle()) SetMenu(hwnd_, nullptr);
  menuBar_.Destroy();
}

int VFrame::Create(int menuId, const RECT* rect, const TBBUTTON* buttons, int buttonCount, int bitmapId,
                   bool withStatusBar, DWORD style, bool run) {
  // 1. The menu bar.
  if (menuId) menuBar_.Load(menuId, nullptr);
  // 2. OnCreate waits until the bars exist.
  savedFlags = flags;
  // Creation messages arrive during step 3, while toolBar_ and statusBar_ are still null. If the
  // flag was set before Create was called, step 7 does not call OnCreate either.
  flags |= kWindowDeferCreate;
  // 3. The window.
  VWindow placeholder(kKindChild);
  const bool created = VWindow::Create(&placeholder, rect, style, nullptr, AppName(), menuBar_.handle());
  // 4.
  flags = savedFlags;
  if (!created) return -1;
  // 5. The toolbar.
  if (buttons && buttonCount && bitmapId) {
    toolBar_.reset(CreateToolBar());
    if (toolBar_) {
      toolBar_->Create(this, nullptr, buttons, buttonCount, bitmapId, kToolBarId, 0x50000904);
      // A non-null pointer thus means that the bar's window was made, which OnSize relies on.
      if (!toolBar_->IsWindowAlive()) toolBar_.reset();
    }
  }
  // 6. The status bar.
  if (withStatusBar) {
    statusBar_.reset(CreateStatusBar());
    if (statusBar_) {
      DWORD barStyle = 0x10800003 | WS_CHILD;
      // The grip resizes a top-level window, so a child frame gets none.
      if (!(style & WS_CHILD)) barStyle |= SBARS_SIZEGRIP;
      if (!statusBar_->VWindow::Create(this, nullptr, barStyle, STATUSCLASSNAMEA,
                                       statusBar_->idleText().c_str(),
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusBarId))))
        statusBar_.reset();
    }
  }
  // 7. The frame's own creation.
  if (!(savedFlags & kWindowDeferCreate) && !OnCreate()) {
    Destroy();
    return -1;
  }
  // 8. The loop.
  if (!run) return 1;
  // A style with WS_VISIBLE has shown the window already; the start-up show command applies only
  // otherwise.
  if (!IsWindowVisible(hwnd_)) ShowWindow(hwnd_, AppShowCommand());
  const int result = RunMessageLoop(this, accelerators_);
  WinHelpA(hwnd_, nullptr, HELP_QUIT, 0);
  return result;
}

VWindow* VFrame::Bar(int barId) const {
  if (barId == kToolBarId) return toolBar_.get();
  if (barId == kStatusBarId) return statusBar_.get();
  return nullptr;
}

bool VFrame::IsBarVisible(int barId) const {
  const VWindow* bar = Bar(barId);
  // Reads the bar's own style bit, because IsWindowVisible is false for a child of a hidden frame.
  // The layout can thus be worked out before the frame is shown.
  return bar && bar->hwnd() && (GetWindowLongA(bar->hwnd(), GWL_STYLE) & WS_VISIBLE);
}

void VFrame::GetClientArea(RECT* rect) {
  GetClientRect(hwnd_, rect);
  if (IsBarVisible(kToolBarId)) {
    RECT bar;
    GetWindowRect(toolBar_->hwnd(), &bar);
    // Only the height is used, so screen coordinates will do. The content overlaps the bar by one
    // pixel: a bar 28 high moves the top from 0 to 27.
    rect->top += (bar.bottom - bar.top) - 1;
  }
  if (IsBarVisible(kStatusBarId)) {
    RECT part{};
    statusBar_->Send(SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
    const bool border = (GetWindowLongA(statusBar_->hwnd(), GWL_STYLE) & WS_BORDER) != 0;
    // Takes the height of part 0 plus an allowance: a part 18 high costs 21 with a border and 19
    // without. A failed query leaves the part at zero height.
    rect->bottom -= (part.bottom - part.top) + (border ? 3 : 1);
  }
}

void VFrame::RecalcLayout(const RECT* rect) {
  RECT area;
  if (rect) {
    area = *rect;
  } else {
    GetClientArea(&area);
  }
  OnLayoutClient(area);
}

void VFrame::OnLayoutClient(const RECT&) {}

// The bars are resized first because RecalcLayout measures them.
LRESULT VFrame::OnSize(int, int width, int) {
  if (toolBar_) toolBar_->AutoSize();
  if (statusBar_) MoveWindow(statusBar_->hwnd(), 0, 0, width, 0, TRUE);  // it keeps to the bottom itself
  RecalcLayout(nullptr);
  return kNotHandled;
}

void VFrame::ShowControlBar(int barId, bool show) {
  VWindow* bar = Bar(barId);
  if (!bar || !bar->hwnd() || IsBarVisible(barId) == show) return;
  ShowWindow(bar->hwnd(), show ? SW_SHOW : SW_HIDE);
  // While the frame is hidden only the bar's style changes; IsBarVisible reports it when the next
  // layout runs.
  if (!IsWindowVisible(hwnd_)) return;
  InvalidateRect(hwnd_, nullptr, TRUE);
  RecalcLayout(nullptr);
  UpdateMenuState();
}

VStatusBar* VFrame::CreateStatusBar() {
  return new VStatusBar;
}
VToolBar* VFrame::CreateToolBar() {
  return new VToolBar;
}
void VFrame::UpdateCommandUI(HMENU, int, bool*, bool*) {}

void VFrame::UpdateMenuState() {
  HMENU bar = menuBar_.handle();
  if (!bar) return;
  const int count = GetMenuItemCount(bar);
  for (int i = 0; i < count; ++i) {
    if (HMENU popup = GetSubMenu(bar, i)) UpdateMenu(popup);
  }
}

// Recurses into submenus. Items are addressed by position, so two items with the same id are both
// updated; the toolbar button is addressed by id and keeps the state of the last one asked.
void VFrame::UpdateMenu(HMENU menu) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOA item{};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
    if (!GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &item)) continue;
    if (item.fType & MFT_SEPARATOR) continue;
    if (item.hSubMenu) {
      UpdateMenu(item.hSubMenu);
      continue;
    }
    const int id = static_cast<int>(item.wID);
    // Reset for each item, so a command that UpdateCommandUI leaves alone ends up enabled and
    // unchecked, whatever it was before.
    bool checked = false;
    bool enabled = true;
    UpdateCommandUI(menu, id, &checked, &enabled);
    EnableMenuItem(menu, static_cast<UINT>(i), MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(menu, static_cast<UINT>(i), MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED));
    // The button with the same command shows the same state.
    if (toolBar_) {
      toolBar_->EnableButton(id, enabled);
      toolBar_->CheckButton(id, checked);
    }
  }
}

LRESULT VFrame::DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // ShowMenuHelp uses statusBar_ without testing it, so it depends on this condition.
  if (msg == WM_MENUSELECT && statusBar_) {
    ShowMenuHelp(wParam, lParam);
    return 0;
  }
  if (msg == WM_TIMER) {
    OnTimer(static_cast<UINT_PTR>(wParam));
    return 0;
  }
  return VWindow::DefaultProc(hwnd, msg, wParam, lParam);
}

void VFrame::OnTimer(UINT_PTR) {}

void VFrame::ShowMenuHelp(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT itemFlags = HIWORD(wParam);
  HMENU menu = reinterpret_cast<HMENU>(lParam);
  // The system reports a closed menu as flags 0xFFFF with a null handle; the text then stays empty
  // and replaces the last help line.
  const bool closing = itemFlags == 0xFFFF && !menu;
  std::string text;
  if (id != 0 && !closing) {
    if (itemFlags & MF_SYSMENU) {
      VMenu system;
      system.Adopt(menu, false);
      text = WithoutFirstAmpersand(system.GetString(id, false));
    } else if (!(itemFlags & MF_POPUP)) {
      // A popup brings its position, not a command id: it shows nothing.
      const std::string entry = LoadResourceString(id);
      // The status text stands before the line break: "Open a file\nOpen" gives "Open a file".
      // Without a break the whole string is used.
      text = entry.substr(0, entry.find('\n'));
    }
  }
  text = std::string(CutAtTab(text));
  statusBar_->SetText(text.c_str(), 0);
}

LRESULT VFrame::OnNotify(int, NMHDR* nmhdr) {
  if (!toolBar_ || !nmhdr) return kNotHandled;
  const int code = static_cast<int>(nmhdr->code);
  if (code == static_cast<int>(TTN_NEEDTEXTA) || code == static_cast<int>(TTN_NEEDTEXTW)) {
    const std::string entry = LoadResourceString(static_cast<UINT>(nmhdr->idFrom));
    if (entry.empty()) return 0;
    const std::string_view tip = TooltipPartOf(entry);
    if (code == static_cast<int>(TTN_NEEDTEXTA)) {
      auto* info = reinterpret_cast<NMTTDISPINFOA*>(nmhdr);
      // The loaded string dies on return, so the tip is copied into the structure's own buffer.
      // That holds 80 characters, so a tip of 100 is cut to 79 plus the terminator.
      const size_t n = std::min(tip.size(), sizeof(info->szText) - 1);
      std::memcpy(info->szText, tip.data(), n);
      info->szText[n] = '\0';
      info->lpszText = info->szText;
    } else {
      // A toolbar that talks Unicode gets the same text widened.
      auto* info = reinterpret_cast<NMTTDISPINFOW*>(nmhdr);
      const int capacity = static_cast<int>(sizeof(info->szText) / sizeof(info->szText[0]));
      // A byte gives at most one wide character, so the result leaves room for the terminator. An
      // empty or failed conversion returns 0 and yields an empty tip.
      const int n = MultiByteToWideChar(CP_ACP, 0, tip.data(),
                                        static_cast<int>(std::min<size_t>(tip.size(), capacity - 1)),
                                        info->szText, capacity - 1);
      info->szText[n > 0 ? n : 0] = L'\0';
      info->lpszText = info->szText;
    }
    if (statusBar_) statusBar_->SetText(std::string(StatusPartOf(entry)).c_str(), 0);
    return 0;
  }
  if (code == static_cast<int>(TTN_POP)) {
    if (statusBar_) statusBar_->SetText(nullptr, 0);
    return 0;
  }
  return kNotHandled;
}

void VFrame::OnDestroy() {
  // The system destroys a menu that is still attached when its window goes, so it is detached
  // first and freed only once, by menuBar_.
  if (menuBar_.handle() && GetMenu(hwnd_) == menuBar_.handle()) SetMenu(hwnd_, nullptr);
  menuBar_.Destroy();
  PostQuitMessage(0);
}

}  // namespace ov
