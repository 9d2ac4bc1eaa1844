// ottervane-testserver: the loopback test server as a program.
//
//   ottervane-testserver --root DIR [--port N] [--https-port N --cert-dir DIR] [--port-file FILE] [--quiet]
//                        [--delay-ms N]
//     serves the files under DIR on http://127.0.0.1:N/ (and on
//     https://localhost:N/ with a test authority written to the cert folder),
//     each after a wait of N ms when asked (a run that lasts, to watch)
//   ottervane-testserver --control --cert-dir DIR --info-file FILE [--exit-after SECONDS]
//     serves fresh test sites over a control port, for tests under Wine; the
//     info file gets "control <port>" and "ca <DER file of the authority>"
//
// Runs until SIGINT or SIGTERM, or for --exit-after seconds.
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdio.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/test_control.h"
#include "tests/support/test_server.h"
#include "tests/support/test_tls.h"

namespace {

void Usage() {
  std::fprintf(
      stderr,
      "usage: ottervane-testserver --root DIR [--port N] [--https-port N --cert-dir DIR]\n"
      "                            [--port-file FILE] [--quiet] [--delay-ms N]\n"
      "       ottervane-testserver --control --cert-dir DIR --info-file FILE [--exit-after SECONDS]\n");
}

bool WriteAtomically(const std::string& path, const std::string& text) {
  const std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) return false;
  const bool ok = std::fputs(text.c_str(), f) >= 0;
  if (std::fclose(f) != 0 || !ok) return false;
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// Waits for SIGINT or SIGTERM, at most `seconds` (0: for ever).
void WaitForEnd(long seconds) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  timespec limit{seconds, 0};
  for (;;) {
    const int sig = sigtimedwait(&set, nullptr, seconds > 0 ? &limit : nullptr);
    if (sig == SIGINT || sig == SIGTERM) return;
    if (sig < 0 && errno == EAGAIN) return;  // time is up
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string root, certDir, infoFile, portFile;
  long port = 0, httpsPort = -1, exitAfter = 0, delayMs = 0;
  bool control = false, quiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--root" && value(&root)) continue;
    if (a == "--cert-dir" && value(&certDir)) continue;
    if (a == "--info-file" && value(&infoFile)) continue;
    if (a == "--port-file" && value(&portFile)) continue;
    if (a == "--port" && value(&v)) {
      port = std::strtol(v.c_str(), nullptr, 10);
      continue;
    }
    if (a == "--https-port" && value(&v)) {
      httpsPort = std::strtol(v.c_str(), nullptr, 10);
      continue;
    }
    if (a == "--delay-ms" && value(&v)) {
      delayMs = std::strtol(v.c_str(), nullptr, 10);
      continue;
    }
    if (a == "--exit-after" && value(&v)) {
      exitAfter = std::strtol(v.c_str(), nullptr, 10);
      continue;
    }
    if (a == "--control") {
      control = true;
      continue;
    }
    if (a == "--quiet") {
      quiet = true;
      continue;
    }
    Usage();
    return 2;
  }
  if (port < 0 || port > 65535 || httpsPort > 65535 || delayMs < 0 || delayMs > 60000 ||
      (control ? certDir.empty() || infoFile.empty() : root.empty() || (httpsPort >= 0 && certDir.empty()))) {
    Usage();
    return 2;
  }

  // The signals are taken by WaitForEnd; every thread started later inherits the mask.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  // Request lines are echoed as they come.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  ov::testing::TestCertificates certs;
  if (!certDir.empty()) mkdir(certDir.c_str(), 0755);
  if (!certDir.empty() && !certs.Make(certDir)) {
    std::fprintf(stderr, "ottervane-testserver: cannot make the test certificates in %s\n", certDir.c_str());
    return 1;
  }

  if (control) {
    ov::testing::TestControlServer server(&certs);
    const uint16_t p = server.Listen(static_cast<uint16_t>(port));
    if (!p) {
      std::fprintf(stderr, "ottervane-testserver: cannot listen on 127.0.0.1\n");
      return 1;
    }
    if (!WriteAtomically(infoFile, "control " + std::to_string(p) + "\nca " + certs.CaDerFile() + "\n")) {
      std::fprintf(stderr, "ottervane-testserver: cannot write %s\n", infoFile.c_str());
      return 1;
    }
    std::printf("control port %u\n", p);
    std::fflush(stdout);
    WaitForEnd(exitAfter);
    server.Stop();
    return 0;
  }

  ov::testing::TestServer server;
  server.SetRoot(root);
  server.SetEcho(!quiet);
  server.SetRootDelay(static_cast<uint32_t>(delayMs));
  const uint16_t p = server.Listen(static_cast<uint16_t>(port));
  if (!p) {
    std::fprintf(stderr, "ottervane-testserver: cannot listen on 127.0.0.1:%ld\n", port);
    return 1;
  }
  std::printf("http://127.0.0.1:%u/\n", p);
  std::string ports = std::to_string(p) + "\n";
  if (httpsPort >= 0) {
    const uint16_t s =
        server.Listen(static_cast<uint16_t>(httpsPort), certs.Context(ov::testing::TestIdentity::Trusted));
    if (!s) {
      std::fprintf(stderr, "ottervane-testserver: cannot listen on 127.0.0.1:%ld\n", httpsPort);
      return 1;
    }
    std::printf("https://localhost:%u/ (authority: %s)\n", s, certs.CaFile().c_str());
    ports += std::to_string(s) + "\n";
  }
  std::fflush(stdout);
  if (!portFile.empty() && !WriteAtomically(portFile, ports)) {
    std::fprintf(stderr, "ottervane-testserver: cannot write %s\n", portFile.c_str());
    return 1;
  }
  WaitForEnd(exitAfter);
  server.Stop();
  return 0;
}
