// The download threads of a task.
//
//   StartHeadThread(task);                  // the Task's own thread
//   for (int i = 1; i < threadCount; ++i) AddWorker(task);
//
// Every thread runs WorkerMain on its own TaskWorker: it connects to the
// start host, then takes URLs from the task's file queue, applies the
// limits and filters, probes and fetches each into the mirror, and reports
// every step to the task's notifyWindow.  While it finishes one URL, the
// server already answers the next one's first request (TakeNextAhead in
// worker.cpp).  It ends when the run has drained
// (nothing queued, nothing in flight), after the idle time-out without
// work, when the task is stopped, when its own endEvent is set, or on a
// connection failure, which it spreads to the whole task.  Its last report
// is always WM_TASK_WORKER_ENDED.
#pragma once

#include <cstdint>

#include "engine/task.h"

namespace ov {

class DialUpManager;

// What every download thread of the program shares.  Set before threads
// start; the defaults are the program's.
struct WorkerEnvironment {
  DialUpManager* dialUp = nullptr;    // null: always on line
  uint32_t idleTimeoutMs = 25000;     // a thread without work this long ends
  uint32_t reportTimeoutMs = 5000;    // the time-out of every report
  uint32_t progressIntervalMs = 50;   // the least time between progress reports of a fetch
  uint32_t stopGraceMs = 10000;       // how long a stop lets the transfers still running go on
};
void SetWorkerEnvironment(const WorkerEnvironment& environment);

// The environment's stopGraceMs.
uint32_t StopGraceMs();

// Download threads between their start and their end, over all tasks.
int RunningThreads();

// The thread procedure.  Returns 1.
uint32_t WorkerMain(TaskWorker* worker);

// Resets the file queue for a run, clears the Task's endEvent and starts
// its thread at the task's priority; state Running on success.
bool StartHeadThread(Task* task);
// Starts the thread of the Task again without resetting anything, its
// state included (the refresh command of a task whose thread has ended).
bool RestartHeadThread(Task* task);
// Appends a further worker to the chain and starts its thread.  Null when
// the chain holds four records already or no record could be made; when
// only the thread could not be started, null too, and the record stays in
// the chain without a thread.
TaskWorker* AddWorker(Task* task);

}  // namespace ov
