// Task and TaskWorker: one record type for a task and its download threads.
//
// Every download thread works on a TaskWorker.  The first record of a chain
// is the Task itself: it owns the three URL lists and the settings, and is
// what the task list shows.  Up to three further records are chained behind
// it; each carries a copy of the settings and shares the Task's lists and
// events.
//
// Threads: the window thread creates, chains, edits and frees records; each
// download thread reads its own record and changes its `state`, or its
// chain's, through ApplyRunEvent.  Fields that both touch are atomics or
// are reached through the settings lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/link_fixes.h"
#include "engine/task_run.h"
#include "engine/task_state.h"
#include "engine/url_list.h"
#include "platform/event.h"
#include "platform/http.h"
#include "platform/message_target.h"
#include "platform/thread.h"
#include "tasks/task_settings.h"

namespace ov {

class HttpSession;

// The texts a run derives from the settings (host of the start URL, the
// start page's path and local file).  They travel with the settings.
struct RunTexts {
  char hostName[256] = {};        // host of startUrl, set when the task is validated
  char startPath[256] = {};       // path and query of the start URL, set at start
  char startLocalPath[260] = {};  // local file of the start page, set at start
};

// What a download thread reads of its record's settings, copied under the
// record's lock so that the window may edit the settings meanwhile.
struct WorkerSettings {
  TaskSettings settings;
  RunTexts texts;
};

class TaskWorker;
using Task = TaskWorker;

class TaskWorker {
 public:
  // A Task: its own head, with new lists, default settings and state Idle.
  TaskWorker();
  // An extra record for `head`'s chain: a copy of its settings and state,
  // its lists and events, and a new endEvent.  Not chained yet.
  explicit TaskWorker(Task* head);
  ~TaskWorker();
  TaskWorker(const TaskWorker&) = delete;
  TaskWorker& operator=(const TaskWorker&) = delete;

  bool IsHead() const { return task == this; }

  // --- Settings ------------------------------------------------------------
  // Window thread: the settings as they stand (the window is their only writer).
  const TaskSettings& settings() const { return shared_.settings; }
  const RunTexts& texts() const { return shared_.texts; }
  // Any thread: a consistent copy.
  WorkerSettings Snapshot() const;
  // Window thread: changes the settings under the lock.
  template <typename F>
  void EditSettings(F&& edit) {
    std::lock_guard<std::mutex> g(settingsLock_);
    edit(shared_.settings, shared_.texts);
  }
  // Every settings field of `source` except storageName, with the run
  // texts; lastSuccessTime becomes 0.  Entry ids are not copied.
  void CopySettingsFrom(const TaskWorker& source);
  void CopySettingsFrom(const TaskSettings& source);

  // Waits up to timeoutMs for work: 1 when work is there and neither the
  // task's stop event nor this record's endEvent is set, else 0 (also at
  // once when the run has drained: nothing queued, nothing in flight).
  int WaitForWork(uint32_t timeoutMs);

  // --- What a run learns (kept in the Task; any thread) ---------------------
  // Cleared when the Task's thread starts a run.
  void ResetRunFindings();
  // Why the run ended badly: "<URL>: <reason>", and the failure's code
  // (an HTTP status or an error code; 0 when there is none).  The first
  // note wins.
  void NoteRunFailure(const std::string& text, uint32_t code = 0);
  std::string RunFailure() const;
  uint32_t RunFailureCode() const;
  // The start URL redirected to another host or scheme: the top URL with
  // that scheme and host ("https://www.example.org/dir/"), which is in range
  // as the typed one is.  Empty when the start URL did not redirect so.
  void SetRedirectedTop(const std::string& topUrl);
  std::string RedirectedTop() const;
  // Some request of this run over the start connection was answered.
  std::atomic<bool> startAnswered{false};
  // The start host's connection-level failures since its last answer, over
  // every thread of the run (JudgeTransportFailure).
  std::atomic<uint32_t> startSilentInARow{0};
  // When the transfers still running end: a stop's wait (EndTransfers).
  // Every connection of the run's threads ends by it.
  HttpDeadline transfersEnd;

  // --- The chain ------------------------------------------------------------
  // Download threads walk the chain (to mark the task) while the window
  // appends and frees records, so every walk and every change of `next`
  // holds the Task's chain lock.
  void AppendToChain(TaskWorker* worker);
  // Unlinks a further record (never the Task itself); false when not found.
  bool UnlinkFromChain(TaskWorker* worker);
  int ChainLength();
  // The record at `index` (0 = the Task), or null.
  TaskWorker* ChainAt(int index);
  template <typename F>
  void ForEachInChain(F&& f) {
    std::lock_guard<std::mutex> g(task->chainLock_);
    for (TaskWorker* w = task; w; w = w->next) f(w);
  }

  // --- Run-time fields --------------------------------------------------------
  TaskWorker* next = nullptr;            // guarded by the Task's chain lock
  Task* task = nullptr;                  // head of the chain; the Task points to itself
  std::unique_ptr<Thread> thread;        // the running thread; reset by the window after its end report
  std::atomic<uint32_t> threadId{0};     // identifies the thread in every report
  MessageTarget* notifyWindow = nullptr; // receives the reports; set before threads start
  UrlList* fileQueue = nullptr;          // shared by the chain
  UrlList* filteredList = nullptr;
  UrlList* downloadedList = nullptr;
  Event* workAvailable = nullptr;        // the file queue's notEmpty
  Event* stopRequested = nullptr;        // the file queue's stopEvent
  std::unique_ptr<Event> endEvent;       // manual-reset; set to end this one thread
  std::atomic<int32_t> state{kStateIdle};  // TaskState; changed only by ApplyRunEvent (task_run.h)
  HttpSession* session = nullptr;        // the program's shared session; set before threads start
  uint32_t scheduleEntryId = 0;          // window thread only
  uint32_t timerEntryId = 0;             // window thread only
  std::optional<SYSTEMTIME> missedStart;  // window thread only: the once-only start made up for
  LinkFixes linkFixes;                   // the receiver's (Snapshot: any thread); the Task's: links mended at the run's end
  RunFailedUrls failedUrls;              // the receiver's; the Task's: what failed in this run

  // --- Statistics (written by the window from progress reports) -------------
  char currentPath[256] = {};            // window thread only
  std::atomic<uint64_t> bytesReceived{0};
  std::atomic<uint32_t> bytesPerSecond{0};
  std::atomic<uint64_t> contentLength{0};
  std::atomic<int32_t> priorityValue{2};

 private:
  mutable std::mutex settingsLock_;  // guards shared_ against the window's edits
  std::mutex chainLock_;             // the Task's: guards every `next` of its chain
  WorkerSettings shared_;
  mutable std::mutex findingsLock_;  // guards the two texts below
  std::string runFailure_, redirectedTop_;
  uint32_t runFailureCode_ = 0;  // guarded by findingsLock_
  // Only in the Task: the lists of the chain.
  std::unique_ptr<UrlList> ownFileQueue_, ownFilteredList_, ownDownloadedList_;
};

}  // namespace ov
