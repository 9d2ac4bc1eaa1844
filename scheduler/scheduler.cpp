#include "scheduler/scheduler.h"

#include <limits>
#include <new>

namespace ov {

Scheduler::Scheduler(Clock& clock) : clock_(clock) {}

Scheduler::~Scheduler() {
  Stop();
  std::lock_guard<std::mutex> g(lock_);
  while (head_) {
    ScheduleEntry* e = head_;
    head_ = e->next;
    delete e;
  }
}

uint32_t Scheduler::ScheduleTask(Task* task, MissedStart missed) {
  ScheduleStart start;
  uint32_t id = 0;
  if (ComputeScheduleStart(task->settings(), clock_, &start, missed))
    id = AddEntry(start.time, start.kind, ScheduleReason::ScheduledStart);
  task->scheduleEntryId = id;
  task->missedStart = id != 0 && start.late ? std::optional<SYSTEMTIME>(start.missed) : std::nullopt;
  return id;
}

// The id is the tick count when that is free; otherwise the next value
// above it that is not 0 and has not been given out during this run.  Every
// id given out is kept, so an id that a task still holds after its entry
// fired is never reused for another task's entry, also after the tick count
// wraps.  The set grows by one small node per entry made, a few per task and
// run.
uint32_t Scheduler::TakeFreeId() {
  uint32_t id = clock_.TickCount();
  while (id == 0 || usedIds_.count(id) != 0) ++id;
  usedIds_.insert(id);
  return id;
}

uint32_t Scheduler::AddEntry(const SYSTEMTIME& time, ScheduleKind kind, ScheduleReason reason) {
  ScheduleEntry* entry = new (std::nothrow) ScheduleEntry;
  if (!entry) return 0;
  entry->reason = reason;

  std::lock_guard<std::mutex> g(lock_);
  DueTime due;
  if (!ComputeDueTime(time, kind, clock_.NowLocal(), &due)) {
    delete entry;
    return 0;
  }
  try {
    entry->id = TakeFreeId();
  } catch (const std::bad_alloc&) {
    delete entry;
    return 0;
  }
  entry->dueTime = due.due;
  entry->interval = due.interval;
  entry->monthDay = due.monthDay;
  entry->next = head_;
  head_ = entry;
  changed_.Set();
  return entry->id;
}

bool Scheduler::RemoveEntry(uint32_t id) {
  std::lock_guard<std::mutex> g(lock_);
  for (ScheduleEntry** link = &head_; *link; link = &(*link)->next) {
    ScheduleEntry* e = *link;
    if (e->id == id) {
      *link = e->next;
      delete e;
      return true;
    }
  }
  return false;
}

std::vector<ScheduleEntry> Scheduler::Entries() const {
  std::vector<ScheduleEntry> out;
  std::lock_guard<std::mutex> g(lock_);
  for (const ScheduleEntry* e = head_; e; e = e->next) {
    out.push_back(*e);
    out.back().next = nullptr;
  }
  return out;
}

bool Scheduler::Start(MessageTarget* window) {
  if (thread_.Running()) return false;
  window_ = window;
  return thread_.Start([this] { SchedulerThread(); }, kPriorityTimeCritical);
}

bool Scheduler::Stop(uint32_t timeoutMs) {
  stop_.Set();
  return thread_.Join(timeoutMs);
}

void Scheduler::SchedulerThread() {
  // 1. Nothing is known yet: wait until an entry is added.
  uint32_t wait = kWaitInfinite;
  Event* const events[] = {&stop_, &changed_};
  for (;;) {
    // 2. Wait for a stop, a new entry or the next due time.  Stop comes
    // first so that it wins when both are set.
    const int woken = WaitForAny(events, 2, wait);
    // 3. A stop ends the thread.
    if (woken == 0) return;
    // 4-8. A new entry or a due time: walk the list.  (The event layer
    // reports a failed wait as a time-out; a walk then sets a fresh wait.)
    wait = RunOnce();
  }
}

uint32_t Scheduler::RunOnce() {
  // 4. The moment of this wake-up.
  const uint32_t startTick = clock_.TickCount();
  const uint64_t now = FileTimeToU64(clock_.NowLocal());
  uint64_t soonest = std::numeric_limits<uint64_t>::max();
  bool empty = false;
  {
    // 5. The walk holds the lock throughout; posting never blocks.
    std::lock_guard<std::mutex> g(lock_);
    // 6. Post everything that is due.  A one-time entry is removed; a
    // repeating one moves on once, and when it is still in the past the
    // unsigned difference below is huge and does not count, so it is posted
    // again at the next wake-up.
    for (ScheduleEntry** link = &head_; *link;) {
      ScheduleEntry* e = *link;
      if (e->dueTime <= now) {
        if (window_) window_->Post(WM_SCHEDULE_DUE, e->id, static_cast<intptr_t>(e->reason));
        if (!e->Repeats()) {
          *link = e->next;
          delete e;
          continue;
        }
        e->dueTime = e->monthDay != 0 ? NextMonthlyDue(e->dueTime, e->monthDay) : e->dueTime + e->interval;
      }
      const uint64_t left = e->dueTime - now;
      if (left < soonest) soonest = left;
      link = &e->next;
    }
    empty = head_ == nullptr;
  }  // 7.

  // 8. The next wait: until the soonest due time, less what this walk took,
  // at most 30 s while entries remain.  Rounded up to whole milliseconds so
  // that an entry due within the millisecond does not spin the thread, and
  // never below 0 when the walk took longer than the time left.
  if (empty) return kWaitInfinite;
  const uint64_t leftMs = soonest / 10'000 + (soonest % 10'000 != 0 ? 1 : 0);
  const uint32_t spentMs = clock_.TickCount() - startTick;
  if (leftMs <= spentMs) return 0;
  const uint64_t waitMs = leftMs - spentMs;
  return waitMs >= kSchedulerMaxWaitMs ? kSchedulerMaxWaitMs : static_cast<uint32_t>(waitMs);
}

}  // namespace ov
