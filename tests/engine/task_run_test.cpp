#include "engine/task_run.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/task.h"

namespace ov {
namespace {

// clang-format off
constexpr int32_t kStates[] = {kStateIdle, kStateRunning, kStateSuspended, kStateStopRequested,
                               kStateFinished, kStateWaiting, kStateDeleteRequested, kStateNoConnection,
                               kStateConnectionLost, kStateConnectionTimedOut, kStateConnectFailed, kStateFailed,
                               kStateStoppingNow};
// clang-format on
constexpr int kStateCount = sizeof(kStates) / sizeof(kStates[0]);

// One cell: the state the event leads to, or refused.
constexpr int32_t X = -1;
constexpr uint32_t kStopSoon = kRunActionSignalStop | kRunActionEndTransfersSoon;
// Abbreviations for the columns, in the order of kStates.
constexpr int32_t Run = kStateRunning, Sus = kStateSuspended, Stp = kStateStopRequested, Fin = kStateFinished,
                  Wai = kStateWaiting, Del = kStateDeleteRequested, Off = kStateNoConnection,
                  Los = kStateConnectionLost, Tim = kStateConnectionTimedOut, Cnf = kStateConnectFailed,
                  Fai = kStateFailed, Now = kStateStoppingNow;

struct Row {
  RunEvent event;
  int32_t to[kStateCount];  // for each of kStates
  uint32_t actions;         // of every allowed cell of the row
};

// Every event from every state.  While a stopped run's transfers are
// ended at once (StoppingNow), the failures that causes and the requests
// that would let its files go on are refused, and it ends as stopped.
// clang-format off
//                       Idle Running Suspended StopRequested Finished Waiting DeleteRequested
//                       NoConnection ConnectionLost ConnectionTimedOut ConnectFailed Failed StoppingNow
const Row kTable[] = {
    {RunEvent::Listed, {Wai, X, X, X, X, X, X, X, X, X, X, X, X}, kRunActionNone},
    {RunEvent::Start, {Run, X, Run, Run, Run, Run, X, Run, Run, Run, Run, Run, Run}, kRunActionNone},
    {RunEvent::Suspend, {Sus, Sus, Sus, Sus, Sus, Sus, Sus, Sus, Sus, Sus, Sus, Sus, X}, kRunActionSignalStop},
    {RunEvent::Resume, {X, X, Run, X, X, X, X, X, X, X, X, X, X}, kRunActionGoOn},
    // A stop, and a delete, end the transfers still running once they have
    // waited long enough; a second stop at once.
    {RunEvent::Stop, {Stp, Stp, Stp, Stp, Stp, Stp, Stp, Stp, Stp, Stp, Stp, Stp, X}, kStopSoon},
    {RunEvent::StopNow, {X, X, X, Now, X, X, X, X, X, X, X, X, Now}, kRunActionSignalStop | kRunActionEndTransfersNow},
    {RunEvent::Delete, {Del, Del, Del, Del, Del, Del, Del, Del, Del, Del, Del, Del, Del}, kStopSoon},
    {RunEvent::TimeLimit, {X, Run, Sus, X, X, X, X, X, X, X, X, X, X}, kRunActionSignalStop},
    {RunEvent::Offline, {Off, Off, Off, Off, Off, Off, Off, Off, Off, Off, Off, Off, X}, kRunActionSignalStop},
    {RunEvent::CannotConnect, {Cnf, Cnf, Cnf, Cnf, Cnf, Cnf, Cnf, Cnf, Cnf, Cnf, Cnf, Cnf, X}, kRunActionSignalStop},
    {RunEvent::ConnectionLost, {Los, Los, Los, Los, Los, Los, Los, Los, Los, Los, Los, Los, X}, kRunActionSignalStop},
    {RunEvent::TimedOut, {Tim, Tim, Tim, Tim, Tim, Tim, Tim, Tim, Tim, Tim, Tim, Tim, X}, kRunActionSignalStop},
    {RunEvent::Failed, {Fai, Fai, Fai, Fai, Fai, Fai, Fai, Fai, Fai, Fai, Fai, Fai, X}, kRunActionSignalStop},
    // A run that ran out of work is finished, a failure is over (Finished);
    // the user's requests, a lost connection and a time-out stay.
    {RunEvent::Ended, {Fin, Fin, Sus, Stp, Fin, Wai, Del, Fin, Los, Tim, Fin, Fin, Stp}, kRunActionNone},
    {RunEvent::Reconnect, {X, X, X, X, X, X, X, X, Wai, Wai, X, X, X}, kRunActionNone},
    // A task whose folder another run writes waits, unless it runs or goes.
    {RunEvent::FolderBusy, {Wai, X, Wai, Wai, Wai, Wai, X, Wai, Wai, Wai, Wai, Wai, X}, kRunActionNone},
    {RunEvent::ThreadStarted, {Run, Run, Run, Run, Run, Run, Run, Run, Run, Run, Run, Run, Run}, kRunActionNone},
    {RunEvent::ThreadCannotConnect, {Cnf, Cnf, Cnf, Cnf, Cnf, Cnf, Cnf, Cnf, Cnf, Cnf, Cnf, Cnf, Cnf}, kRunActionNone},
    {RunEvent::SwitchedOff, {Stp, Stp, Stp, Stp, Stp, Stp, Stp, Stp, Stp, Stp, Stp, Stp, Stp}, kRunActionEndThread},
};
// clang-format on

TEST(NextRunState, EveryEventFromEveryState) {
  std::vector<bool> seen(static_cast<size_t>(RunEvent::kCount), false);
  for (const Row& row : kTable) {
    seen[static_cast<size_t>(row.event)] = true;
    for (int i = 0; i < kStateCount; ++i) {
      const int32_t from = kStates[i];
      const RunTransition t = NextRunState(from, row.event);
      const char* cell = RunEventName(row.event);
      EXPECT_EQ(t.from, from) << cell << " from " << TaskStateName(from);
      if (row.to[i] == X) {
        EXPECT_FALSE(t.allowed) << cell << " from " << TaskStateName(from);
        EXPECT_EQ(t.to, from) << cell << " from " << TaskStateName(from);
        EXPECT_EQ(t.actions, kRunActionNone) << cell << " from " << TaskStateName(from);
      } else {
        EXPECT_TRUE(t.allowed) << cell << " from " << TaskStateName(from);
        EXPECT_EQ(t.to, row.to[i]) << cell << " from " << TaskStateName(from) << " to "
                                   << TaskStateName(t.to);
        EXPECT_EQ(t.actions, row.actions) << cell << " from " << TaskStateName(from);
      }
    }
  }
  for (size_t e = 0; e < seen.size(); ++e) EXPECT_TRUE(seen[e]) << RunEventName(static_cast<RunEvent>(e));
}

// An event of the task changes every record and stops the queue; an event
// of one record changes it alone; a refused one changes nothing.
TEST(ApplyRunEvent, ReachesTheWholeChainOrOneRecord) {
  Task task;
  auto* extra = new TaskWorker(&task);
  task.AppendToChain(extra);
  ASSERT_TRUE(ApplyRunEvent(&task, RunEvent::Listed).allowed);
  EXPECT_EQ(extra->state.load(), kStateWaiting);

  const RunTransition started = ApplyRunEvent(extra, RunEvent::ThreadStarted);
  EXPECT_EQ(extra->state.load(), kStateRunning);
  EXPECT_EQ(task.state.load(), kStateWaiting);
  UndoRunEvent(extra, started);
  EXPECT_EQ(extra->state.load(), kStateWaiting);

  EXPECT_FALSE(ApplyRunEvent(extra, RunEvent::Listed).allowed);  // decided by the Task: Waiting
  EXPECT_FALSE(task.stopRequested->IsSet());
  EXPECT_FALSE(ApplyRunEvent(&task, RunEvent::TimeLimit).allowed);
  EXPECT_FALSE(task.stopRequested->IsSet());

  // From an extra thread: the Task and every record, and the queue stops.
  const RunTransition lost = ApplyRunEvent(extra, RunEvent::ConnectionLost);
  EXPECT_EQ(lost.from, kStateWaiting);
  EXPECT_EQ(task.state.load(), kStateConnectionLost);
  EXPECT_EQ(extra->state.load(), kStateConnectionLost);
  EXPECT_TRUE(task.stopRequested->IsSet());

  ASSERT_TRUE(ApplyRunEvent(extra, RunEvent::SwitchedOff).allowed);
  EXPECT_TRUE(extra->endEvent->IsSet());
  EXPECT_FALSE(task.endEvent->IsSet());
  EXPECT_EQ(task.state.load(), kStateConnectionLost);
  EXPECT_EQ(extra->state.load(), kStateStopRequested);

  ASSERT_TRUE(task.UnlinkFromChain(extra));
  delete extra;
}

}  // namespace
}  // namespace ov
