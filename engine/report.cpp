/*
 * Carries a thread's record to the window as a heap copy and settles who frees it. Report frees
 * the copy itself when there is no window or the send failed; otherwise the receiver takes it
 * through TakeReportRecord. Freeing the copy of a final report also ends the item's flight in the
 * file queue.
 */
#include "engine/report.h"

#include <new>

#include "engine/task.h"

namespace ov {

bool IsRecordReport(uint32_t message) {
  return message == WM_TASK_CONNECTED || (message >= WM_TASK_REQUEST && message <= WM_TASK_FILTERED) ||
         message == WM_TASK_DROPPED;
}

bool IsFinalReport(uint32_t message) {
  return message == WM_TASK_STORED || message == WM_TASK_UNCHANGED || message == WM_TASK_FILTERED ||
         message == WM_TASK_DROPPED;
}

void ReportRecordDeleter::operator()(FetchRecord* record) const {
  // FinishWork reads the record's path, so it has to run before the delete.
  if (record && record->finishesItem && record->task) record->task->fileQueue->FinishWork(record->path);
  delete record;
}

bool Report(uint32_t message, const FetchRecord& record, uint32_t timeoutMs) {
  FetchRecord* copy = new (std::nothrow) FetchRecord(record);
  if (!copy) {
    // Without a copy there is no report; the item's flight still ends.
    if (IsFinalReport(message) && record.task) record.task->fileQueue->FinishWork(record.path);
    return true;
  }
  copy->finishesItem = IsFinalReport(message);
  if (!record.window) {
    ReportRecord dropped(copy);
    return true;
  }
  intptr_t answer = 1;
  const SendStatus status =
      record.window->Send(message, record.threadId, reinterpret_cast<intptr_t>(copy), timeoutMs, &answer);
  if (status == SendStatus::Failed) {
    // Never delivered: the copy is still ours.
    ReportRecord dropped(copy);
    return true;
  }
  // After a time-out the receiver may still handle the message, so the copy is left to it and the
  // thread goes on.
  if (status == SendStatus::Delivered && answer == 0)
    return !(message == WM_TASK_REQUEST || message == WM_TASK_PROGRESS);
  return true;
}

void ReportWorkerEnded(MessageTarget* window, uint32_t threadId, TaskWorker* worker, uint32_t timeoutMs) {
  if (!window) return;
  intptr_t answer = 0;
  (void)window->Send(WM_TASK_WORKER_ENDED, threadId, reinterpret_cast<intptr_t>(worker), timeoutMs, &answer);
}

ReportRecord TakeReportRecord(intptr_t lParam) { return ReportRecord(reinterpret_cast<FetchRecord*>(lParam)); }

}  // namespace ov
