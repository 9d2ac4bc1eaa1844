// A program run by a test as a child process, to be killed at a moment the
// test chooses (as a crash or the system would end it) or waited for.
//
//   ChildProcess tool;
//   ASSERT_TRUE(tool.Start({"/path/ottervane", "mirror", url, dir}, logFile));
//   ... wait for what the server sees ...
//   tool.Kill();                 // SIGKILL; TerminateProcess on Windows
//   int status = tool.Wait(10000);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ov::testing {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // kills a child that still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv[0] with the arguments, standard output and error going to
  // `outputFile`.  False when it could not be started.
  bool Start(const std::vector<std::string>& argv, const std::string& outputFile);
  // Ends it at once, without giving it a chance to clean up (processes it
  // started live on).
  void Kill();
  // Asks it to end as servers are asked to (SIGQUIT; on Windows Kill), so
  // that it ends what it started.
  void AskToQuit();
  // Its exit status once it has ended; -1 when it still runs after
  // timeoutMs; 9 (the signal) natively and 1 on Windows after Kill.
  int Wait(uint32_t timeoutMs);
  bool Running() const { return running_; }

 private:
  intptr_t handle_ = 0;  // pid, or the process HANDLE
  bool running_ = false;
  int status_ = -1;
};

}  // namespace ov::testing
