// The report protocol between download threads and the window.
//
// A report is a synchronous send that waits for the receiver at most the
// time-out it is given (the thread's WorkerEnvironment::reportTimeoutMs,
// kReportTimeoutMs unless the program sets another); wParam is the sending
// thread's id.  For every message but WM_TASK_WORKER_ENDED, lParam is a
// heap copy of the thread's FetchRecord that the receiver owns: it takes it
// with TakeReportRecord and frees it, also when it handles the report after
// the send has timed out, so it never reads a record the thread has reused.
// WM_TASK_WORKER_ENDED carries the TaskWorker itself.
//
// An item taken from the file queue for work is in flight until its last
// report (IsFinalReport) has been handled, so the run cannot end while the
// receiver still works on that report (scanning its page may queue new
// links).  EndItemFlight ends it, once for each item: the receiver when it
// has handled the item's last report, the sender when that report could
// not be delivered, the thread when it ends with an item it did not report.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/fetch_record.h"

namespace ov {

constexpr uint32_t WM_TASK_CONNECTED = 0x801;
constexpr uint32_t WM_TASK_REQUEST = 0x803;
constexpr uint32_t WM_TASK_PROGRESS = 0x804;
constexpr uint32_t WM_TASK_STORED = 0x805;
constexpr uint32_t WM_TASK_UNCHANGED = 0x806;
constexpr uint32_t WM_TASK_FILTERED = 0x807;
constexpr uint32_t WM_TASK_WORKER_ENDED = 0x808;
// The URL could not be had and was dropped; the record's `failure` says
// why.  The run goes on.
constexpr uint32_t WM_TASK_DROPPED = 0x809;

constexpr uint32_t kReportTimeoutMs = 5000;

bool IsRecordReport(uint32_t message);

// Sends one report of `record`.  Returns whether the thread goes on: false
// only for a delivered 0 answer to WM_TASK_REQUEST or WM_TASK_PROGRESS,
// and for those two, unsent, while the task's transfers are to end at
// once (EndsTransfersNow).
bool Report(uint32_t message, const FetchRecord& record, uint32_t timeoutMs = kReportTimeoutMs);

// The thread's last report, carrying its record.
void ReportWorkerEnded(MessageTarget* window, uint32_t threadId, TaskWorker* worker,
                       uint32_t timeoutMs = kReportTimeoutMs);

// The last report of an item: stored, unchanged, filtered or dropped.
bool IsFinalReport(uint32_t message);

// A report's record copy as its receiver holds it.
using ReportRecord = std::unique_ptr<FetchRecord>;

// Receiver side: takes ownership of the record copy of a report.
ReportRecord TakeReportRecord(intptr_t lParam);

// Ends the flight of the item at `path` in `task`'s file queue (see the top
// of this file).  Nothing without a task.
void EndItemFlight(TaskWorker* task, std::string_view path);

// Receiver side: a record report that is not handled (the receiver is
// closing) is freed, and ends its item's flight when it is the item's last.
void DropReport(uint32_t message, intptr_t lParam);

}  // namespace ov
