#include <io.h>
#include <windows.h>

#include <atomic>

#include "cli/console.h"

namespace ov::cli {

namespace {

std::atomic<int> gInterrupts{0};

BOOL WINAPI OnConsoleEvent(DWORD event) noexcept {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      if (gInterrupts.fetch_add(1) >= 1) ExitProcess(130);
      return TRUE;
    default:
      return FALSE;
  }
}

HANDLE HandleOf(FILE* stream) {
  if (!stream) return INVALID_HANDLE_VALUE;
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

}  // namespace

bool IsInteractive(FILE* stream) {
  DWORD mode = 0;
  const HANDLE h = HandleOf(stream);
  return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

bool IsTerminal(FILE* stream) {
  const HANDLE h = HandleOf(stream);
  DWORD mode = 0;
  if (h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode)) return false;
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  return SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

size_t TerminalWidth() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
    const int w = info.srWindow.Right - info.srWindow.Left + 1;
    if (w > 0) return static_cast<size_t>(w);
  }
  return 80;
}

bool ReadPasswordFromTerminal(const char* prompt, std::string* password) {
  const HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  DWORD saved = 0;
  if (!GetConsoleMode(in, &saved)) {
    CloseHandle(in);
    return false;
  }
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  SetConsoleMode(in, (saved | ENABLE_LINE_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  std::string line;
  bool ok = true;
  for (;;) {
    char c = 0;
    DWORD got = 0;
    if (!ReadFile(in, &c, 1, &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0 || c == '\n') break;
    if (c != '\r') line += c;
  }
  SetConsoleMode(in, saved);
  CloseHandle(in);
  std::fputs("\n", stderr);
  if (ok) *password = line;
  return ok;
}

void InstallInterruptHandler() {
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

int InterruptCount() {
  return gInterrupts.load();
}
void RequestInterrupt() {
  if (gInterrupts.fetch_add(1) >= 1) ExitProcess(130);
}
void ResetInterrupts() {
  gInterrupts.store(0);
}

}  // namespace ov::cli
