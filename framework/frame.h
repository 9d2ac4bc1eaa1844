// VFrame: a top-level window with a menu bar, a toolbar, a status bar with
// one-line help texts and tooltips, and the enabling and checking of menu
// items and toolbar buttons from one place (UpdateCommandUI).
//
//   class Main : public VFrame {
//     void UpdateCommandUI(HMENU, int id, bool* checked, bool* enabled) override {
//       if (id == kStop) *enabled = AnyTaskRunning();
//     }
//   };
//   Main frame;
//   frame.Create(500, nullptr, buttons, 12, 603, true, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, true);
#pragma once

#include <windows.h>
// The common-control headers need the types above.
#include <commctrl.h>

#include <memory>

#include "framework/menu.h"
#include "framework/window.h"

namespace ov {

class VStatusBar;
class VToolBar;

constexpr int kToolBarId = 3500;
constexpr int kStatusBarId = 3501;

class VFrame : public VWindow {
 public:
  explicit VFrame(int kind = kKindFrame);
  ~VFrame() override;

  // Menu help on WM_MENUSELECT, WM_TIMER to OnTimer; the rest goes to the
  // default processing.
  LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Destroys the menu bar and ends the message loop.
  void OnDestroy() override;
  LRESULT OnSize(int sizeType, int width, int height) override;
  // Tooltip texts for the toolbar.
  LRESULT OnNotify(int id, NMHDR* nmhdr) override;

  virtual void UpdateMenuState();                     // 16
  virtual void ShowControlBar(int barId, bool show);  // 17
  // The client rectangle without toolbar and status bar.
  virtual void GetClientArea(RECT* rect);  // 18
  virtual VStatusBar* CreateStatusBar();   // 19
  virtual VToolBar* CreateToolBar();       // 20
  // Leaves both as they come (unchecked, enabled).
  virtual void UpdateCommandUI(HMENU menu, int commandId, bool* checked, bool* enabled);  // 21
  // The area left for the frame's own content changed.
  virtual void OnLayoutClient(const RECT& rect);  // 22
  // A timer of the frame's window (SetTimer on hwnd()) is due; default:
  // nothing.
  virtual void OnTimer(UINT_PTR timerId);  // 23

  // Creates the frame with its bars; with `run` shows it and runs the
  // message loop, returning its result.  -1 when the frame cannot be made,
  // 1 without `run`.
  int Create(int menuId, const RECT* rect, const TBBUTTON* buttons, int buttonCount, int bitmapId,
             bool withStatusBar, DWORD style, bool run);
  // Hands the content area (or, with null, GetClientArea) to OnLayoutClient.
  void RecalcLayout(const RECT* rect);
  bool IsBarVisible(int barId) const;

  VToolBar* toolBar() const { return toolBar_.get(); }
  VStatusBar* statusBar() const { return statusBar_.get(); }
  VMenu& menuBar() { return menuBar_; }

 protected:
  std::unique_ptr<VToolBar> toolBar_;
  std::unique_ptr<VStatusBar> statusBar_;
  VMenu menuBar_;
  HACCEL accelerators_ = nullptr;  // nothing loads one

 private:
  void UpdateMenu(HMENU menu);
  void ShowMenuHelp(WPARAM wParam, LPARAM lParam);
  VWindow* Bar(int barId) const;
};

}  // namespace ov
