/*
 * Hands a document to the desktop's default viewer through xdg-open. OpenDocument answers
 * kNoViewer when there is no display or no xdg-open, and otherwise turns the exit status of a
 * shell into kOpened or kFailed. As that shell leaves xdg-open in the background, kOpened means
 * the launch was made, not that a viewer showed the document.
 */
#include <errno.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/open_document.h"

extern char** environ;

namespace ov {
namespace {

bool HasDesktopSession() {
  const char* x = ::getenv("DISPLAY");
  const char* w = ::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && x[0] != '\0') || (w != nullptr && w[0] != '\0');
}

bool OnPath(const char* program) {
  const char* path = ::getenv("PATH");
  if (path == nullptr) return false;
  std::string dirs = path;
  size_t start = 0;
  // With "/bin:/usr/bin" (13 characters) start goes 0, 5, then 14, which ends the loop.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start);
    if (!candidate.empty()) {
      candidate += '/';
      candidate += program;
      if (::access(candidate.c_str(), X_OK) == 0) return true;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace

OpenDocumentResult OpenDocument(const char* path) {
  if (path == nullptr || !HasDesktopSession() || !OnPath("xdg-open")) return OpenDocumentResult::kNoViewer;
  // A short-lived shell starts xdg-open in the background, so the viewer is
  // never our child and we never wait for it.
  const char* argv[] = {"sh", "-c", "xdg-open \"$1\" </dev/null >/dev/null 2>&1 &", "sh", path, nullptr};
  pid_t pid;
  // The path is the shell's $1 (the second "sh" is $0), so spaces and quotes in it are never
  // parsed as shell code.
  if (::posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
    return OpenDocumentResult::kFailed;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return OpenDocumentResult::kFailed;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? OpenDocumentResult::kOpened : OpenDocumentResult::kFailed;
}

}  // namespace ov
