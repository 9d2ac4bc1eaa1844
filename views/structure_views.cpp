/*
 * Builds two nested split windows: the outer one sets a list with a toolbar beside an inner one
 * that stacks two link lists. Each OnCreate makes its child panes first, because SetPanes needs
 * their window handles, and returns false if a pane can't be created. Each OnSize derives the
 * split position from the new size before the base class runs, and pane notifications go on to the
 * main window.
 */
#include "views/structure_views.h"

#include "framework/application.h"
#include "resources/resource_ids.h"
#include "views/progress_views.h"

namespace ov {

// ---- VLinksHost -------------------------------------------------------------

VLinksHost::VLinksHost() {
  margin = 75;
  position = 100;
  layoutFlags = kLayoutSizingCursor | kLayoutBarHits | kLayoutStacked;
}

bool VLinksHost::PreCreateWindow(CREATESTRUCTA* cs) {
  cs->dwExStyle |= WS_EX_CONTROLPARENT | WS_EX_TRANSPARENT;
  return true;
}

bool VLinksHost::OnCreate() {
  if (!input_.Create(this, nullptr, WS_CHILD | WS_VISIBLE, nullptr, nullptr, HostPaneId()) ||
      !output_.Create(this, nullptr, WS_CHILD | WS_VISIBLE, nullptr, nullptr, HostPaneId()))
    return false;
  const char* in[] = {"Input Links", nullptr};
  const char* out[] = {"Output Links", nullptr};
  input_.list().InsertColumns(in, -1, -1, -1);
  output_.list().InsertColumns(out, -1, -1, -1);
  SetPanes(this, kStacked, position, input_.hwnd(), output_.hwnd());
  return true;
}

LRESULT VLinksHost::OnSize(int sizeType, int width, int height) {
  // Overwrites the previous position at each size message, so the constructor's 100 is only a
  // starting value; a height of 301 gives 150.
  position = height / 2;
  return VSplitHost::OnSize(sizeType, width, height);
}

LRESULT VLinksHost::OnNotify(int, NMHDR* nmhdr) { return ForwardToMainWindow(nmhdr); }

// ---- VStructureHost ---------------------------------------------------------

VStructureHost::VStructureHost() {
  margin = 75;
  position = 100;
}

bool VStructureHost::PreCreateWindow(CREATESTRUCTA* cs) {
  cs->dwExStyle |= WS_EX_CONTROLPARENT | WS_EX_TRANSPARENT;
  return true;
}

bool VStructureHost::OnCreate() {
  TBBUTTON buttons[3] = {};
  const int images[] = {19, 20, 21};
  const int commands[] = {ID_STRUCTURE_PARENT, ID_STRUCTURE_LIST, ID_STRUCTURE_DETAILS};
  // The two arrays pair up by index: button 0 gets image 19 and sends ID_STRUCTURE_PARENT.
  for (int i = 0; i < 3; ++i) {
    buttons[i].iBitmap = images[i];
    buttons[i].idCommand = commands[i];
    buttons[i].fsState = TBSTATE_ENABLED;
    buttons[i].fsStyle = TBSTYLE_BUTTON;
  }
  structure_.SetButtons(buttons, 3, IDB_TOOLBAR, kPaneSideTop);
  if (!structure_.Create(this, nullptr, WS_CHILD | WS_VISIBLE, nullptr, nullptr, HostPaneId())) return false;
  const char* titles[] = {"Site's mirror structure", nullptr};
  structure_.list().InsertColumns(titles, -1, -1, -1);
  // Unlike a failed pane, a failed image load doesn't stop creation; the list just gets no small
  // images.
  if (images_.Load(IDB_STRUCTURE, 16, RGB(0, 128, 128))) structure_.list().SetSmallImages(images_);
  if (VWindow* main = MainWindow()) structure_.SetToolbarOwner(main->hwnd());
  if (!links_.Create(this, nullptr, WS_CHILD | WS_VISIBLE, nullptr, nullptr, HostPaneId())) return false;
  SetPanes(this, kSideBySide, position, structure_.hwnd(), links_.hwnd());
  return true;
}

LRESULT VStructureHost::OnSize(int sizeType, int width, int height) {
  // Side by side, the position is the structure list's width: it follows
  // the width.
  position = width * 4 / 5;
  // A width of 500 has given position 400; multiplying first matters, as 4 / 5 alone is 0 in
  // integers.
  return VSplitHost::OnSize(sizeType, width, height);
}

LRESULT VStructureHost::OnNotify(int, NMHDR* nmhdr) { return ForwardToMainWindow(nmhdr); }

}  // namespace ov
