#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "cli/console.h"

namespace ov::cli {

namespace {

std::atomic<int> gInterrupts{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnInterrupt(int) {
  if (gInterrupts.fetch_add(1) >= 1) _exit(130);
}

}  // namespace

bool IsTerminal(FILE* stream) {
  if (!IsInteractive(stream)) return false;
  const char* term = std::getenv("TERM");
  return term && *term && std::string(term) != "dumb";
}

bool IsInteractive(FILE* stream) {
  return stream && ::isatty(::fileno(stream)) == 1;
}

size_t TerminalWidth() {
  winsize ws{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

bool ReadPasswordFromTerminal(const char* prompt, std::string* password) {
  FILE* tty = std::fopen("/dev/tty", "r+");
  if (!tty) return false;
  const int fd = ::fileno(tty);
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) {
    std::fclose(tty);
    return false;
  }
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ECHONL;
  std::fputs(prompt, tty);
  std::fflush(tty);
  bool ok = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
  std::string line;
  if (ok) {
    for (int c; (c = std::fgetc(tty)) != EOF && c != '\n';) line += static_cast<char>(c);
    ok = !std::ferror(tty);
    (void)::tcsetattr(fd, TCSAFLUSH, &saved);
  }
  std::fclose(tty);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (ok) *password = line;
  return ok;
}

void InstallInterruptHandler() {
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
}

int InterruptCount() {
  return gInterrupts.load();
}
void RequestInterrupt() {
  OnInterrupt(SIGINT);
}
void ResetInterrupts() {
  gInterrupts.store(0);
}

}  // namespace ov::cli
