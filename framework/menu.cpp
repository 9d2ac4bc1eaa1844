/*
 * Loads menus and strings from resources and cuts strings at tabs and line feeds. A menu object
 * holds one handle and whether it must destroy it. The functions that return a string_view point
 * into the caller's text, which must outlive the result.
 */
#include "framework/menu.h"

#include "framework/application.h"

namespace ov {

bool VMenu::Load(int menuId, HINSTANCE instance) {
  HMENU menu = LoadMenuA(instance ? instance : AppResourceInstance(), MAKEINTRESOURCEA(menuId));
  // Returning before Adopt keeps the menu held so far when the load fails.
  if (!menu) return false;
  Adopt(menu, true);
  return true;
}

void VMenu::Adopt(HMENU menu, bool owned) {
  Destroy();
  menu_ = menu;
  owned_ = owned;
}

void VMenu::Destroy() {
  if (menu_ && owned_) DestroyMenu(menu_);
  menu_ = nullptr;
  owned_ = false;
}

std::string VMenu::GetString(UINT id, bool byPosition) const {
  char text[256] = {};
  if (!menu_) return {};
  const int n = GetMenuStringA(menu_, id, text, sizeof(text), byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  return std::string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string LoadResourceString(UINT id) {
  char text[1024] = {};
  const int n = LoadStringA(AppResourceInstance(), id, text, sizeof(text));
  return std::string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string_view CutAtTab(std::string_view text) {
  return text.substr(0, text.find('\t'));
}

std::string_view StatusPartOf(std::string_view text) {
  // The line feed is cut first, then the tab: "Open\tCtrl+O\nOpen file" gives "Open", and a text
  // with neither comes back whole.
  return CutAtTab(text.substr(0, text.find('\n')));
}

std::string_view TooltipPartOf(std::string_view text) {
  const size_t lf = text.find('\n');
  return lf == std::string_view::npos ? text : text.substr(lf + 1);
}

std::string WithoutFirstAmpersand(std::string_view text) {
  std::string out(text);
  const size_t amp = out.find('&');
  if (amp != std::string::npos) out.erase(amp, 1);
  return out;
}

}  // namespace ov
