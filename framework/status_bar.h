// VStatusBar: the status bar along the bottom of a frame.  An empty text
// shows the idle text "Ready"; setting the text that is already shown does
// not repaint.
#pragma once

#include <windows.h>

#include <string>

#include "framework/control.h"

namespace ov {

class VStatusBar : public VControl {
 public:
  VStatusBar();

  // Nothing in the program calls this slot.
  virtual void SetTextFromResource(UINT stringId, int part);  // 24
  // Shows the text (null or empty: the idle text) in the part, at once.
  virtual void SetText(const char* text, int part);  // 25

  const std::string& idleText() const { return idleText_; }
  // What an empty text shows from now on (null or empty: "Ready"); shown
  // at once where the idle text was.
  void SetIdleText(const char* text, int part);
  // The text the part shows now.
  std::string GetText(int part) const;

 private:
  std::string idleText_ = "Ready";
};

}  // namespace ov
