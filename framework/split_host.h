// VSplitHost and VPaneFrame: windows whose client area is a pane layout.
//
// VSplitHost is a plain child window that divides itself between two
// panes; concrete hosts add their panes in OnCreate and set the split
// position in their own OnSize.  VPaneFrame is a frame whose area between
// toolbar and status bar is divided the same way.
#pragma once

#include <windows.h>

#include "framework/frame.h"
#include "framework/pane_layout.h"
#include "framework/window.h"

namespace ov {

class VSplitHost : public VWindow, public VPaneLayout {
 public:
  VSplitHost();
  ~VSplitHost() override;

  // WM_LBUTTONDOWN and WM_MOUSEMOVE go to the layout.
  LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Paints the bar.
  bool OnPaint(VDC& dc) override;
  // The area becomes the client area and the panes are laid out again.
  LRESULT OnSize(int sizeType, int width, int height) override;
};

class VPaneFrame : public VFrame, public VPaneLayout {
 public:
  explicit VPaneFrame(int kind = kKindFrame);
  ~VPaneFrame() override;

  LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool OnPaint(VDC& dc) override;
  // The panes take the area between toolbar and status bar.
  void OnLayoutClient(const RECT& rect) override;
};

// The mouse messages of a pane layout's owner: true when the layout took it.
bool RouteLayoutMouse(VPaneLayout* layout, VWindow* owner, UINT msg, LPARAM lParam);

}  // namespace ov
