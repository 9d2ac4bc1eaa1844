#include "engine/task_run.h"

#include "engine/task.h"

namespace ov {

namespace {

bool IsThreadEvent(RunEvent event) {
  return event >= kThreadEvents;
}

// The failures that end a run by themselves: the run ends as failed and
// its final state is Finished (a lost connection or a time-out keeps its
// state, which may ask for a reconnection).
bool IsEndedBadly(int32_t state) {
  switch (state) {
    case kStateRunning:
    case kStateSuspended:
    case kStateStopRequested:
    case kStateFinished:
    case kStateWaiting:
    case kStateDeleteRequested:
    case kStateConnectionLost:
    case kStateConnectionTimedOut:
      return false;
    default:
      return true;
  }
}

RunTransition To(int32_t from, int32_t to, uint32_t actions = kRunActionNone) {
  return {true, from, to, actions};
}
RunTransition Refused(int32_t from) {
  return {false, from, from, kRunActionNone};
}

}  // namespace

const char* RunEventName(RunEvent event) {
  switch (event) {
    case RunEvent::Listed:
      return "Listed";
    case RunEvent::Start:
      return "Start";
    case RunEvent::Suspend:
      return "Suspend";
    case RunEvent::Stop:
      return "Stop";
    case RunEvent::Delete:
      return "Delete";
    case RunEvent::TimeLimit:
      return "TimeLimit";
    case RunEvent::Offline:
      return "Offline";
    case RunEvent::CannotConnect:
      return "CannotConnect";
    case RunEvent::ConnectionLost:
      return "ConnectionLost";
    case RunEvent::TimedOut:
      return "TimedOut";
    case RunEvent::Failed:
      return "Failed";
    case RunEvent::Ended:
      return "Ended";
    case RunEvent::Reconnect:
      return "Reconnect";
    case RunEvent::ThreadStarted:
      return "ThreadStarted";
    case RunEvent::ThreadCannotConnect:
      return "ThreadCannotConnect";
    case RunEvent::SwitchedOff:
      return "SwitchedOff";
    case RunEvent::kCount:
      break;
  }
  return "Unknown";
}

RunTransition NextRunState(int32_t from, RunEvent event) {
  switch (event) {
    case RunEvent::Listed:
      // Only a new task enters the list.
      return from == kStateIdle ? To(from, kStateWaiting) : Refused(from);
    case RunEvent::Start:
      // A running run is not started again; a task being deleted never.
      // (The head thread's ThreadStarted makes it Running.)
      if (from == kStateRunning || from == kStateDeleteRequested) return Refused(from);
      return To(from, kStateRunning);
    // The user's requests and a thread's failure are taken whatever the
    // state: the last one written says how the run ends.
    case RunEvent::Suspend:
      return To(from, kStateSuspended, kRunActionSignalStop);
    case RunEvent::Stop:
      return To(from, kStateStopRequested, kRunActionSignalStop);
    case RunEvent::Delete:
      return To(from, kStateDeleteRequested, kRunActionSignalStop);
    case RunEvent::TimeLimit:
      // Only the queue stops; the state stays, so the run ends as finished.
      if (from == kStateRunning || from == kStateSuspended) return To(from, from, kRunActionSignalStop);
      return Refused(from);
    case RunEvent::Offline:
      return To(from, kStateNoConnection, kRunActionSignalStop);
    case RunEvent::CannotConnect:
      return To(from, kStateConnectFailed, kRunActionSignalStop);
    case RunEvent::ConnectionLost:
      return To(from, kStateConnectionLost, kRunActionSignalStop);
    case RunEvent::TimedOut:
      return To(from, kStateConnectionTimedOut, kRunActionSignalStop);
    case RunEvent::Failed:
      return To(from, kStateFailed, kRunActionSignalStop);
    case RunEvent::Ended:
      // A run still Running ran out of work: finished.  A failure is over
      // and the task Finished; every other state stays as the run's end.
      if (from == kStateRunning || IsEndedBadly(from)) return To(from, kStateFinished);
      return To(from, from);
    case RunEvent::Reconnect:
      if (from == kStateConnectionLost || from == kStateConnectionTimedOut) return To(from, kStateWaiting);
      return Refused(from);
    case RunEvent::ThreadStarted:
      return To(from, kStateRunning);
    case RunEvent::ThreadCannotConnect:
      return To(from, kStateConnectFailed);
    case RunEvent::SwitchedOff:
      return To(from, kStateStopRequested, kRunActionEndThread);
    case RunEvent::kCount:
      break;
  }
  return Refused(from);
}

RunTransition ApplyRunEvent(TaskWorker* record, RunEvent event) {
  TaskWorker* decides = IsThreadEvent(event) ? record : record->task;
  int32_t from = decides->state.load(std::memory_order_relaxed);
  RunTransition t = NextRunState(from, event);
  // Threads and the controller write states alike: the state the rule
  // was read for is the one replaced.
  while (t.allowed && !decides->state.compare_exchange_weak(from, t.to, std::memory_order_relaxed)) {
    t = NextRunState(from, event);
  }
  if (!t.allowed) return t;
  if (t.actions & kRunActionSignalStop) decides->fileQueue->SignalStop();
  if (t.actions & kRunActionEndThread) decides->endEvent->Set();
  if (!IsThreadEvent(event)) {
    decides->ForEachInChain([&t, decides](TaskWorker* w) {
      if (w != decides) w->state.store(t.to, std::memory_order_relaxed);
    });
  }
  return t;
}

void UndoRunEvent(TaskWorker* record, const RunTransition& applied) {
  if (!applied.allowed) return;
  int32_t expected = applied.to;
  (void)record->state.compare_exchange_strong(expected, applied.from, std::memory_order_relaxed);
}

}  // namespace ov
