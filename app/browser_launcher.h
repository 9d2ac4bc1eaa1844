// BrowserLauncher: shows a mirrored page, a folder or a URL in the user's
// browser (Browse Offline, opening a stored resource).
//
//   BrowserLauncher launcher;
//   if (launcher.Open(task->texts().startLocalPath) == BrowserLauncher::kNoBrowser)
//     tell the user where the page is;
//
// On Linux the desktop's opener for the target's kind is asked (xdg-open,
// when a desktop session is there).  The Windows program asks a running
// browser over DDE first ("WWW_OpenURL" of the services "IEXPLORE" and
// "NETSCAPE"), then starts the viewer that the ".htm" class names, and when
// neither is there opens the target with the shell's "open" verb.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ov {

// `text` as one argument of a Windows command line: between double quotes,
// with a quote written \" and the backslashes before a quote (or before the
// closing one) doubled, so the program's C runtime reads back exactly
// `text` and a name with spaces never becomes several arguments.  A quoted
// field of a browser's DDE request is written the same way.
std::string QuoteCommandArgument(std::string_view text);

// The viewer program in a ".htm" class's open command line: the quoted path
// at its start, or the longest start (before any "%") that `isFile` takes
// for an existing file, without trailing spaces.  Lower-cased, as the
// command is compared.  Empty when there is none.
std::string ViewerFromCommand(std::string command, bool (*isFile)(const std::string&));

class BrowserLauncher {
 public:
  static constexpr int kHandedOver = 0;    // a browser (or viewer) was asked to show it
  static constexpr int kStartFailed = 1;   // the viewer could not be started
  static constexpr int kNoBrowser = 3;     // no browser was reached at all

  virtual ~BrowserLauncher();
  int Open(const char* target);

#ifdef _WIN32
  static constexpr int kConversed = 0;  // OpenWithDde: a browser took the request
  static constexpr int kNoConversation = 2;
  // Asks the DDE service (then the other one when `tryOther`).
  int OpenWithDde(const char* target, const char* service, bool tryOther);
  // The ".htm" class's viewer program.
  bool FindHtmlViewer(std::string* path);
  // Starts the viewer with the target as its one argument; 0 or 1.
  int StartViewerProcess(const char* target, const std::string& viewer);

 private:
  uint32_t ddeInstance_ = 0;
  std::string viewer_;
  bool viewerRead_ = false;
#endif
};

}  // namespace ov
