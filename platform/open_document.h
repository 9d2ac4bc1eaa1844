// Showing a file to the user in the viewer the desktop has for its kind.
// Windows: the shell's "open" verb.  Linux: xdg-open when a desktop session
// is there (DISPLAY or WAYLAND_DISPLAY set) and xdg-open is installed;
// otherwise nothing is started and the caller tells the user where the
// file is.
#pragma once

namespace ov {

enum class OpenDocumentResult {
  kOpened,    // a viewer was asked to show the file
  kNoViewer,  // no desktop viewer here: say where the file is
  kFailed,    // the viewer could not be started
};

OpenDocumentResult OpenDocument(const char* path);

}  // namespace ov
