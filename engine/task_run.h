// The life cycle of a task's runs: the events that change a task's state,
// the one function that applies them, and TaskRun, which takes a run from
// its start through its reports to its end.
//
//   const RunTransition t = ApplyRunEvent(task, RunEvent::Stop);
//   if (!t.allowed) ...  // refused: the state stays t.from
//
//   TaskRun run(task);                     // the controller's, one per task
//   run.Start(window, session, shown);     // Run, or a due start
//   ... run.FinalReport(message, rec, log) for each item's last report ...
//   if (run.ThreadEnded(worker, freed)) { const TaskRun::End end = run.EndRun(clock); ... }
//
// Every change of a state word goes through ApplyRunEvent, from the
// controller's thread and from the download threads alike; NextRunState
// is its rule, a pure function of the state and the event.  A refused
// event changes nothing and says so in its result; nothing is thrown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/task_state.h"

namespace ov {

class Clock;
class HttpSession;
class MessageTarget;
class TaskWorker;
struct FetchRecord;
struct QueueItem;
using Task = TaskWorker;

// What happens to a task or to one of its threads.  The events up to
// RunEvent::kThreadEvents concern the whole task: they change the state of
// every record of its chain, as the Task's own state decides.  The others
// concern one record (one thread) and change its state alone.
enum class RunEvent : uint8_t {
  Listed,          // the task entered the task list: it waits for its start
  Start,           // a run is to start (Run, or its schedule)
  Suspend,         // the threads end after their files; the queue is kept
  Resume,          // Run on a suspended run whose threads still work: they go on
  Stop,            // as Suspend; the queue is emptied when the threads have ended
  StopNow,         // Stop again while files finish: the transfers in progress end now
  Delete,          // the task goes once its threads have ended
  TimeLimit,       // the connection time limit ran out: the queue stops, the run ends as it would
  Offline,         // a thread found the computer off line and no connection could be made
  CannotConnect,   // no request of the run reached the start host
  ConnectionLost,  // the start connection was aborted, reset or dropped
  TimedOut,        // a request over the start connection timed out
  Failed,          // any other failure that ends the run
  Ended,           // the last thread of the run has ended: the final state
  Reconnect,       // a lost connection is retried later: the task waits for it
  FolderBusy,      // its folder is written by another task's run: it waits for that run's end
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
  kRunActionGoOn = 1u << 2,        // the task's stop event is taken back: the threads go on
  // The transfers still running end when the stop has waited StopGraceMs
  // for them (their partial files kept for resume); or at once.
  kRunActionEndTransfersSoon = 1u << 3,
  kRunActionEndTransfersNow = 1u << 4,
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

// Ends the task's transfers still running now, as a stop does once it has
// waited long enough; their URLs go back to the queue and their threads
// end.  Any thread.
void EndTransfers(Task* task);

// Whether a thread of the task's chain runs.
bool ChainHasThreads(Task* task);
// Whether the transfers of `task`'s run are to end at once (Stop asked
// twice): a thread's next request or progress report abandons its file,
// which stays as far as it came, for the next run to resume by range.
bool EndsTransfersNow(const Task* task);

// The URLs that failed in a task's run, by host and key path (ASCII case
// ignored, as the lists compare them): a URL that failed is asked once,
// counted once and listed once in the run, however many pages link it.
// The links to it lead to the web, as for anything else not stored.
// Emptied when a run starts.  Thread: the receiver's.
class RunFailedUrls {
 public:
  // True when the URL was not noted yet.
  bool Note(std::string_view host, std::string_view path);
  [[nodiscard]] bool Has(std::string_view host, std::string_view path) const;
  void Clear() { keys_.clear(); }
  size_t size() const { return keys_.size(); }

 private:
  static std::string Key(std::string_view host, std::string_view path);
  std::unordered_set<std::string> keys_;
};

// TaskRun: one task's runs as its controller drives them.  It owns what a
// run does to the task and its lists: the start (the start page queued,
// the lists cleared, the threads started), Stop, Suspend and Delete, each
// item's last report (its list steps, the mending of its name and of the
// links to it, the scan of its page and the end of its flight), the
// threads' ends and the run's end (the links mended, the final state).
// Logging, saving, schedules and what the front end shows stay with the
// controller, which the results and callbacks here tell what happened.
//
// Thread: the controller's (the thread of its message target, under its
// lock).
class TaskRun {
 public:
  explicit TaskRun(Task* task) : task_(task) {}
  TaskRun(const TaskRun&) = delete;
  TaskRun& operator=(const TaskRun&) = delete;

  // --- Commands ---------------------------------------------------------------
  enum class StartResult {
    Started,      // the threads run
    NotStarted,   // running already, being deleted, URLs that do not crack, or no thread: nothing changed
    Resumed,      // suspended with threads still at work: they go on, the run is Running again
    Deferred,     // the last run's threads still finish their files: this run starts when they have ended
    NoStartPage,  // no local name can be made for the start page under the folder
  };
  // After each thread is started, at its chain index (0: the Task's own).
  using ThreadStarted = std::function<void(int index, TaskWorker* record)>;
  // Names and queues the start page, empties the downloaded and filtered
  // lists and starts the task's threads; the reports go to `window`.
  StartResult Start(MessageTarget* window, HttpSession* session, const ThreadStarted& started);
  enum class StopResult {
    Over,         // the run was over already (suspended, its threads ended): it ends as stopped now
    Stopping,     // the threads end after their files; the run's end empties the queue
    StoppingNow,  // asked again while they finish: the transfers in progress end at once
    Nothing,      // no thread runs and the run was not suspended: only the state changed
  };
  StopResult Stop();
  void Suspend();
  // True when the task may go at once (no thread runs); otherwise it goes
  // when its threads have ended (End::goes).
  bool Delete();
  // Queues `item` again with `flags`; starts the Task's own thread again,
  // its state untouched, when it has none: true then.
  bool Refresh(const QueueItem& item, uint32_t flags, MessageTarget* window, HttpSession* session);
  // The statistics window's switch: a further thread, or the end of the
  // thread of the record at `index`.
  void SwitchThread(int index, bool start);
  // The connection time limit ran out: the queue stops; the run ends as
  // it would have.
  void TimeLimitReached();

  // --- Reports ----------------------------------------------------------------
  // A thread connected: true for the run's first, which starts the run.
  bool Connected();
  // An item's last report: its list steps and the mending of its name;
  // `logged` with the record as named; the scan of its page (then a
  // filtered file fetched by this run goes); the end of its flight.
  void FinalReport(uint32_t message, const FetchRecord& rec,
                   const std::function<void(const FetchRecord&)>& logged);
  // A thread reported its end: its record lets go of the thread, and every
  // further record whose thread has ended is freed (`freed` after each).
  // True when the run's last thread has ended: EndRun follows.
  bool ThreadEnded(TaskWorker* worker, const std::function<void()>& freed);

  // --- The end ----------------------------------------------------------------
  // How a run ended, for its log lines, history entry and image.
  struct End {
    int32_t state = kStateIdle;    // as the history says: Finished for a run that ran out of work
    bool succeeded = false;        // it ran out of work: its lastSuccessTime is set
    bool reconnect = false;        // a lost connection is to be retried: the task waits
    int32_t image = kImageFailed;  // of the task's row
    bool goes = false;             // it was deleted: the task is to be freed
    bool startAgain = false;       // Run was asked while its threads finished
    uint32_t failedUrls = 0;       // URLs dropped for a failure
  };
  // The links mended (to the web for what a stopped run left queued; to
  // the names files were stored under), the final state set, a stopped
  // run's queue emptied.
  End EndRun(Clock& clock);

 private:
  // The scan that the item's last report `message` calls for: the list
  // steps of the links its thread found, or the whole scan here when the
  // thread did not scan.
  void Scan(const FetchRecord& rec, uint32_t message);
  // With browser-ready names: a stored file whose answer proves its name
  // wrong is renamed (by its thread, or here; rec->localPath follows) and
  // the links to it are mended at the run's end.
  void MendName(FetchRecord* rec);

  Task* const task_;
  // The run has logged its start: the first thread to connect starts the
  // run, whichever it is (an extra thread may connect and even store a
  // file before the Task's own thread reports).
  bool started_ = false;
  // Run was asked while the threads of the last run finished their files.
  bool startPending_ = false;
  // The run was resumed while its threads finished their files: one that
  // had seen the suspension may still end, the run goes on without it.
  bool resumed_ = false;
  uint32_t failedUrls_ = 0;  // URLs of this run not stored for a failure
};

}  // namespace ov
