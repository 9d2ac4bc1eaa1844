// The life cycle of a task's runs: the events that change a task's state,
// the one function that applies them, and TaskRun, which takes a run from
// its start through its reports to its end.
//
//   const RunTransition t = ApplyRunEvent(task, RunEvent::Stop);
//   if (!t.allowed) ...  // refused: the state stays t.from
//
// Every change of a state word goes through ApplyRunEvent, from the
// controller's thread and from the download threads alike; NextRunState
// is its rule, a pure function of the state and the event.  A refused
// event changes nothing and says so in its result; nothing is thrown.
#pragma once

#include <cstdint>

#include "engine/task_state.h"

namespace ov {

class TaskWorker;
using Task = TaskWorker;

// What happens to a task or to one of its threads.  The events up to
// RunEvent::kThreadEvents concern the whole task: they change the state of
// every record of its chain, as the Task's own state decides.  The others
// concern one record (one thread) and change its state alone.
enum class RunEvent : uint8_t {
  Listed,          // the task entered the task list: it waits for its start
  Start,           // a run is to start (Run, or its schedule)
  Suspend,         // the threads end after their files; the queue is kept
  Stop,            // as Suspend; the queue is emptied when the threads have ended
  Delete,          // the task goes once its threads have ended
  TimeLimit,       // the connection time limit ran out: the queue stops, the run ends as it would
  Offline,         // a thread found the computer off line and no connection could be made
  CannotConnect,   // no request of the run reached the start host
  ConnectionLost,  // the start connection was aborted, reset or dropped
  TimedOut,        // a request over the start connection timed out
  Failed,          // any other failure that ends the run
  Ended,           // the last thread of the run has ended: the final state
  Reconnect,       // a lost connection is retried later: the task waits for it
  // --- Events of one record ---
  ThreadStarted,        // the record's thread was started
  ThreadCannotConnect,  // the record's thread could not reach the start host; the others go on
  SwitchedOff,          // the record's thread is switched off from the statistics window
  kCount,
};
constexpr RunEvent kThreadEvents = RunEvent::ThreadStarted;
const char* RunEventName(RunEvent event);

// What an applied event does besides writing the state.
enum RunAction : uint32_t {
  kRunActionNone = 0,
  kRunActionSignalStop = 1u << 0,  // the task's stop event: every thread ends at its next wait
  kRunActionEndThread = 1u << 1,   // the record's endEvent: its thread ends at its next wait
};

struct RunTransition {
  bool allowed = false;
  int32_t from = kStateIdle;
  int32_t to = kStateIdle;  // `from` when refused
  uint32_t actions = kRunActionNone;
};

// The rule: where `event` takes a record in state `from`, and what it does.
[[nodiscard]] RunTransition NextRunState(int32_t from, RunEvent event);

// Applies `event`: for an event of the whole task, to `record`'s Task (its
// state decides) and every record of its chain; for an event of one
// record, to `record` alone.  The actions are done before the other
// records are written.  Any thread.
RunTransition ApplyRunEvent(TaskWorker* record, RunEvent event);
// Takes back `applied` (an event of one record) when nothing changed the
// record's state since: a thread that could not be started.
void UndoRunEvent(TaskWorker* record, const RunTransition& applied);

}  // namespace ov
