/*
 * Runs a program as a child, through CreateProcess on Windows and fork with execv elsewhere. Start
 * stores the process in handle_ and sets running_, which stays set until Wait sees the end and
 * keeps the exit status in status_. Kill and AskToQuit just request the end, so a Wait has to
 * follow to collect the status. Once that has happened, Wait returns the kept status at once and
 * Start may be called again.
 */
#include "tests/support/child_process.h"

#include <chrono>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace ov::testing {

ChildProcess::~ChildProcess() {
  if (running_) {
    // Kill does not wait for the end; the Wait after it reaps the child, so that on POSIX no
    // zombie is left behind.
    Kill();
    (void)Wait(10000);
  }
#ifdef _WIN32
  if (handle_) CloseHandle(reinterpret_cast<HANDLE>(handle_));
#endif
}

#ifdef _WIN32

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& outputFile) {
  if (argv.empty() || running_) return false;
  std::string line;
  for (const std::string& a : argv) {
    if (!line.empty()) line += ' ';
    line += '"' + a + '"';
  }
  // TRUE makes the file handle inheritable; without it the child could not write through the
  // handles named in STARTUPINFO.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileA(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nullptr;
  si.hStdOutput = out;
  si.hStdError = out;
  PROCESS_INFORMATION pi{};
  const BOOL made = CreateProcessA(argv[0].c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  // The child holds its own inherited copy, so the parent's is closed whether or not the start
  // worked.
  CloseHandle(out);
  if (!made) return false;
  CloseHandle(pi.hThread);
  handle_ = reinterpret_cast<intptr_t>(pi.hProcess);
  running_ = true;
  return true;
}

void ChildProcess::Kill() {
  if (running_) TerminateProcess(reinterpret_cast<HANDLE>(handle_), 1);
}

void ChildProcess::AskToQuit() { Kill(); }

int ChildProcess::Wait(uint32_t timeoutMs) {
  if (!running_) return status_;
  if (WaitForSingleObject(reinterpret_cast<HANDLE>(handle_), timeoutMs) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(reinterpret_cast<HANDLE>(handle_), &code);
  status_ = static_cast<int>(code);
  running_ = false;
  return status_;
}

#else

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& outputFile) {
  if (argv.empty() || running_) return false;
  std::vector<char*> args;
  // These pointers lead into argv's strings and are gathered before the fork, so the child
  // allocates nothing before execv.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // O_CLOEXEC closes this descriptor at execv, while the dup2 copies on 1 and 2 lack the flag and
  // stay open. Both share one file offset, so output and errors do not overwrite each other.
  const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return false;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(out);
    return false;
  }
  if (pid == 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
    const int in = ::open("/dev/null", O_RDONLY);
    if (in >= 0) ::dup2(in, 0);
    // Nothing else of the test's goes along (a lock the test runs under,
    // say, would be held as long as the child or its children live).
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(out);
  handle_ = pid;
  running_ = true;
  return true;
}

void ChildProcess::Kill() {
  // Until Wait reaps the child its pid cannot be reused, so under running_ the signal cannot reach
  // a stranger.
  if (running_) ::kill(static_cast<pid_t>(handle_), SIGKILL);
}

void ChildProcess::AskToQuit() {
  if (running_) ::kill(static_cast<pid_t>(handle_), SIGQUIT);
}

int ChildProcess::Wait(uint32_t timeoutMs) {
  if (!running_) return status_;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(static_cast<pid_t>(handle_), &status, WNOHANG);
    if (done == static_cast<pid_t>(handle_)) {
      // An exit code is returned as it is and a signal as its number, so SIGKILL gives 9. A failed
      // execv shows here as 127.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
      running_ = false;
      return status_;
    }
    // Tested after waitpid, so a timeout of 0 still polls once.
    if (std::chrono::steady_clock::now() >= until) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

#endif

}  // namespace ov::testing
