// Scheduler: the list of pending due times and the thread that watches it.
//
//   Scheduler scheduler;                  // or Scheduler scheduler(clock);
//   scheduler.Start(&window);             // posts WM_SCHEDULE_DUE to `window`
//   scheduler.ScheduleTask(task);         // task->scheduleEntryId = id or 0
//   uint32_t timer = scheduler.AddEntry(when, ScheduleKind::At,
//                                       ScheduleReason::ConnectionTimeLimit);
//
// When an entry's due time comes, the scheduler thread posts WM_SCHEDULE_DUE
// with wParam = the entry's id and lParam = its ScheduleReason, and never
// waits for the window.  Every entry that is due is posted in the same
// wake-up.  An entry that fires once is removed when it is posted; a
// repeating one moves on by its interval (a monthly one by the calendar).  The thread wakes when an
// entry is added, at the earliest due time it knows of, and at least every
// 30 s while entries remain.
//
// Each wake-up's work is RunOnce, which the thread calls after every wait;
// a test drives it step by step with a FakeClock instead of starting the
// thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "engine/task.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/message_target.h"
#include "platform/thread.h"
#include "platform/time_types.h"
#include "scheduler/schedule_time.h"

namespace ov {

// The due message; wParam the entry's id, lParam its ScheduleReason.
constexpr uint32_t WM_SCHEDULE_DUE = 5702;

// Why an entry was made; passed through unchanged to the due message.
enum class ScheduleReason : int32_t {
  ScheduledStart = 1,       // a task's own schedule
  ConnectionTimeLimit = 2,  // a running task's connection time is up
  ReconnectRetry = 3,       // time to restore an interrupted connection
};

// One pending due time.  The list is singly linked, newest first.
struct ScheduleEntry {
  ScheduleEntry* next = nullptr;
  uint32_t id = 0;  // the tick count when made, unique during the run; never 0
  ScheduleReason reason = ScheduleReason::ScheduledStart;
  uint64_t dueTime = 0;   // local file time
  uint64_t interval = 0;  // daily, weekly: the span to the next time
  uint16_t monthDay = 0;  // monthly: the day it comes back on (see NextMonthlyDue)
  bool Repeats() const { return interval != 0 || monthDay != 0; }
};

// The longest the thread sleeps while entries remain.
constexpr uint32_t kSchedulerMaxWaitMs = 30000;

class Scheduler {
 public:
  explicit Scheduler(Clock& clock = SystemClock());
  // Stops the thread, then frees every remaining entry.
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // The first scheduled start of a task from its settings: makes the entry
  // (reason ScheduledStart) and stores its id in task->scheduleEntryId, 0
  // when the settings ask for no start now.  Returns the id.  Window thread.
  // A once-only date missed while nothing ran (see MissedStart) starts now
  // and is noted in task->missedStart for the log.
  uint32_t ScheduleTask(Task* task, MissedStart missed = MissedStart::Skip);

  // Adds an entry for `time` of `kind` (see ScheduleKind) and wakes the
  // thread.  Returns its id, or 0 when no entry was made (a time that has
  // passed or does not exist, no memory).  Any thread.
  uint32_t AddEntry(const SYSTEMTIME& time, ScheduleKind kind, ScheduleReason reason);

  // Removes the entry with `id`, wherever it is in the list.  False when
  // there is none.  Any thread.
  bool RemoveEntry(uint32_t id);

  // Copies of the entries, head (newest) first; `next` is null in each.
  std::vector<ScheduleEntry> Entries() const;

  // The receiver of the due messages; set before the thread starts or
  // before RunOnce is driven by hand.
  void SetTarget(MessageTarget* window) { window_ = window; }

  // Sets the target and starts the scheduler thread at time-critical
  // priority (where the platform lets the process raise it).  Called once;
  // false when the thread could not be created or already runs.
  [[nodiscard]] bool Start(MessageTarget* window);

  // Asks the thread to end and waits up to timeoutMs for it.  True when no
  // thread runs any more.  The thread does not start again.
  bool Stop(uint32_t timeoutMs = kWaitInfinite);

  // One wake-up's work: posts the due message for what is due, removes or
  // advances those entries and returns how long to wait before the next
  // wake-up (kWaitInfinite when the list is empty).
  uint32_t RunOnce();

 private:
  void SchedulerThread();
  uint32_t TakeFreeId();  // under lock_

  Clock& clock_;
  MessageTarget* window_ = nullptr;  // set before the thread starts; read by it
  mutable std::mutex lock_;          // guards head_ and usedIds_
  ScheduleEntry* head_ = nullptr;
  std::set<uint32_t> usedIds_;       // every id given out during this run
  Event changed_{EventReset::Auto};  // set by AddEntry: the list has a new entry
  Event stop_{EventReset::Manual};   // set once: the thread is to end
  Thread thread_;
};

}  // namespace ov
