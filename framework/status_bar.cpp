#include "framework/status_bar.h"

#include <commctrl.h>

#include <vector>

#include "common/text_helpers.h"
#include "framework/menu.h"

namespace ov {

VStatusBar::VStatusBar() : VControl(kKindStatusBar) {}

void VStatusBar::SetTextFromResource(UINT stringId, int part) {
  SetText(LoadResourceString(stringId).c_str(), part);
}

std::string VStatusBar::GetText(int part) const {
  if (!hwnd_) return {};
  const LRESULT length = LOWORD(Send(SB_GETTEXTLENGTHA, static_cast<WPARAM>(part), 0));
  std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
  Send(SB_GETTEXTA, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text.data()));
  return std::string(text.data());
}

void VStatusBar::SetIdleText(const char* text, int part) {
  const std::string next = text && *text ? text : "Ready";
  const bool idle = hwnd_ && EqualsNoCase(GetText(part), idleText_);
  idleText_ = next;
  if (idle) SetText(nullptr, part);
}

void VStatusBar::SetText(const char* text, int part) {
  if (!hwnd_) return;
  const char* shown = text && *text ? text : idleText_.c_str();
  if (EqualsNoCase(GetText(part), shown)) return;
  Send(SB_SETTEXTA, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(shown));
  UpdateWindow(hwnd_);
}

}  // namespace ov
