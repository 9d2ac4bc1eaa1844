// The download threads' receiver in the window's place: it takes every
// record copy it is given and keeps what it saw, one entry per message in
// the order handled; the test answers (and acts as the window would)
// through onReport.  Reports are handled on the thread that runs the
// MessagePump over it; the readers below copy under its lock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/fetch_record.h"
#include "platform/message_target.h"

namespace ov::testing {

class RecordingReceiver final : public MessageHandler {
 public:
  struct Seen {
    uint32_t message;
    uint32_t threadId;
    std::string path;  // empty for WM_TASK_WORKER_ENDED
    uint32_t failure = 0;
    uint64_t bytesReceived = 0;
    uint32_t bytesPerSecond = 0;
    uint64_t contentLength = 0;
  };

  // Runs for each report once it is kept, on the receiving thread; what it
  // returns is the answer.  Unset: the report is answered `answer`.
  std::function<intptr_t(uint32_t message, const FetchRecord& record)> onReport;
  // The answer without onReport, and to WM_TASK_WORKER_ENDED.
  std::atomic<intptr_t> answer{1};

  intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

  std::vector<Seen> Reports();
  std::vector<uint32_t> Messages();
  // The paths of the reports of `message`, sorted.
  std::vector<std::string> PathsOf(uint32_t message);
  // The byte counts of the progress reports.
  std::vector<uint32_t> ProgressBytes();
  // The workers whose end was reported (WM_TASK_WORKER_ENDED), and when the
  // last of them was.
  std::vector<TaskWorker*> Ended();
  std::chrono::steady_clock::time_point EndedAt();

  // Forgets every report and every ended worker.
  void Clear();
  // Forgets the ended workers alone.
  void ClearEnded();

 private:
  std::mutex lock_;
  std::vector<Seen> seen_;
  std::vector<TaskWorker*> ended_;
  std::chrono::steady_clock::time_point endedAt_;
};

}  // namespace ov::testing
