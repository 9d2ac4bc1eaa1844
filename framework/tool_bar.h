// VToolBar: a toolbar of bitmap buttons, created from a button table and a
// bitmap resource whose magenta shows as the button face.
#pragma once

#include <windows.h>
// The common-control headers need the types above.
#include <commctrl.h>

#include "framework/control.h"
#include "framework/gdi.h"

namespace ov {

// The toolbar's own flag bit: it places itself along the top of its parent.
constexpr uint32_t kToolBarSelfPositioning = 1u << 0;

// An enabled push button showing bitmap image `image` and sending `command`.
TBBUTTON ToolButton(int image, int command);
// An enabled separator.
TBBUTTON ToolSeparator();

class VToolBar : public VControl {
 public:
  VToolBar();

  // Lets the toolbar control paint into the DC; false.
  bool OnPaint(VDC& dc) override;
  // Button record size, button size 24 x 22, bitmap size 16 x 15.
  bool OnCreate() override;

  // A self-positioning toolbar takes its parent's width and the height of
  // its buttons; any other gets TB_AUTOSIZE.
  virtual void AutoSize();  // 24

  // Creates the control with CreateToolbarEx and attaches to it.
  bool Create(VWindow* parent, const RECT* rect, const TBBUTTON* buttons, int count, int bitmapId,
              int childId, DWORD style);

  // Send only when the state differs.
  void EnableButton(int commandId, bool enable);
  void CheckButton(int commandId, bool check);

  int buttonCount() const;
  // TB_GETITEMRECT of the last button; empty without buttons.
  RECT LastButtonRect() const;

  uint32_t toolFlags = 0;

 private:
  VBitmap bitmap_;
};

}  // namespace ov
