// BrowserLauncher: shows a mirrored page, a folder or a URL in the user's
// browser (Browse Offline, opening a stored resource).
//
//   BrowserLauncher launcher;
//   if (launcher.Open(task->texts().startLocalPath) == BrowserLauncher::kNoBrowser)
//     tell the user where the page is;
//
// On Linux the desktop's opener for the target's kind is asked (xdg-open,
// when a desktop session is there).  The Windows program asks a running
// browser over DDE first and starts the ".htm" viewer otherwise.
#pragma once

namespace ov {

class BrowserLauncher {
 public:
  static constexpr int kHandedOver = 0;    // a browser (or viewer) was asked to show it
  static constexpr int kStartFailed = 1;   // the viewer could not be started
  static constexpr int kNoBrowser = 3;     // no browser was reached at all

  virtual ~BrowserLauncher() = default;
  int Open(const char* target);
};

}  // namespace ov
