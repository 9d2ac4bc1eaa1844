#include "tests/support/recording_receiver.h"

#include <algorithm>

#include "engine/report.h"

namespace ov::testing {

intptr_t RecordingReceiver::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const uint32_t threadId = static_cast<uint32_t>(wParam);
  if (message == WM_TASK_WORKER_ENDED) {
    std::lock_guard<std::mutex> g(lock_);
    seen_.push_back({message, threadId, ""});
    ended_.push_back(reinterpret_cast<TaskWorker*>(lParam));
    endedAt_ = std::chrono::steady_clock::now();
    return answer;
  }
  ReportRecord rec = TakeReportRecord(lParam);
  {
    std::lock_guard<std::mutex> g(lock_);
    seen_.push_back({message, threadId, rec->path, rec->failure, rec->bytesReceived, rec->bytesPerSecond,
                     rec->contentLength});
  }
  return onReport ? onReport(message, *rec) : answer.load();
}

std::vector<RecordingReceiver::Seen> RecordingReceiver::Reports() {
  std::lock_guard<std::mutex> g(lock_);
  return seen_;
}

std::vector<uint32_t> RecordingReceiver::Messages() {
  std::vector<uint32_t> out;
  for (const Seen& s : Reports()) out.push_back(s.message);
  return out;
}

std::vector<std::string> RecordingReceiver::PathsOf(uint32_t message) {
  std::vector<std::string> out;
  for (const Seen& s : Reports())
    if (s.message == message) out.push_back(s.path);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<uint32_t> RecordingReceiver::ProgressBytes() {
  std::vector<uint32_t> out;
  for (const Seen& s : Reports())
    if (s.message == WM_TASK_PROGRESS) out.push_back(static_cast<uint32_t>(s.bytesReceived));
  return out;
}

std::vector<TaskWorker*> RecordingReceiver::Ended() {
  std::lock_guard<std::mutex> g(lock_);
  return ended_;
}

std::chrono::steady_clock::time_point RecordingReceiver::EndedAt() {
  std::lock_guard<std::mutex> g(lock_);
  return endedAt_;
}

void RecordingReceiver::Clear() {
  std::lock_guard<std::mutex> g(lock_);
  seen_.clear();
  ended_.clear();
}

void RecordingReceiver::ClearEnded() {
  std::lock_guard<std::mutex> g(lock_);
  ended_.clear();
}

}  // namespace ov::testing
