// VListPane and VToolListPane: a child window holding a list view and,
// optionally, a small toolbar along one of its edges.  The pane lays both
// out when it is resized, spreads the column widths over the list's width
// (1 column: all; 2: halves; 3: 1/3, 1/2, 1/6; more: left alone) and hands
// the list's notifications to its parent.
//
//   VToolListPane pane;
//   pane.SetButtons(buttons, 3, 611, kPaneSideRight);
//   pane.Create(&host, nullptr, WS_CHILD | WS_VISIBLE, nullptr, nullptr, (HMENU)2);
#pragma once

#include <windows.h>
// The common-control headers need the types above.
#include <commctrl.h>

#include <memory>
#include <vector>

#include "framework/list_view.h"
#include "framework/tool_bar.h"
#include "framework/window.h"

namespace ov {

// The side of the pane that holds the toolbar.
constexpr int kPaneSideTop = 1;
constexpr int kPaneSideRight = 2;
constexpr int kPaneSideBottom = 4;
constexpr int kPaneSideLeft = 8;

constexpr int kPaneListId = 1;

// The toolbar of a list pane: larger buttons than the frame's.
class VPaneToolBar : public VToolBar {
 public:
  // The VToolBar settings, then bitmap size 19 x 21 and button size 22 x 25.
  bool OnCreate() override;
};

class VListPane : public VWindow {
 public:
  VListPane();

  // WS_EX_CONTROLPARENT | WS_EX_TRANSPARENT.
  bool PreCreateWindow(CREATESTRUCTA* cs) override;
  // Creates the list view (child id 1) with full-row selection.
  bool OnCreate() override;
  // The list takes the whole client area.
  LRESULT OnSize(int sizeType, int width, int height) override;
  // The list's notifications go on to the parent, unchanged.
  LRESULT OnNotify(int id, NMHDR* nmhdr) override;

  VListView& list() { return list_; }

 protected:
  // Spreads the columns over the list's width and repaints the pane.
  void SpreadColumns();

  VListView list_;
};

class VToolListPane : public VListPane {
 public:
  VToolListPane();
  ~VToolListPane() override;

  bool OnCreate() override;
  LRESULT OnSize(int sizeType, int width, int height) override;

  // Copies the table; call before the pane is created.
  void SetButtons(const TBBUTTON* buttons, int count, int bitmapId, int side);
  // The window that gets the toolbar's commands and notifications
  // (TB_SETPARENT); without one the toolbar reports to the pane.
  void SetToolbarOwner(HWND owner);

  VPaneToolBar* toolBar() const { return toolBar_.get(); }
  int side() const { return side_; }

 private:
  std::unique_ptr<VPaneToolBar> toolBar_;
  std::vector<TBBUTTON> buttons_;
  int bitmapId_ = 0;
  int side_ = kPaneSideTop;
  HWND toolbarOwner_ = nullptr;
};

}  // namespace ov
