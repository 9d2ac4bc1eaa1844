// The report protocol between download threads and the window.
//
// A report is a synchronous send with a time-out of 5000 ms; wParam is the
// sending thread's id.  For every message but WM_TASK_WORKER_ENDED, lParam
// is a heap copy of the thread's FetchRecord that the receiver owns: it
// takes it with TakeReportRecord and frees it, also when it handles the
// report after the send has timed out, so it never reads a record the
// thread has reused.  WM_TASK_WORKER_ENDED carries the TaskWorker itself.
#pragma once

#include <cstdint>
#include <memory>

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
// only for a delivered 0 answer to WM_TASK_REQUEST or WM_TASK_PROGRESS.
bool Report(uint32_t message, const FetchRecord& record, uint32_t timeoutMs = kReportTimeoutMs);

// The thread's last report, carrying its record.
void ReportWorkerEnded(MessageTarget* window, uint32_t threadId, TaskWorker* worker,
                       uint32_t timeoutMs = kReportTimeoutMs);

// The last report of an item: stored, unchanged, filtered or dropped.
bool IsFinalReport(uint32_t message);

// A report's record copy as its receiver holds it.  Freeing the copy of an
// item's last report ends the item's flight in its task's file queue, so a
// run cannot end while the receiver still works on that report (scanning
// the page may queue new links).
struct ReportRecordDeleter {
  void operator()(FetchRecord* record) const;
};
using ReportRecord = std::unique_ptr<FetchRecord, ReportRecordDeleter>;

// Receiver side: takes ownership of the record copy of a report.
ReportRecord TakeReportRecord(intptr_t lParam);

}  // namespace ov
