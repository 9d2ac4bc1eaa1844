#include "engine/report.h"

#include <new>

namespace ov {

bool IsRecordReport(uint32_t message) {
  return message == WM_TASK_CONNECTED || (message >= WM_TASK_REQUEST && message <= WM_TASK_FILTERED);
}

bool Report(uint32_t message, const FetchRecord& record, uint32_t timeoutMs) {
  if (!record.window) return true;
  FetchRecord* copy = new (std::nothrow) FetchRecord(record);
  if (!copy) return true;
  intptr_t answer = 1;
  const SendStatus status =
      record.window->Send(message, record.threadId, reinterpret_cast<intptr_t>(copy), timeoutMs, &answer);
  if (status == SendStatus::Failed) {
    // Never delivered: the copy is still ours.
    delete copy;
    return true;
  }
  if (status == SendStatus::Delivered && answer == 0)
    return !(message == WM_TASK_REQUEST || message == WM_TASK_PROGRESS);
  return true;
}

void ReportWorkerEnded(MessageTarget* window, uint32_t threadId, TaskWorker* worker, uint32_t timeoutMs) {
  if (!window) return;
  intptr_t answer = 0;
  (void)window->Send(WM_TASK_WORKER_ENDED, threadId, reinterpret_cast<intptr_t>(worker), timeoutMs, &answer);
}

std::unique_ptr<FetchRecord> TakeReportRecord(intptr_t lParam) {
  return std::unique_ptr<FetchRecord>(reinterpret_cast<FetchRecord*>(lParam));
}

}  // namespace ov
