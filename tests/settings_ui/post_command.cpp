// ov_post_command: what the screenshot script does to the program's
// windows from outside, as the user's clicks would.
//   ov_post_command.exe TITLE wait [SECONDS]   waits for a shown top-level window titled TITLE
//   ov_post_command.exe TITLE ID               posts it the command ID (WM_COMMAND)
//   ov_post_command.exe TITLE close            posts it WM_CLOSE
// Exit status 0 when the window was found, 1 when not within the time
// (30 seconds unless given).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: ov_post_command TITLE wait [SECONDS] | TITLE ID | TITLE close\n");
    return 2;
  }
  const char* title = argv[1];
  const char* action = argv[2];
  const int seconds = argc > 3 ? std::atoi(argv[3]) : 30;
  HWND window = nullptr;
  for (int i = 0; i < seconds * 10; ++i) {
    window = FindWindowA(nullptr, title);
    if (window && IsWindowVisible(window)) break;
    window = nullptr;
    Sleep(100);
  }
  if (!window) {
    std::fprintf(stderr, "no window titled %s\n", title);
    return 1;
  }
  if (std::strcmp(action, "close") == 0) {
    PostMessageA(window, WM_CLOSE, 0, 0);
  } else if (std::strcmp(action, "wait") != 0) {
    PostMessageA(window, WM_COMMAND, static_cast<WPARAM>(std::atoi(action)), 0);
  }
  return 0;
}
