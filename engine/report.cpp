#include "engine/report.h"

#include <new>

#include "engine/task.h"
#include "engine/task_run.h"

namespace ov {

bool IsRecordReport(uint32_t message) {
  return message == WM_TASK_CONNECTED || (message >= WM_TASK_REQUEST && message <= WM_TASK_FILTERED) ||
         message == WM_TASK_DROPPED;
}

bool IsFinalReport(uint32_t message) {
  return message == WM_TASK_STORED || message == WM_TASK_UNCHANGED || message == WM_TASK_FILTERED ||
         message == WM_TASK_DROPPED;
}

bool Report(uint32_t message, const FetchRecord& record, uint32_t timeoutMs) {
  // Stop asked twice: a transfer ends at its next request or progress, as
  // when the window refuses them (the file stays as far as it came).
  const bool transfer = message == WM_TASK_REQUEST || message == WM_TASK_PROGRESS;
  if (transfer && EndsTransfersNow(record.task)) return false;
  ReportRecord copy(new (std::nothrow) FetchRecord(record));
  // Without a copy, or a window, there is no report; the item's flight
  // still ends.
  if (!copy || !record.window) {
    if (IsFinalReport(message)) EndItemFlight(record.task, record.path);
    return true;
  }
  intptr_t answer = 1;
  const SendStatus status =
      record.window->Send(message, record.threadId, reinterpret_cast<intptr_t>(copy.get()), timeoutMs, &answer);
  if (status == SendStatus::Failed) {
    // Never delivered: the copy is still ours.
    if (IsFinalReport(message)) EndItemFlight(record.task, record.path);
    return true;
  }
  (void)copy.release();  // the receiver's now
  if (status == SendStatus::Delivered && answer == 0) return !transfer;
  return true;
}

void ReportWorkerEnded(MessageTarget* window, uint32_t threadId, TaskWorker* worker, uint32_t timeoutMs) {
  if (!window) return;
  intptr_t answer = 0;
  (void)window->Send(WM_TASK_WORKER_ENDED, threadId, reinterpret_cast<intptr_t>(worker), timeoutMs, &answer);
}

ReportRecord TakeReportRecord(intptr_t lParam) { return ReportRecord(reinterpret_cast<FetchRecord*>(lParam)); }

void EndItemFlight(TaskWorker* task, std::string_view path) {
  if (task) task->fileQueue->FinishWork(path);
}

void DropReport(uint32_t message, intptr_t lParam) {
  if (!IsRecordReport(message)) return;
  const ReportRecord record = TakeReportRecord(lParam);
  if (record && IsFinalReport(message)) EndItemFlight(record->task, record->path);
}

}  // namespace ov
