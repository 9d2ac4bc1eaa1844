// TaskController: task control and the handling of the download threads'
// reports, once for every front end.
//
//   TaskController control(services);        // the task list, empty
//   control.ValidateAndAddTask(std::move(task), TaskOrigin::New);
//   control.StartTask(task);                  // or through its schedule
//   ... reports and due messages arrive through HandleMessage ...
//   control.Exit();                           // asks every task to stop
//   control.SaveAll();                        // at shutdown: one replace
//
// It owns the tasks of the task list (in row order) and the TaskRun of
// each, which does what a run does to the task; the controller logs,
// saves, keeps the schedules and timers and tells the front end, which it
// reaches only through TaskUi.  It runs on the thread of its MessageTarget:
// every command is called, and every message handled, one at a time under
// that target's lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/task_ui.h"
#include "engine/link_spot.h"
#include "engine/report.h"
#include "engine/task.h"
#include "engine/task_run.h"
#include "platform/clock.h"
#include "platform/message_target.h"

namespace ov {

class HttpSession;
class Scheduler;
class SettingsFile;

struct ControllerServices {
  TaskUi* ui = nullptr;
  MessageTarget* window = nullptr;   // where the task's threads report
  SettingsFile* settings = nullptr;  // null: nothing is stored
  Scheduler* scheduler = nullptr;    // null: no schedules and no timers
  HttpSession* session = nullptr;    // the program's shared session
  Clock* clock = nullptr;            // SystemClock() when null
};

// Where a task comes from when it enters the list.
enum class TaskOrigin {
  Loaded,  // from the settings file at start-up: not saved again now
  New,     // made by the user (or a dropped URL, or a restart)
};

// The log line texts.
namespace log_text {
constexpr const char* kStarted = "The request %s was started at the ";
constexpr const char* kStored = " was stored in ";
constexpr const char* kUnchanged = "%s was not changed";
constexpr const char* kFiltered = "%s was filtered";
constexpr const char* kFinished = "The request %s was successfully finished at the ";
constexpr const char* kAborted = "The request %s was aborted";
// Before the stored line of a file that was resumed: the first byte fetched.
constexpr const char* kResumed = "%s was resumed from byte ";
// A dropped URL: its whole URL, then the reason ("HTTP 404", ...).
constexpr const char* kDropped = "%s was not stored: ";
// A start put off: the folder is written by another task's run.  The
// waiting task's start URL, then the other task's start URL and element.
constexpr const char* kWaitsForFolder = "The request %s waits: its folder is in use by the running task ";
}  // namespace log_text

class TaskController final : public MessageHandler {
 public:
  explicit TaskController(const ControllerServices& services);
  ~TaskController() override;
  TaskController(const TaskController&) = delete;
  TaskController& operator=(const TaskController&) = delete;

  // --- The task list --------------------------------------------------------
  // Checks the URLs (asking for corrections through the settings sheet),
  // lists the task as waiting and schedules it.  Null when the user
  // cancelled the correction: the task is then freed.
  Task* ValidateAndAddTask(std::unique_ptr<Task> task, TaskOrigin origin);
  const std::vector<Task*>& tasks() const { return order_; }
  Task* selected() const { return selected_; }
  void Select(Task* task);
  // The task by its storage name, or null.
  Task* FindByStorageName(const char* name) const;

  // The default settings record, copied into every new task.
  TaskSettings& defaults() { return defaults_; }
  // A new task from the defaults, ready for the settings sheet.
  std::unique_ptr<Task> NewTask() const;

  // --- Commands -------------------------------------------------------------
  // The Run command: image "running", then StartTask.
  void RunTask(Task* task);
  void StartTask(Task* task);
  void StopTask(Task* task);
  void SuspendTask(Task* task);
  void DeleteTask(Task* task);
  // Queues a stored resource again as forced (asking whether the links of a
  // page are to be refreshed too).
  void RefreshResource(Task* task, const QueueItem& item);
  void ControlThread(Task* task, int workerIndex, bool start);
  void SetThreadPriorityOf(Task* task, int workerIndex, int priorityIndex);
  // The task's settings were confirmed in the settings sheet.  With
  // `scheduleConfirmed` (its Scheduling page was confirmed) the task's
  // schedule is made again at once, as for a new task: its old entry goes
  // and a new one counts from now; a run that goes on is not touched.
  void SettingsConfirmed(Task* task, bool scheduleConfirmed = false);
  // Whether two settings records ask for the same schedule.
  static bool SameSchedule(const TaskSettings& a, const TaskSettings& b);
  // The task's settings were given again from outside (options of the
  // command line for a task the file holds): written only when the file
  // holds them otherwise.
  void SettingsGiven(Task* task);
  // Asks every task to stop (the Exit command).
  void Exit();
  // Shutdown: saves the default record and every task, removing the
  // once-only tasks that have run.  One replace of the file.  False (and
  // the front end told) when it did not reach the disk.
  [[nodiscard]] bool SaveAll();

  // True while any thread of any task runs.
  bool AnyRunning() const;
  // The listed task whose run writes into `task`'s folder (the same folder,
  // or one inside the other), or null.
  Task* FolderUser(Task* task) const;
  // The task `task` waits for before it starts, or null.
  Task* WaitsFor(Task* task) const;

  // --- Messages -------------------------------------------------------------
  intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

 private:
  void OnConnected(const FetchRecord& rec);
  void OnProgress(const FetchRecord& rec);
  void OnResult(uint32_t message, const FetchRecord& rec);
  // The line of an item's last report, with its record as named.
  void LogResult(Task* task, uint32_t message, const FetchRecord& rec);
  void OnWorkerEnded(TaskWorker* worker);
  void OnDue(uint32_t id, int32_t reason);
  // The run's last thread has ended: its lines, history entry and image.
  void EndRun(Task* task, TaskRun& run);
  // The task's run object, made when first asked for.
  TaskRun& RunOf(Task* task);
  void Log(Task* task, const std::string& line);
  bool SaveTask(Task* task);
  // SaveTask without telling the front end; with ifChanged, a task the
  // file holds as it is is not written again.
  bool WriteTask(Task* task, bool ifChanged = false);
  // Tells the front end when the settings file's last write failed.
  bool Saved(bool ok);
  void Free(Task* task);
  bool Listed(const Task* task) const;
  FILETIME LocalNowPlus(uint64_t units) const;
  // The tasks that waited for `ended`'s run to end start now.
  void StartWaiters(Task* ended);

  ControllerServices services_;
  Clock& clock_;
  TaskSettings defaults_;
  std::vector<std::unique_ptr<Task>> owned_;
  std::vector<Task*> order_;  // the rows, in order
  std::map<const Task*, std::unique_ptr<TaskRun>> runs_;
  Task* selected_ = nullptr;
  // Tasks that wait for the end of another task's run (the folder they
  // write is in use): waiter -> the task it waits for.
  std::map<Task*, Task*> waitingFor_;
};

}  // namespace ov
