// MainPage: start URL, folder (with whether the stored files get names a
// browser opens, kFilterBrowserNames), top URL, depth, threads and their
// priority, and the bound of the task's event log (in kilobytes).
// Its OK corrects what it can so that the URLs and the folder can be used:
// a URL without a scheme gets "http://", a top URL outside the start URL is
// replaced by it, an empty folder becomes the program's own, and a folder
// gets its final backslash.  A text that fills its field is never cut to
// make room: it is kept, and task validation sends the user back.
#pragma once

#include <string>

#include "settings_ui/settings_page.h"

namespace ov {

class MainPage : public SettingsPage {
 public:
  MainPage();

  bool OnCreate() override;
  LRESULT OnCommand(int notifyCode, int id, HWND control) override;
  LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool OnOK() override;

  // The folder browser's answer: a test gives one instead of the dialog.
  // Empty when the user cancelled.
  using FolderChooser = std::string (*)(HWND owner);
  void SetFolderChooser(FolderChooser chooser) { chooseFolder_ = chooser; }

 private:
  void ShowPriority(int index);

  int priority_ = 2;  // the page's current priority index
  int logLimitKb_ = 0;  // the log bound as shown when the page opened
  FolderChooser chooseFolder_;
};

// The URL corrections of the page's OK, on their own for the tables.
// "http://" in front of a URL without a scheme, when the result fits in a
// field of kUrlCapacity; an empty URL becomes "http://".
std::string WithScheme(const std::string& url);
// Whether the text begins with a scheme and "://" ("http://", "https://").
bool HasScheme(const std::string& url);

}  // namespace ov
