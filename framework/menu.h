// VMenu: a menu handle with an owned flag, and the help texts that go with
// command ids.
//
// A command id is also a string-table id.  Its string holds the status-bar
// text, a line feed and the tooltip; without a line feed the whole string
// serves as both.  A tab and what follows it (an accelerator text) never
// shows in the status bar.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace ov {

class VMenu {
 public:
  VMenu() = default;
  ~VMenu() { Destroy(); }
  VMenu(const VMenu&) = delete;
  VMenu& operator=(const VMenu&) = delete;

  // LoadMenu from the instance (null: the application's resource instance).
  bool Load(int menuId, HINSTANCE instance);
  // Wraps a menu; an owned one is destroyed with the object.
  void Adopt(HMENU menu, bool owned);
  void Destroy();
  // The item's text by command id, or by position.
  std::string GetString(UINT id, bool byPosition) const;

  HMENU handle() const { return menu_; }

 private:
  HMENU menu_ = nullptr;
  bool owned_ = false;
};

// The string-table entry `id` of the application's resource instance; empty
// when there is none.
std::string LoadResourceString(UINT id);

// The status-bar part of a help string: up to its first line feed, then up
// to its first tab.
std::string_view StatusPartOf(std::string_view text);
// The tooltip part: after the first line feed, or the whole text.
std::string_view TooltipPartOf(std::string_view text);
// Up to the first tab.
std::string_view CutAtTab(std::string_view text);
// The text without its first "&".
std::string WithoutFirstAmpersand(std::string_view text);

}  // namespace ov
