#include "app/task_controller.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <string>
#include <utility>

#include "common/log_time.h"
#include "common/text_helpers.h"
#include "common/url_parts.h"
#include "engine/http_exchange.h"
#include "engine/link_rules.h"
#include "engine/local_name.h"
#include "engine/task_run.h"
#include "engine/url_range.h"
#include "scheduler/scheduler.h"
#include "tasks/settings_file.h"

namespace ov {

namespace {

constexpr uint64_t kMinuteUnits = 600'000'000ULL;
constexpr uint64_t kSecondUnits = 10'000'000ULL;
const std::string kSeparatorLine(63, '-');

std::string Format(const char* pattern, const char* text) {
  std::string out(pattern);
  const size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, text);
  return out;
}

// Whether the URL text has nothing after its host (and port).
bool HasEmptyPath(std::string_view url) {
  const std::string_view rest = FromHostOn(url);
  return rest.find_first_of("/?#") == std::string_view::npos;
}

// How a run ended, for its history entry: "finished: 12 stored, 3
// unchanged, 5 filtered, 1 failed".
std::string RunResultText(int32_t state, Task& task, uint32_t failed) {
  const char* how = "failed";
  switch (state) {
    case kStateFinished: how = "finished"; break;
    case kStateStopRequested:
    case kStateStoppingNow: how = "stopped"; break;
    case kStateSuspended: how = "suspended"; break;
    case kStateDeleteRequested: how = "deleted"; break;
    case kStateNoConnection: how = "off line"; break;
    case kStateConnectFailed: how = "could not connect"; break;
    case kStateConnectionLost: how = "connection lost"; break;
    case kStateConnectionTimedOut: how = "timed out"; break;
    default: break;
  }
  const int stored = task.downloadedList->CountWithFlags(1u);
  const int unchanged = task.downloadedList->Count() - stored;
  return std::string(how) + ": " + std::to_string(stored) + " stored, " + std::to_string(unchanged) +
         " unchanged, " + std::to_string(task.filteredList->Count()) + " filtered, " + std::to_string(failed) +
         " failed";
}

}  // namespace

TaskController::TaskController(const ControllerServices& services)
    : services_(services), clock_(services.clock ? *services.clock : SystemClock()), defaults_(FreshDefaultSettings()) {}

TaskController::~TaskController() {
  // Threads that still run keep their records: those tasks are let go
  // rather than freed under them (the program is ending).
  for (auto& owned : owned_)
    if (ChainHasThreads(owned.get())) (void)owned.release();
}

std::unique_ptr<Task> TaskController::NewTask() const {
  auto task = std::make_unique<Task>();
  task->CopySettingsFrom(defaults_);
  return task;
}

bool TaskController::Listed(const Task* task) const {
  return std::find(order_.begin(), order_.end(), task) != order_.end();
}

Task* TaskController::FindByStorageName(const char* name) const {
  for (Task* t : order_)
    if (EqualsNoCase(t->settings().storageName, name)) return t;
  return nullptr;
}

TaskRun& TaskController::RunOf(Task* task) {
  std::unique_ptr<TaskRun>& run = runs_[task];
  if (!run) run = std::make_unique<TaskRun>(task);
  return *run;
}

void TaskController::Select(Task* task) { selected_ = task && Listed(task) ? task : nullptr; }

FILETIME TaskController::LocalNowPlus(uint64_t units) const {
  return U64ToFileTime(FileTimeToU64(clock_.NowLocal()) + units);
}

void TaskController::Log(Task* task, const std::string& line) {
  // A deleted task's element is gone from the file; a line written for it
  // would bring the element back as a task without settings.
  const bool deleted = task->state.load(std::memory_order_relaxed) == kStateDeleteRequested;
  if (services_.settings && !deleted) services_.settings->AppendLogLine(line.c_str(), task->settings().storageName);
  if (services_.ui) services_.ui->LogLineAdded(task, line.c_str());
}

bool TaskController::SaveTask(Task* task) { return Saved(WriteTask(task)); }

bool TaskController::WriteTask(Task* task, bool ifChanged) {
  if (!services_.settings) return true;
  TaskSettings s = task->settings();
  const char* name = s.storageName[0] ? s.storageName : nullptr;
  const bool written = ifChanged ? services_.settings->SaveTaskSettingsIfChanged(&s, name)
                                 : services_.settings->SaveTaskSettings(&s, name);
  // Saving may have given the task its storage name, also when the write
  // failed: the next write tries again under that name.
  if (std::strcmp(s.storageName, task->settings().storageName) != 0) {
    task->EditSettings([&s](TaskSettings& mine, RunTexts&) { CopyField(mine.storageName, s.storageName); });
  }
  return written;
}

bool TaskController::Saved(bool ok) {
  SettingsFile* file = services_.settings;
  // A file that never opened was reported when it was opened.
  if (ok || file == nullptr || !file->IsOpen()) return true;
  if (services_.ui) {
    services_.ui->SettingsNotSaved(file->writeFailed() ? file->writeError().c_str()
                                                       : "the settings file refused a change");
  }
  return false;
}

// --- The task list ------------------------------------------------------------

Task* TaskController::ValidateAndAddTask(std::unique_ptr<Task> owned, TaskOrigin origin) {
  Task* task = owned.get();
  UrlParts start, top;
  for (;;) {
    const TaskSettings& s = task->settings();
    const bool cracked = CrackUrl(s.startUrl, &start) && CrackUrl(s.topUrl, &top);
    const bool valid = cracked && !start.host.empty() && !top.host.empty() &&
                       UrlRange(s.topUrl).BeginsWithTop(s.startUrl);
    if (valid) break;
    if (!services_.ui || !services_.ui->EditTaskSettings(task, "Correct task's settings")) return nullptr;
  }
  task->EditSettings([&start, &top](TaskSettings& s, RunTexts& t) {
    CopyField(t.hostName, start.host);
    if (HasEmptyPath(s.startUrl)) CopyField(s.startUrl, std::string(s.startUrl) + "/");
    // A top URL that names a folder ends with "/", so that the range and
    // the place of the start page agree (/sub is the folder /sub/, and
    // /subway/ is not in it).
    const bool namesFolder = HasEmptyPath(s.topUrl) || (top.fragment.empty() && NamesFolderPage(top.path));
    if (namesFolder) CopyField(s.topUrl, std::string(s.topUrl) + "/");
  });
  task->notifyWindow = services_.window;
  task->session = services_.session;

  owned_.push_back(std::move(owned));
  order_.push_back(task);
  if (services_.ui) services_.ui->TaskRowAdded(task);
  if (order_.size() == 1) selected_ = task;
  if (services_.ui) services_.ui->TaskImageChanged(task, kImageWaiting);
  // A task the user just made is saved now, so a crash cannot lose it.
  if (origin == TaskOrigin::New) (void)SaveTask(task);
  if (services_.scheduler)
    services_.scheduler->ScheduleTask(
        task, origin == TaskOrigin::Loaded ? MissedStart::CatchUp : MissedStart::Skip);
  (void)ApplyRunEvent(task, RunEvent::Listed);
  (void)RunOf(task);
  return task;
}

namespace {

// Folders compared as the file system names them: case ignored, "/" as
// "\\", one separator at the end.
std::string FolderKey(const char* folder) {
  std::string key = folder;
  for (char& c : key) {
    if (c == '/') c = '\\';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  while (!key.empty() && key.back() == '\\') key.pop_back();
  return key + '\\';
}

}  // namespace

Task* TaskController::FolderUser(Task* task) const {
  const std::string mine = FolderKey(task->settings().storeFolder);
  for (Task* other : order_) {
    if (other == task) continue;
    const int32_t state = other->state.load(std::memory_order_relaxed);
    if (state != kStateRunning && !ChainHasThreads(other)) continue;
    const std::string theirs = FolderKey(other->settings().storeFolder);
    if (mine.rfind(theirs, 0) == 0 || theirs.rfind(mine, 0) == 0) return other;
  }
  return nullptr;
}

Task* TaskController::WaitsFor(Task* task) const {
  const auto it = waitingFor_.find(task);
  return it == waitingFor_.end() ? nullptr : it->second;
}

void TaskController::StartWaiters(Task* ended) {
  std::vector<Task*> waiters;
  for (const auto& [waiter, on] : waitingFor_)
    if (on == ended) waiters.push_back(waiter);
  // In list order, so that of two tasks waiting for one folder the first
  // listed goes first and the other waits again, now for it.
  for (Task* t : order_) {
    if (std::find(waiters.begin(), waiters.end(), t) == waiters.end()) continue;
    waitingFor_.erase(t);
    RunTask(t);
  }
}

void TaskController::Free(Task* task) {
  waitingFor_.erase(task);
  for (auto it = waitingFor_.begin(); it != waitingFor_.end();)
    it = it->second == task ? waitingFor_.erase(it) : std::next(it);
  auto it = std::find(order_.begin(), order_.end(), task);
  if (it != order_.end()) {
    order_.erase(it);
    if (services_.ui) services_.ui->TaskRowRemoved(task);
  }
  if (selected_ == task) selected_ = nullptr;
  runs_.erase(task);
  // Extra records whose threads ended are freed with their task.
  for (TaskWorker* w = task->ChainAt(1); w; w = task->ChainAt(1)) {
    task->UnlinkFromChain(w);
    delete w;
  }
  owned_.erase(std::remove_if(owned_.begin(), owned_.end(), [task](const auto& p) { return p.get() == task; }),
               owned_.end());
}

// --- Commands -------------------------------------------------------------------

void TaskController::RunTask(Task* task) {
  if (services_.ui && Listed(task)) services_.ui->TaskImageChanged(task, kImageRunning);
  StartTask(task);
}

void TaskController::StartTask(Task* task) {
  const TaskSettings& s = task->settings();
  // Two runs writing one folder would write the same files: this one
  // starts when the other has ended.  (Its own threads finishing a file
  // defer the start already.)
  if (Listed(task) && !ChainHasThreads(task)) {
    if (Task* other = FolderUser(task)) {
      if (!ApplyRunEvent(task, RunEvent::FolderBusy).allowed) return;
      if (std::exchange(waitingFor_[task], other) != other)
        Log(task, Format(log_text::kWaitsForFolder, s.startUrl) + other->settings().startUrl + " (" +
                      other->settings().storageName + "), and starts when its run has ended");
      if (services_.ui) {
        services_.ui->TaskImageChanged(task, kImageWaiting);
        services_.ui->RefreshCommandStates();
      }
      return;
    }
  }
  waitingFor_.erase(task);
  const TaskRun::StartResult started =
      RunOf(task).Start(services_.window, services_.session, [this, &s](int index, TaskWorker* w) {
        if (!services_.ui) return;
        if (index == 0) {
          services_.ui->ShowPriority(0, s.threadPriority);
          services_.ui->RefreshCommandStates();
        } else {
          services_.ui->ShowThreadActive(index, true);
          services_.ui->ShowPriority(index, w->settings().threadPriority);
        }
      });
  if (!services_.ui || !Listed(task)) return;
  // No file name can be made under this folder: nothing to start.
  if (started == TaskRun::StartResult::NoStartPage) services_.ui->TaskImageChanged(task, kImageFailed);
  // The suspended run goes on: its row and the commands say so at once.
  if (started == TaskRun::StartResult::Resumed) {
    services_.ui->TaskImageChanged(task, kImageRunning);
    services_.ui->RefreshCommandStates();
  }
}

void TaskController::StopTask(Task* task) {
  // A task that waited for another's run waits no more.
  waitingFor_.erase(task);
  const TaskRun::StopResult stopped = RunOf(task).Stop();
  if (services_.ui && Listed(task)) {
    if (stopped == TaskRun::StopResult::Over) services_.ui->TaskImageChanged(task, kImageStopped);
    if (stopped == TaskRun::StopResult::Stopping || stopped == TaskRun::StopResult::StoppingNow)
      services_.ui->TaskStopping(task, true);
  }
  if (services_.ui) services_.ui->RefreshCommandStates();
}

void TaskController::SuspendTask(Task* task) { RunOf(task).Suspend(); }

void TaskController::DeleteTask(Task* task) {
  if (services_.settings) (void)Saved(services_.settings->RemoveTask(task->settings()));
  if (RunOf(task).Delete()) Free(task);
  if (services_.ui) services_.ui->RefreshCommandStates();
}

void TaskController::RefreshResource(Task* task, const QueueItem& item) {
  uint32_t flags = kItemForced;
  if ((item.flags & kItemPage) && services_.ui &&
      !services_.ui->AskYesNo("Refresh", "This will refresh the selected page.\nDo you wish to refresh all incoming links?"))
    flags = kItemForced | kItemNoScan;
  if (RunOf(task).Refresh(item, flags, services_.window, services_.session) && services_.ui && Listed(task))
    services_.ui->TaskImageChanged(task, kImageRunning);
  if (services_.ui) services_.ui->RefreshCommandStates();
}

void TaskController::ControlThread(Task* task, int workerIndex, bool start) {
  RunOf(task).SwitchThread(workerIndex, start);
  if (services_.ui) services_.ui->UpdateAllRows(task);
}

void TaskController::SetThreadPriorityOf(Task* task, int workerIndex, int priorityIndex) {
  if (TaskWorker* w = task->ChainAt(workerIndex)) {
    if (w->thread) {
      w->thread->SetPriority(std::clamp(priorityIndex, 0, kPriorityCount - 1));
      // The rows show the value the thread has now, not the one read at
      // its last report.
      w->priorityValue.store(w->thread->Priority(), std::memory_order_relaxed);
    }
  }
  if (services_.ui) services_.ui->UpdateAllRows(task);
}

bool TaskController::SameSchedule(const TaskSettings& a, const TaskSettings& b) {
  return a.scheduleFlags == b.scheduleFlags && a.scheduleTime.wHour == b.scheduleTime.wHour &&
         a.scheduleTime.wMinute == b.scheduleTime.wMinute && a.scheduleDate.wYear == b.scheduleDate.wYear &&
         a.scheduleDate.wMonth == b.scheduleDate.wMonth && a.scheduleDate.wDay == b.scheduleDate.wDay &&
         a.scheduleWeekday == b.scheduleWeekday && a.scheduleMonthDay == b.scheduleMonthDay;
}

void TaskController::SettingsConfirmed(Task* task, bool scheduleConfirmed) {
  (void)SaveTask(task);
  if (!scheduleConfirmed || !services_.scheduler || !Listed(task)) return;
  // The old entry goes first: a due message of it finds no task.
  if (task->scheduleEntryId) (void)services_.scheduler->RemoveEntry(task->scheduleEntryId);
  task->scheduleEntryId = 0;
  task->missedStart.reset();
  (void)services_.scheduler->ScheduleTask(task, MissedStart::Skip);
}

void TaskController::SettingsGiven(Task* task) { (void)Saved(WriteTask(task, true)); }

void TaskController::Exit() {
  for (Task* t : order_) StopTask(t);
}

bool TaskController::SaveAll() {
  if (!services_.settings) return true;
  SettingsFile* file = services_.settings;
  SettingsFile::UpdateScope all(file);
  // What has not changed since it was saved is not written again.
  bool ok = file->SaveTaskSettingsIfChanged(&defaults_, kDefaultConfigName);
  for (Task* t : order_)
    ok = (t->settings().IsDoneOnce() ? file->RemoveTask(t->settings()) : WriteTask(t, true)) && ok;
  ok = all.End() && ok;
  return Saved(ok);
}

bool TaskController::AnyRunning() const {
  for (const auto& t : owned_)
    if (ChainHasThreads(t.get())) return true;
  return false;
}

// --- Messages -------------------------------------------------------------------

intptr_t TaskController::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case WM_TASK_CONNECTED:
    case WM_TASK_REQUEST:
    case WM_TASK_PROGRESS:
    case WM_TASK_STORED:
    case WM_TASK_UNCHANGED:
    case WM_TASK_FILTERED:
    case WM_TASK_DROPPED: {
      // The record is ours.
      ReportRecord rec = TakeReportRecord(lParam);
      if (!rec || !rec->task) return 1;
      if (message == WM_TASK_CONNECTED) OnConnected(*rec);
      if (message == WM_TASK_PROGRESS) OnProgress(*rec);
      if (IsFinalReport(message)) OnResult(message, *rec);
      return 1;
    }
    case WM_TASK_WORKER_ENDED:
      OnWorkerEnded(reinterpret_cast<TaskWorker*>(lParam));
      return 1;
    case WM_SCHEDULE_DUE:
      OnDue(static_cast<uint32_t>(wParam), static_cast<int32_t>(lParam));
      return 1;
    default:
      return 0;
  }
}

void TaskController::OnConnected(const FetchRecord& rec) {
  Task* task = rec.task;
  if (!RunOf(task).Connected()) return;
  const FILETIME now = clock_.NowLocal();
  const TaskSettings& s = task->settings();
  // A limit of 0 minutes means no limit, as the Dialing page says.
  if (s.connectTimeLimitEnabled && s.connectTimeLimitMin > 0 && services_.scheduler) {
    SYSTEMTIME due;
    if (FileTimeToSystemTime(LocalNowPlus(static_cast<uint64_t>(s.connectTimeLimitMin) * kMinuteUnits), &due))
      task->timerEntryId = services_.scheduler->AddEntry(due, ScheduleKind::At, ScheduleReason::ConnectionTimeLimit);
  }
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(now, &st)) st = SYSTEMTIME{};
  Log(task, Format(log_text::kStarted, s.startUrl) + LogTime(st));
}

void TaskController::OnProgress(const FetchRecord& rec) {
  Task* task = rec.task;
  if (!Listed(task)) return;
  int position = 0;
  TaskWorker* worker = nullptr;
  task->ForEachInChain([&](TaskWorker* w) {
    if (!worker && w->threadId.load() == rec.threadId) worker = w;
    if (!worker) ++position;
  });
  if (!worker || position >= kMaxThreads) return;
  CopyField(worker->currentPath, rec.path);
  worker->bytesReceived.store(rec.bytesReceived, std::memory_order_relaxed);
  worker->bytesPerSecond.store(rec.bytesPerSecond, std::memory_order_relaxed);
  worker->contentLength.store(rec.contentLength, std::memory_order_relaxed);
  const int32_t priority = worker->thread ? worker->thread->Priority() : worker->settings().threadPriority;
  worker->priorityValue.store(priority, std::memory_order_relaxed);
  if (task == selected_ && services_.ui) services_.ui->UpdateThreadRow(rec, priority, position);
}

void TaskController::OnResult(uint32_t message, const FetchRecord& rec) {
  Task* task = rec.task;
  RunOf(task).FinalReport(
      message, rec, [this, task, message](const FetchRecord& named) { LogResult(task, message, named); });
}

void TaskController::LogResult(Task* task, uint32_t message, const FetchRecord& rec) {
  switch (message) {
    case WM_TASK_DROPPED:
      Log(task, Format(log_text::kDropped, RecordUrl(rec).c_str()) + FailureText(rec.failure));
      break;
    case WM_TASK_FILTERED: {
      // The line says which rule refused the URL.
      std::string line = Format(log_text::kFiltered, rec.path);
      if (rec.filterReason != FilterReason::None)
        line += std::string(" (") + FilterReasonText(rec.filterReason) + ")";
      Log(task, line);
      break;
    }
    case WM_TASK_STORED:
      // A file that went on from its local copy says from where.
      if (rec.rangeStart > 0) Log(task, Format(log_text::kResumed, rec.path) + std::to_string(rec.rangeStart));
      Log(task, std::string(rec.path) + log_text::kStored + rec.localPath + ", size=" + std::to_string(rec.contentLength));
      break;
    default:
      Log(task, Format(log_text::kUnchanged, rec.path));
      break;
  }
}

void TaskController::OnWorkerEnded(TaskWorker* worker) {
  Task* task = worker->task;
  TaskRun& run = RunOf(task);
  const bool over = run.ThreadEnded(worker, [this, task] {
    if (services_.ui && task == selected_) services_.ui->UpdateAllRows(task);
  });
  if (over) EndRun(task, run);
}

void TaskController::EndRun(Task* task, TaskRun& run) {
  const TaskRun::End end = run.EndRun(clock_);
  SYSTEMTIME localNow;
  if (!FileTimeToSystemTime(clock_.NowLocal(), &localNow)) localNow = SYSTEMTIME{};
  if (end.succeeded) {
    Log(task, Format(log_text::kFinished, task->settings().startUrl) + LogTime(localNow));
  } else {
    // The reason of a failure follows the line: the URL and what went wrong.
    const std::string failure = task->RunFailure();
    Log(task, Format(log_text::kAborted, task->settings().startUrl) + (failure.empty() ? "" : ": " + failure));
  }
  Log(task, kSeparatorLine);
  const std::string result = RunResultText(end.state, *task, end.failedUrls);
  if (services_.settings) {
    // A finished run's success time is saved with its history entry, in
    // one write, rather than by a second write when the program ends; so
    // is the default record of a file that lacks it (a new one).
    SettingsFile::UpdateScope one(services_.settings);
    bool ok = end.state != kStateFinished || WriteTask(task);
    ok = services_.settings->SaveTaskSettingsIfChanged(&defaults_, kDefaultConfigName) && ok;
    ok = services_.settings->AddToHistory(task->settings(), result) && ok;
    (void)Saved(one.End() && ok);
  }

  const TaskSettings& s = task->settings();
  if (end.reconnect && services_.scheduler) {
    SYSTEMTIME due;
    if (FileTimeToSystemTime(LocalNowPlus(static_cast<uint64_t>(s.redialIntervalSec) * kSecondUnits), &due))
      task->timerEntryId = services_.scheduler->AddEntry(due, ScheduleKind::At, ScheduleReason::ReconnectRetry);
  }

  const bool listed = Listed(task);
  const bool isSelected = task == selected_;
  if (listed && services_.ui) {
    services_.ui->TaskImageChanged(task, end.image);
    if (isSelected) {
      services_.ui->UpdateAllRows(task);
      services_.ui->RefreshCommandStates();
    }
  }
  if (services_.ui) {
    services_.ui->TaskStopping(task, false);
    services_.ui->RunEnded(task);
  }
  // Its folder is free: the tasks that waited for it start, before a Run
  // that was asked of this one meanwhile.
  StartWaiters(task);
  if (end.goes) {
    Free(task);
    if (services_.ui) services_.ui->RefreshCommandStates();
  } else if (end.startAgain && listed) {
    RunTask(task);
  }
}

void TaskController::OnDue(uint32_t id, int32_t reason) {
  if (id == 0) return;
  Task* task = nullptr;
  for (Task* t : order_) {
    if (t->scheduleEntryId == id || t->timerEntryId == id) {
      task = t;
      break;
    }
  }
  if (!task) return;
  switch (static_cast<ScheduleReason>(reason)) {
    case ScheduleReason::ScheduledStart:
      if (task->missedStart && task->scheduleEntryId == id) {
        if (task->state.load(std::memory_order_relaxed) != kStateRunning)
          Log(task, "The start planned for " + LogTime(*task->missedStart) +
                        "was missed while the program was not running; the task starts now, late");
        task->missedStart.reset();
      }
      RunTask(task);
      break;
    case ScheduleReason::ReconnectRetry:
      // A due reconnection starts the task again, as a due start does.
      RunTask(task);
      break;
    case ScheduleReason::ConnectionTimeLimit:
      RunOf(task).TimeLimitReached();
      if (services_.ui) services_.ui->RefreshCommandStates();
      break;
  }
}

}  // namespace ov
