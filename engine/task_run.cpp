#include "engine/task_run.h"

#include <algorithm>
#include <string>
#include <utility>

#include "common/text_helpers.h"
#include "common/url_parts.h"
#include "engine/http_exchange.h"
#include "engine/local_name.h"
#include "engine/page_scanner.h"
#include "engine/report.h"
#include "engine/stored_page_scan.h"
#include "engine/task.h"
#include "engine/worker.h"
#include "platform/clock.h"
#include "platform/files.h"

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
    case kStateStoppingNow:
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
    case RunEvent::Resume:
      return "Resume";
    case RunEvent::Stop:
      return "Stop";
    case RunEvent::StopNow:
      return "StopNow";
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
    case RunEvent::FolderBusy:
      return "FolderBusy";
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
  // A run whose transfers are being ended: the failures that causes, and
  // the requests that would let the files go on, do not count; it ends as
  // stopped.  Run (deferred to its end), Delete and one thread's events
  // are taken as from any state.
  if (from == kStateStoppingNow) {
    switch (event) {
      case RunEvent::Start:
      case RunEvent::Delete:
      case RunEvent::ThreadStarted:
      case RunEvent::ThreadCannotConnect:
      case RunEvent::SwitchedOff:
        break;
      case RunEvent::StopNow:
        return To(from, from, kRunActionSignalStop | kRunActionEndTransfersNow);
      case RunEvent::Ended:
        return To(from, kStateStopRequested);
      default:
        return Refused(from);
    }
  }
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
    case RunEvent::Resume:
      if (from == kStateSuspended) return To(from, kStateRunning, kRunActionGoOn);
      return Refused(from);
    case RunEvent::Stop:
      return To(from, kStateStopRequested, kRunActionSignalStop | kRunActionEndTransfersSoon);
    case RunEvent::StopNow:
      // Only a stopped run's transfers are ended at once.
      if (from == kStateStopRequested)
        return To(from, kStateStoppingNow, kRunActionSignalStop | kRunActionEndTransfersNow);
      return Refused(from);
    case RunEvent::Delete:
      return To(from, kStateDeleteRequested, kRunActionSignalStop | kRunActionEndTransfersSoon);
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
    case RunEvent::FolderBusy:
      // A task that is not running waits for the other run's end.
      if (from == kStateRunning || from == kStateDeleteRequested) return Refused(from);
      return To(from, kStateWaiting);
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
  if (t.actions & kRunActionGoOn) decides->stopRequested->Reset();
  if (t.actions & kRunActionEndThread) decides->endEvent->Set();
  if (t.actions & kRunActionEndTransfersSoon) decides->transfersEnd.EndIn(StopGraceMs());
  if (t.actions & kRunActionEndTransfersNow) decides->transfersEnd.EndIn(0);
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

bool EndsTransfersNow(const Task* task) {
  return task && task->task->state.load(std::memory_order_relaxed) == kStateStoppingNow;
}

void EndTransfers(Task* task) {
  task->transfersEnd.EndIn(0);
}

bool ChainHasThreads(Task* task) {
  bool any = false;
  task->ForEachInChain([&any](TaskWorker* w) { any = any || w->thread != nullptr; });
  return any;
}

// --- RunFailedUrls ---------------------------------------------------------------

std::string RunFailedUrls::Key(std::string_view host, std::string_view path) {
  std::string key = FoldedCopy(host);
  key += '/';  // a path may be empty; the host never holds "/"
  key += FoldedCopy(path);
  return key;
}

bool RunFailedUrls::Note(std::string_view host, std::string_view path) {
  return keys_.insert(Key(host, path)).second;
}

bool RunFailedUrls::Has(std::string_view host, std::string_view path) const {
  return !keys_.empty() && keys_.count(Key(host, path)) != 0;
}

// --- TaskRun: commands ------------------------------------------------------------

TaskRun::StartResult TaskRun::Start(MessageTarget* window, HttpSession* session,
                                    const ThreadStarted& started) {
  if (!NextRunState(task_->state.load(std::memory_order_relaxed), RunEvent::Start).allowed)
    return StartResult::NotStarted;
  const TaskSettings& s = task_->settings();
  if (ChainHasThreads(task_)) {
    // A suspended run whose threads still finish their files goes on with
    // them, topped up to its thread count.
    if (ApplyRunEvent(task_, RunEvent::Resume).allowed) {
      resumed_ = true;
      const int threads = std::clamp(s.threadCount, 1, kMaxThreads);
      int running = 0;
      task_->ForEachInChain([&running](TaskWorker* w) { running += w->thread ? 1 : 0; });
      if (!task_->thread && RestartHeadThread(task_)) {
        ++running;
        if (started) started(0, task_);
      }
      for (; running < threads; ++running) {
        TaskWorker* w = AddWorker(task_);
        if (!w) break;
        if (started) started(task_->ChainLength() - 1, w);
      }
      return StartResult::Resumed;
    }
    // The threads of a stopped run still finish their files on the
    // record: the new run starts when the last of them has ended.
    startPending_ = true;
    return StartResult::Deferred;
  }
  UrlParts start, top;
  if (!CrackUrl(s.startUrl, &start) || !CrackUrl(s.topUrl, &top)) return StartResult::NotStarted;
  std::string local;
  if (!StartPageLocalName(s.storeFolder, start.path, top.path, &local,
                          (s.filterFlags & kFilterBrowserNames) != 0))
    return StartResult::NoStartPage;
  task_->EditSettings([&](TaskSettings&, RunTexts& t) {
    CopyField(t.startPath, start.path);
    CopyField(t.startLocalPath, local);
  });
  const UrlScheme scheme = start.kind == UrlScheme::Https ? UrlScheme::Https : UrlScheme::Http;
  task_->fileQueue->Add(start.path.c_str(), local.c_str(), task_->texts().hostName, 0, 0, scheme,
                        start.explicitPort ? start.port : 0);
  task_->downloadedList->Clear();
  task_->filteredList->Clear();
  task_->linkFixes.Clear();
  task_->failedUrls.Clear();
  task_->notifyWindow = window;
  task_->session = session;

  started_ = false;
  resumed_ = false;
  // The head thread's start makes the task Running (ThreadStarted).
  if (!StartHeadThread(task_)) return StartResult::NotStarted;
  if (started) started(0, task_);
  const int threads = std::clamp(s.threadCount, 1, kMaxThreads);
  for (int i = 1; i < threads; ++i) {
    TaskWorker* w = AddWorker(task_);
    if (!w) break;
    if (started) started(i, w);
  }
  return StartResult::Started;
}

TaskRun::StopResult TaskRun::Stop() {
  const int32_t state = task_->state.load(std::memory_order_relaxed);
  const bool threads = ChainHasThreads(task_);
  // Stop again while the threads finish their files: those end now.
  if (threads && (state == kStateStopRequested || state == kStateStoppingNow)) {
    (void)ApplyRunEvent(task_, RunEvent::StopNow);
    return StopResult::StoppingNow;
  }
  // A suspended run whose threads have all ended has no thread left to end
  // it: it ends as stopped here, as a stopped run does when its last
  // thread ends (its end was logged when it was suspended).
  const bool over = state == kStateSuspended && !threads;
  (void)ApplyRunEvent(task_, RunEvent::Stop);
  if (over) {
    task_->fileQueue->Clear();
    return StopResult::Over;
  }
  return threads ? StopResult::Stopping : StopResult::Nothing;
}

void TaskRun::Suspend() {
  (void)ApplyRunEvent(task_, RunEvent::Suspend);
}

bool TaskRun::Delete() {
  // A task whose threads have not all ended yet (also a suspended or
  // stopped one that is finishing its current file) goes when they have.
  if (task_->state.load(std::memory_order_relaxed) == kStateRunning || ChainHasThreads(task_)) {
    (void)ApplyRunEvent(task_, RunEvent::Delete);
    return false;
  }
  return true;
}

bool TaskRun::Refresh(const QueueItem& item, uint32_t flags, MessageTarget* window, HttpSession* session) {
  task_->fileQueue->Add(item.path, item.localPath, item.host, 0, flags, item.scheme, item.port);
  if (task_->thread) return false;
  task_->notifyWindow = window;
  task_->session = session;
  started_ = false;
  return RestartHeadThread(task_);
}

void TaskRun::SwitchThread(int index, bool start) {
  if (start) {
    (void)AddWorker(task_);
  } else if (TaskWorker* w = task_->ChainAt(index)) {
    (void)ApplyRunEvent(w, RunEvent::SwitchedOff);
  }
}

void TaskRun::TimeLimitReached() {
  (void)ApplyRunEvent(task_, RunEvent::TimeLimit);
}

// --- TaskRun: reports -------------------------------------------------------------

bool TaskRun::Connected() {
  return !std::exchange(started_, true);
}

void TaskRun::Scan(const FetchRecord& rec, uint32_t message) {
  // The thread that stored the page has scanned it: its links' list steps
  // are left, in page order.
  if (ListStoredLinks(rec.storedWork.get(), task_)) return;
  PageSyntax syntax;
  if (!ScansStoredFile(message, rec, &syntax)) return;
  const TaskSettings& s = task_->settings();
  // A page fetched in this run has the links its server wrote: read
  // against the URL it came from, as a browser reads it (a redirect's
  // target).  A page kept from an earlier run has links rewritten to the
  // place of its local file, which its own path names.
  // (Its path on its own server: the start URL may have led to another.)
  const std::string pageUrl = rec.fetched && rec.finalUrl[0] ? std::string(rec.finalUrl) : RecordUrl(rec);
  ScanPage(s.topUrl, s.storeFolder, pageUrl, rec.localPath, task_, (rec.itemFlags & kItemForced) != 0,
           ScanLimit(), syntax, !rec.fetched);
}

void TaskRun::MendName(FetchRecord* rec) {
  // The thread that stored the file has renamed it already, or not at all.
  std::string renamed;
  if (rec->storedWork) {
    renamed = rec->storedWork->renamedTo;
  } else {
    (void)RenameToFitAnswer(task_->settings(), *rec, &renamed);
  }
  if (renamed.empty()) return;
  task_->linkFixes.Moved(rec->localPath, renamed);
  // The start page that its answer renamed is opened under its new name.
  if (std::string_view(task_->texts().startLocalPath) == rec->localPath)
    task_->EditSettings([&renamed](TaskSettings&, RunTexts& t) { CopyField(t.startLocalPath, renamed); });
  CopyField(rec->localPath, renamed);
}

void TaskRun::FinalReport(uint32_t message, const FetchRecord& rec,
                          const std::function<void(const FetchRecord&)>& logged) {
  if (message == WM_TASK_DROPPED || message == WM_TASK_FILTERED) {
    // Links to what the run did not store lead to the web, not to a
    // local file that is not there (mended when the run ends).  A copy
    // that an earlier run left stays the link's target.
    const bool removed = message == WM_TASK_FILTERED && rec.fetched;
    if (rec.localPath[0] && (removed || !LocalPathExists(rec.localPath)))
      task_->linkFixes.Pointed(rec.localPath, RecordUrl(rec));
  } else if (const LinkFixes::Fix* fix = task_->linkFixes.Find(rec.localPath); fix && !fix->local) {
    // Stored after all (from a later link): its links lead to it again.
    task_->linkFixes.Moved(rec.localPath, rec.localPath);
  }
  if (message == WM_TASK_DROPPED) {
    // Links to it are known from now on; only the user asks it again
    // (Refresh), and that is logged but not counted again.
    if (task_->failedUrls.Note(rec.host, rec.path)) ++failedUrls_;
    if (logged) logged(rec);
  } else if (message == WM_TASK_FILTERED) {
    const std::string key = std::string(rec.host) + rec.path;
    (void)task_->filteredList->AddNew(key.c_str(), rec.localPath, rec.host, 0, 0, rec.scheme, rec.port,
                                      rec.filterReason);
    if (logged) logged(rec);
    Scan(rec, message);
    // Only a file this run wrote goes: a URL refused before its fetch must
    // not take an earlier run's copy with it.
    if (rec.fetched) DeleteLocalFile(rec.localPath);
  } else {
    const bool stored = message == WM_TASK_STORED;
    FetchRecord named = rec;
    if (stored) MendName(&named);
    uint32_t flags = stored ? kItemStored : 0u;
    if (rec.contentClass == kContentPage) flags |= kItemPage;
    (void)task_->downloadedList->AddNew(rec.path, named.localPath, rec.host, rec.contentLength, flags,
                                        rec.scheme, rec.port);
    if (logged) logged(named);
    Scan(named, message);
  }
  EndItemFlight(task_, rec.path);
}

bool TaskRun::ThreadEnded(TaskWorker* worker, const std::function<void()>& freed) {
  if (worker->thread) {
    worker->thread->Detach();
    worker->thread.reset();
  }
  for (int i = 1;;) {
    TaskWorker* w = task_->ChainAt(i);
    if (!w) break;
    if (w->thread) {
      ++i;
      continue;
    }
    task_->UnlinkFromChain(w);
    delete w;
    if (freed) freed();
  }
  const bool over = !task_->thread && !task_->next;
  // Resumed, and the last thread ended all the same (it had seen the
  // suspension before the run went on): the run goes on with the Task's
  // own thread while URLs are queued.
  if (over && resumed_ && task_->state.load(std::memory_order_relaxed) == kStateRunning &&
      task_->fileQueue->Count() > 0 && RestartHeadThread(task_))
    return false;
  return over;
}

// --- TaskRun: the end --------------------------------------------------------------

TaskRun::End TaskRun::EndRun(Clock& clock) {
  // A stopped run fetches nothing of what it still had queued: links to
  // those lead to the web.
  if (task_->state.load(std::memory_order_relaxed) == kStateStopRequested) {
    for (const QueueItem& item : task_->fileQueue->Snapshot()) {
      if (LocalPathExists(item.localPath)) continue;
      FetchRecord where;
      CopyField(where.host, item.host);
      CopyField(where.path, item.path);
      where.scheme = item.scheme;
      where.port = item.port;
      task_->linkFixes.Pointed(item.localPath, RecordUrl(where));
    }
  }
  // Links to files stored under other names than their links were given,
  // or not stored at all.
  task_->linkFixes.Apply(task_->settings().storeFolder,
                         (task_->settings().filterFlags & kFilterBrowserNames) != 0);
  task_->linkFixes.Clear();

  End end;
  // A run still Running ran out of work and is finished; any other keeps
  // the state it ended in for its history (a failure is Finished now).
  const RunTransition ended = ApplyRunEvent(task_, RunEvent::Ended);
  end.succeeded = ended.from == kStateRunning;
  end.state = end.succeeded ? ended.to : ended.from;
  if (end.succeeded)
    task_->EditSettings([&clock](TaskSettings& s, RunTexts&) { s.lastSuccessTime = clock.NowUtc(); });
  end.failedUrls = std::exchange(failedUrls_, 0);
  if (task_->settings().redialEnabled) end.reconnect = ApplyRunEvent(task_, RunEvent::Reconnect).allowed;

  const int32_t now = end.reconnect ? kStateWaiting : ended.to;
  switch (now) {
    case kStateSuspended:
      end.image = kImageSuspended;
      break;
    case kStateStopRequested:
      task_->fileQueue->Clear();
      end.image = kImageStopped;
      break;
    case kStateFinished:
      end.image = end.state == kStateFinished ? kImageFinished : kImageFailed;
      break;
    case kStateWaiting:
      end.image = kImageWaiting;
      break;
    case kStateDeleteRequested:
      end.image = kImageStopped;
      break;
    default:
      end.image = kImageFailed;
      break;  // a lost connection or a time-out, not retried
  }
  end.goes = now == kStateDeleteRequested;
  end.startAgain = std::exchange(startPending_, false) && !end.goes;
  return end;
}

}  // namespace ov
