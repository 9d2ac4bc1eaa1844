#include "engine/task.h"

#include <cstring>

namespace ov {

TaskWorker::TaskWorker()
    : task(this),
      endEvent(std::make_unique<Event>(EventReset::Manual)),
      ownFileQueue_(std::make_unique<UrlList>()),
      ownFilteredList_(std::make_unique<UrlList>()),
      ownDownloadedList_(std::make_unique<UrlList>()) {
  fileQueue = ownFileQueue_.get();
  filteredList = ownFilteredList_.get();
  downloadedList = ownDownloadedList_.get();
  workAvailable = fileQueue->notEmpty();
  stopRequested = fileQueue->stopEvent();
}

TaskWorker::TaskWorker(Task* head)
    : task(head),
      notifyWindow(head->notifyWindow),
      fileQueue(head->fileQueue),
      filteredList(head->filteredList),
      downloadedList(head->downloadedList),
      workAvailable(head->workAvailable),
      stopRequested(head->stopRequested),
      endEvent(std::make_unique<Event>(EventReset::Manual)),
      state(head->state.load(std::memory_order_relaxed)),
      session(head->session) {
  shared_ = head->Snapshot();
  shared_.settings.storageName[0] = '\0';
}

TaskWorker::~TaskWorker() = default;

WorkerSettings TaskWorker::Snapshot() const {
  std::lock_guard<std::mutex> g(settingsLock_);
  return shared_;
}

void TaskWorker::CopySettingsFrom(const TaskWorker& source) {
  const WorkerSettings copy = source.Snapshot();
  EditSettings([&](TaskSettings& s, RunTexts& t) {
    s.CopySettingsFrom(copy.settings);
    t = copy.texts;
  });
}

void TaskWorker::CopySettingsFrom(const TaskSettings& source) {
  EditSettings([&](TaskSettings& s, RunTexts&) { s.CopySettingsFrom(source); });
}

void TaskWorker::AppendToChain(TaskWorker* worker) {
  std::lock_guard<std::mutex> g(task->chainLock_);
  TaskWorker* last = task;
  while (last->next) last = last->next;
  last->next = worker;
  worker->next = nullptr;
}

bool TaskWorker::UnlinkFromChain(TaskWorker* worker) {
  std::lock_guard<std::mutex> g(task->chainLock_);
  for (TaskWorker* w = task; w->next; w = w->next) {
    if (w->next == worker) {
      w->next = worker->next;
      worker->next = nullptr;
      return true;
    }
  }
  return false;
}

int TaskWorker::ChainLength() {
  std::lock_guard<std::mutex> g(task->chainLock_);
  int n = 0;
  for (TaskWorker* w = task; w; w = w->next) ++n;
  return n;
}

TaskWorker* TaskWorker::ChainAt(int index) {
  std::lock_guard<std::mutex> g(task->chainLock_);
  if (index < 0) return nullptr;
  TaskWorker* w = task;
  for (int i = 0; w && i < index; ++i) w = w->next;
  return w;
}

int TaskWorker::WaitForWork(uint32_t timeoutMs) {
  // The run's drained event counts as a time-out that came early.
  Event* events[4] = {workAvailable, stopRequested, endEvent.get(), fileQueue->drained()};
  const int which = WaitForAny(events, 4, timeoutMs);
  if (stopRequested->IsSet() || endEvent->IsSet()) {
    // A thread that is leaving must not swallow the wake-up meant for the
    // others: pass it on.
    if (which == 0) workAvailable->Set();
    return 0;
  }
  return which == 0 ? 1 : 0;
}

void TaskWorker::ResetRunFindings() {
  std::lock_guard<std::mutex> g(findingsLock_);
  runFailure_.clear();
  runFailureCode_ = 0;
  redirectedTop_.clear();
  startAnswered.store(false);
  startSilentInARow.store(0);
  transfersEnd.Clear();
}

void TaskWorker::NoteRunFailure(const std::string& text, uint32_t code) {
  std::lock_guard<std::mutex> g(findingsLock_);
  if (!runFailure_.empty()) return;
  runFailure_ = text;
  runFailureCode_ = code;
}

uint32_t TaskWorker::RunFailureCode() const {
  std::lock_guard<std::mutex> g(findingsLock_);
  return runFailureCode_;
}

std::string TaskWorker::RunFailure() const {
  std::lock_guard<std::mutex> g(findingsLock_);
  return runFailure_;
}

void TaskWorker::SetRedirectedTop(const std::string& topUrl) {
  std::lock_guard<std::mutex> g(findingsLock_);
  redirectedTop_ = topUrl;
}

std::string TaskWorker::RedirectedTop() const {
  std::lock_guard<std::mutex> g(findingsLock_);
  return redirectedTop_;
}

}  // namespace ov
