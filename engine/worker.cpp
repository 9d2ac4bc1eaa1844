#include "engine/worker.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "common/text_helpers.h"
#include "common/url_parts.h"
#include "dialup/dial_up_manager.h"
#include "engine/browser_name.h"
#include "engine/http_exchange.h"
#include "engine/link_rules.h"
#include "engine/local_name.h"
#include "engine/page_file.h"
#include "engine/page_scanner.h"
#include "engine/pending_page.h"
#include "engine/report.h"
#include "engine/stored_page_scan.h"
#include "engine/task_run.h"
#include "engine/url_range.h"
#include "engine/worker_rules.h"
#include "platform/files.h"
#include "platform/http.h"

namespace ov {

namespace {

std::atomic<int> g_runningThreads{0};
WorkerEnvironment g_environment;

bool IsOnline() { return g_environment.dialUp ? g_environment.dialUp->IsOnline() : true; }
bool ConnectDialUp() { return g_environment.dialUp ? g_environment.dialUp->ConnectDialUp() : true; }
void HangUpDialUp() {
  if (g_environment.dialUp) g_environment.dialUp->HangUpDialUp();
}

// Where a URL is fetched from: a connection is reused only for the same
// scheme, host and port.
struct Server {
  std::string host;
  UrlScheme scheme = UrlScheme::Http;
  uint16_t port = 80;

  bool Same(const QueueItem& item) const {
    const uint16_t itemPort = item.port ? item.port : DefaultPort(item.scheme);
    return EqualsNoCase(host, item.host) && scheme == item.scheme && port == itemPort;
  }
};

// The request for a queue item: what the first request of its URL asks.
UrlRequest RequestFor(const QueueItem& item) {
  UrlRequest request;
  CopyField(request.host, item.host);
  CopyField(request.path, item.path);
  CopyField(request.localPath, item.localPath);
  request.scheme = item.scheme;
  request.port = item.port;
  request.itemFlags = item.flags;
  return request;
}

// In a task's first run, a URL without a local copy, under settings that
// refuse nothing by what a probe tells, is asked for its body at once (no
// file-size limit: the kind and size filter refuses nothing; no
// mirror-size limit that the announced length could reach; nothing to
// compare with a local copy).  Update runs ask every URL with HEAD first.
// A file that an earlier fetch left beside its name is probed first too,
// so it is resumed by range (CheckUpToDate).
bool AsksForTheBodyFirst(const TaskSettings& s, const char* localPath) {
  const bool limitsNeedProbe = s.maxFileSizeMb != 0 || s.maxMirrorSizeMb != 0;
  return !s.HasSucceeded() && !limitsNeedProbe && !IsLocalFile(localPath) &&
         !IsLocalFile(PartialName(localPath).c_str());
}

// A result that is an HTTP status: the server answered.
bool IsAnswer(uint32_t code) {
  return code != 0 && code <= 600;
}

// One download thread's run on its record.
class WorkerRun {
 public:
  explicit WorkerRun(TaskWorker* worker) : w_(worker) {}
  void Run();

 private:
  // Probe: FetchUnprobed found the URL needs its probe after all.
  enum class Outcome { Next, EndThread, Probe };
  // A step of WorkOn either settles the URL (its outcome) or hands it on
  // to the next step (nullopt).
  using Settled = std::optional<Outcome>;

  bool Start();
  Outcome WorkOn();
  // The steps of WorkOn, in their order.
  void BeginUrl();
  Settled Admit();
  Settled Connect();
  Outcome FetchUnprobed();
  Settled ProbeUrl();
  Settled FilterByKindAndSize();
  Settled CheckUpToDate();
  bool ResumesBeside();
  Outcome FetchBody();
  // What the steps share.
  uint32_t FetchInto(PendingPage* page, bool unprobed);
  Outcome Fetched(uint32_t status, const PendingPage* page);
  uint32_t ProbeWith(RequestSentAhead* ahead = nullptr);
  uint32_t ProbeAgain();
  bool AskWithoutTheRenamedExtension();
  bool AskForTheName();
  bool ConnectOther();
  void NoteStartAnswered(bool answered);
  void NoteRedirectedStart();
  Outcome Stored();
  Outcome ProbeFailed(uint32_t status);
  Outcome FetchFailed(uint32_t status);
  Outcome TransportFailed(uint32_t code);
  bool EndedByStop(uint32_t code) const;
  Outcome GiveBackAndEnd();
  Outcome Drop(uint32_t code);
  Outcome EndRun(uint32_t code, RunEvent how);
  bool IsStartItem() const;
  FilterReason WordFilterVerdict();
  void Filtered(FilterReason reason);
  Outcome PageLost();
  bool CommitPageAsFetched();
  void Finish(uint32_t message, std::shared_ptr<StoredFileWork> work = nullptr, std::string* page = nullptr);
  bool ReadKeptPage(LocalFile& local, std::string* page) const;
  void TakeNextAhead();
  bool AskedToEnd() const { return w_->stopRequested->IsSet() || w_->endEvent->IsSet(); }
  void DropItem();

  TaskWorker* const w_;
  FetchRecord rec_;
  WorkerSettings ws_;
  std::string topPath_;
  UrlRange topRange_;
  Server start_;
  std::unique_ptr<HttpSession> ownSession_;
  HttpSession* session_ = nullptr;
  std::unique_ptr<HttpConnection> startConnection_;
  // The connection to another server, kept for the next URL on it.
  std::unique_ptr<HttpConnection> other_;
  Server otherServer_;
  std::unique_ptr<QueueItem> item_;
  bool itemInFlight_ = false;
  UrlList::LimitHold hold_;  // the current item's place under the limits
  // What the steps of WorkOn learn of the current URL, for the steps after.
  struct UrlWork {
    bool forced = false;             // fetched regardless of limits, filters and the local copy
    bool bypassesLimits = false;     // forced, or on the always-download list
    bool overStart = true;           // on the start server
    HttpConnection* over = nullptr;  // another server's connection; null: the start's
    bool rewritten = false;          // a page whose links are rewritten: never resumed
    bool inPlace = false;            // resumed in the local file itself, which is short
  } url_;
  // The current page, fetched whole, until it is committed with its links
  // (Stored); in memory up to the size a page is scanned to.
  PendingPage page_{ScanLimit()};
  // The URL taken up while the current one was still being finished, with
  // its probe when that went ahead (TakeNextAhead).
  std::unique_ptr<QueueItem> next_;
  RequestSentAhead ahead_;
  // The current URL's request that went ahead, until the URL is done: its
  // first request takes it up when it is that one.
  RequestSentAhead itemAhead_;
  // The folders this thread made sure hold no link of someone else's, for
  // this run (FetchOptions::checkedFolders); a link made while the run
  // writes there is not looked for again.
  std::unordered_set<std::string> checkedFolders_;
};

void WorkerRun::Run() {
  // --- Start of the thread ---------------------------------------------------
  // Who sends the reports, for the thread's whole life (Start adds the
  // connection once it is made).
  ReportSender& sender = rec_;
  sender.task = w_->task;
  sender.window = w_->notifyWindow;
  sender.threadId = CurrentThreadId();
  sender.reportTimeoutMs = g_environment.reportTimeoutMs;
  sender.progressIntervalMs = g_environment.progressIntervalMs;
  ws_ = w_->Snapshot();
  g_runningThreads.fetch_add(1);

  if (Start()) {
    // --- Main loop -----------------------------------------------------------
    for (;;) {
      w_->fileQueue->Settle(&hold_, false, 0);  // an item that ended unreported holds nothing
      item_.reset();
      if (next_) {
        if (AskedToEnd()) break;
        item_ = std::move(next_);
      } else {
        if (!w_->WaitForWork(g_environment.idleTimeoutMs)) break;
        item_.reset(w_->fileQueue->TakeForWork());
        if (!item_) continue;
      }
      itemInFlight_ = true;
      const Outcome outcome = WorkOn();
      itemAhead_ = RequestSentAhead{};
      (void)CommitPageAsFetched();  // a page no step took up still gets its name
      if (outcome == Outcome::EndThread) break;
    }
  }

  // --- End of the thread -----------------------------------------------------
  DropItem();
  ahead_ = RequestSentAhead{};
  // A URL taken up but not worked on is still to be fetched, by this run
  // or by the one that resumes it.
  if (next_) w_->fileQueue->PutBack(next_.release());
  other_.reset();
  startConnection_.reset();
  ownSession_.reset();
  if (g_runningThreads.fetch_sub(1) == 1 && ws_.settings.hangUpWhenDone) HangUpDialUp();
  ReportWorkerEnded(rec_.window, rec_.threadId, w_, g_environment.reportTimeoutMs);
}

bool WorkerRun::Start() {
  const TaskSettings& s = ws_.settings;
  UrlParts top, startUrl;
  if (CrackUrl(s.topUrl, &top)) topPath_ = top.path;
  topRange_ = UrlRange(s.topUrl);
  start_.host = ws_.texts.hostName;
  if (CrackUrl(s.startUrl, &startUrl)) {
    start_.scheme = startUrl.kind == UrlScheme::Https ? UrlScheme::Https : UrlScheme::Http;
    start_.port = startUrl.port ? startUrl.port : DefaultPort(start_.scheme);
    if (start_.host.empty()) start_.host = startUrl.host;
  }

  if (s.connectIfOffline && !IsOnline()) ConnectDialUp();
  if (!IsOnline()) {
    (void)ApplyRunEvent(w_->task, RunEvent::Offline);
    return false;
  }

  if (s.useProxy && s.proxyServer[0]) {
    if (w_->session) {
      ownSession_ = w_->session->OpenWithProxy(s.proxyServer);
    } else {
      HttpSessionOptions options;
      options.proxy = s.proxyServer;
      ownSession_ = HttpSession::Open(options);
    }
    session_ = ownSession_.get();
  } else {
    session_ = w_->session;
  }

  HttpEndpoint endpoint;
  endpoint.host = start_.host;
  endpoint.port = start_.port;
  endpoint.secure = start_.scheme == UrlScheme::Https;
  endpoint.login = s.login;
  endpoint.password = s.password;
  if (session_ && !start_.host.empty()) startConnection_ = session_->Connect(endpoint);
  if (!startConnection_) {
    w_->task->NoteRunFailure(std::string(s.startUrl) + ": no connection could be made");
    (void)ApplyRunEvent(w_, RunEvent::ThreadCannotConnect);
    return false;
  }
  startConnection_->SetDeadline(&w_->task->transfersEnd);
  rec_.connection = startConnection_.get();
  Report(WM_TASK_CONNECTED, rec_, g_environment.reportTimeoutMs);
  return true;
}

// `work`: what was done to the stored file already (Stored); made here when
// null, from `page` when the stored file was read already.
void WorkerRun::Finish(uint32_t message, std::shared_ptr<StoredFileWork> work, std::string* page) {
  (void)CommitPageAsFetched();
  const bool kept = message == WM_TASK_STORED || message == WM_TASK_UNCHANGED;
  w_->fileQueue->Settle(&hold_, kept, rec_.contentLength);
  // Reported under the item's own path, whatever was asked for it.
  if (item_) CopyField(rec_.path, item_->path);
  // The stored file is renamed to fit its answer and its page scanned here,
  // at once with the other threads' pages; the receiver only takes the
  // list steps of its links.
  if (message != WM_TASK_DROPPED) {
    rec_.storedWork = work ? std::move(work)
                           : PrepareStoredFile(message, ws_.settings, w_->task->RedirectedTop(),
                                               w_->task->linkFixes.Snapshot(), rec_, nullptr, page);
  }
  Report(message, rec_, g_environment.reportTimeoutMs);
  rec_.storedWork.reset();
  itemInFlight_ = false;  // its receiver ends the flight once it has handled the report
}

// A thread that has stored a URL, or keeps it as it was, takes up its next
// URL before it scans, names and reports this one, and writes the next
// URL's first request, so the server answers while the thread works.  Only
// where nothing else changes: the next URL is the queue's first either way
// (no extension list moves a page's links ahead of it), and the thread is
// not asked to stop.  A URL on another server, or one that may be refused
// before its first request, is taken up without it.
void WorkerRun::TakeNextAhead() {
  const TaskSettings& s = ws_.settings;
  if (next_ || s.queueTopEnabled || s.queueBottomEnabled) return;
  if (AskedToEnd()) return;
  next_.reset(w_->fileQueue->TakeForWork());
  if (!next_ || !start_.Same(*next_)) return;
  // Nothing that WorkOn refuses before a request is asked for: no limit
  // that may be reached, nothing on the skip list.
  if (s.maxFileCount != 0 || s.maxMirrorSizeMb != 0 ||
      RefusedBeforeProbe(s, {next_->localPath, next_->flags, 0, 0}) != FilterReason::None) {
    return;
  }
  // The request WorkOn sends first: the body at once (FetchUnprobed) or the probe.
  const bool bodyAtOnce = AsksForTheBodyFirst(s, next_->localPath);
  ahead_ = SendRequestAhead(startConnection_.get(), bodyAtOnce ? "GET" : "HEAD", RequestFor(*next_));
}

void WorkerRun::DropItem() {
  w_->fileQueue->Settle(&hold_, false, 0);
  if (itemInFlight_) EndItemFlight(w_->task, item_ ? item_->path : std::string_view(rec_.path));
  itemInFlight_ = false;
}

// One URL, step by step.  Each step either settles the URL or hands it on.
WorkerRun::Outcome WorkerRun::WorkOn() {
  BeginUrl();
  if (const Settled settled = Admit()) return *settled;
  if (const Settled settled = Connect()) return *settled;
  if (AsksForTheBodyFirst(ws_.settings, item_->localPath)) {
    const Outcome outcome = FetchUnprobed();
    if (outcome != Outcome::Probe) return outcome;
  }
  if (const Settled settled = ProbeUrl()) return *settled;
  if (const Settled settled = FilterByKindAndSize()) return *settled;
  if (const Settled settled = CheckUpToDate()) return *settled;
  return FetchBody();
}

// The URL's request from its item, under the settings as they are now.
void WorkerRun::BeginUrl() {
  // Taken up by the URL's first request; dropped, with its connection,
  // when that is another one.
  itemAhead_ = std::exchange(ahead_, RequestSentAhead{});
  // The window may change the settings meanwhile; each URL sees them whole.
  ws_ = w_->Snapshot();
  rec_.StartUrl(RequestFor(*item_));
  url_ = UrlWork{};
  url_.forced = (item_->flags & kItemForced) != 0;
}

// Limits and extension lists.  The items in flight count against the
// limits as if they had been stored (UrlList::AdmitToLimits).
WorkerRun::Settled WorkerRun::Admit() {
  const TaskSettings& s = ws_.settings;
  const FilterReason refused = w_->fileQueue->AdmitToLimits(
      [&](int files, uint64_t bytes) {
        return RefusedBeforeProbe(s, {item_->localPath, item_->flags, files, bytes});
      },
      &hold_);
  if (refused != FilterReason::None) {
    Filtered(refused);
    return Outcome::Next;
  }
  url_.bypassesLimits = url_.forced || ExtensionListed(item_->localPath, s.alwaysDownloadExts);
  return std::nullopt;
}

// Another server: its own connection, without the start host's login.
WorkerRun::Settled WorkerRun::Connect() {
  url_.overStart = start_.Same(*item_);
  if (!url_.overStart && !ConnectOther()) return Drop(kInternetCannotConnect);
  url_.over = url_.overStart ? nullptr : other_.get();
  return std::nullopt;
}

// The fetch of a URL asked for its body at once (AsksForTheBodyFirst).
// The GET's 200 answer fills what the probe would have; any other answer
// is handled as the probe's would have been, with the empty file the fetch
// made removed, and a folder URL the server does not know, or a link to a
// local name, goes the probe's way, which asks for the URL the name came
// from.  A body cut short is a fetch failure, as after a probe.
WorkerRun::Outcome WorkerRun::FetchUnprobed() {
  // A page by its name is fetched as a pending page, as after a probe.
  PendingPage* const page = IsPageName(item_->localPath) ? &page_ : nullptr;
  const uint32_t status = FetchInto(page, true);
  const bool answered200 = rec_.httpStatus == 200;
  if (IsLocalFailure(status) || status == kFetchAbandoned || status == kFetchBesideBusy)
    return FetchFailed(status);
  NoteStartAnswered(answered200 || IsAnswer(status));
  if (!answered200) {
    page_.Abandon();
    DeleteLocalFile(item_->localPath);
    const std::string_view path = item_->path;
    if (status == 404 && path.size() >= 2 && path.back() == '/' &&
        NamesFolderPage(path.substr(0, path.size() - 1)))
      return Outcome::Probe;
    if (status == 404 && (item_->flags & kItemFromLocalName)) return Outcome::Probe;
    return ProbeFailed(status);
  }
  if (IsStartItem()) NoteRedirectedStart();
  // Without a mirror-size limit nothing refuses the bytes; they are held
  // as after a probe until the report settles them.
  (void)w_->fileQueue->HoldBytes(0, rec_.contentLength, &hold_);
  // A page cut short is never resumed (its links are rewritten): nothing
  // of it stays beside its name.
  if (status != 200 && rec_.contentClass == kContentPage && !page)
    (void)DeleteLocalFile(PartialName(item_->localPath).c_str());
  return Fetched(status, page);
}

// Probe.  A URL the server does not know may be asked for again under the
// URL its local name came from.
WorkerRun::Settled WorkerRun::ProbeUrl() {
  uint32_t status = ProbeWith(&itemAhead_);
  if (status == 404 && AskWithoutTheRenamedExtension()) status = ProbeAgain();
  if (status == 404 && AskForTheName()) status = ProbeAgain();
  if (status != 200) CopyField(rec_.path, item_->path);
  NoteStartAnswered(IsAnswer(status));
  if (status != 200) return ProbeFailed(status);
  if (IsStartItem()) NoteRedirectedStart();
  return std::nullopt;
}

// Kind and size, by what the probe announced.
WorkerRun::Settled WorkerRun::FilterByKindAndSize() {
  const TaskSettings& s = ws_.settings;
  // The announced bytes join the mirror's size; the bytes of the items
  // ahead of this one may have filled it meanwhile.
  const uint64_t maxMirrorBytes = url_.bypassesLimits ? 0 : static_cast<uint64_t>(s.maxMirrorSizeMb) << 20;
  if (!w_->fileQueue->HoldBytes(maxMirrorBytes, rec_.contentLength, &hold_)) {
    Filtered(FilterReason::MirrorSize);
    return Outcome::Next;
  }
  if (url_.forced) return std::nullopt;
  KindFilterInput kind;
  kind.contentLength = rec_.contentLength;
  kind.contentClass = rec_.contentClass;
  kind.onStartHost = EqualsNoCase(item_->host, start_.host);
  kind.pathInTopRange = topRange_.ContainsPath(item_->path);
  if (RefusedByKindAndSize(s, kind)) {
    Filtered(FilterReason::Size);
    return Outcome::Next;
  }
  // A resource that announced no length is held to the file-size limit
  // while it arrives, as this filter would have held it had it announced
  // its length (so a body that never ends cannot hang the thread or fill
  // the disk).
  if (rec_.contentLength == 0 && s.maxFileSizeMb != 0) {
    kind.contentLength = UINT64_MAX;
    if (RefusedByKindAndSize(s, kind)) rec_.byteLimit = static_cast<uint64_t>(s.maxFileSizeMb) << 20;
  }
  return std::nullopt;
}

// Up to date?  A page whose links were rewritten is judged by its date
// alone and never resumed.
WorkerRun::Settled WorkerRun::CheckUpToDate() {
  url_.rewritten = rec_.contentClass == kContentPage || IsPageName(item_->localPath);
  if (url_.forced) return std::nullopt;
  if (!url_.rewritten && ResumesBeside()) return std::nullopt;
  uint64_t localSize = 0;
  SYSTEMTIME localWrite{};
  LocalFile local;
  if (!GetLocalFileInfo(item_->localPath, &localSize, &localWrite, &local)) return std::nullopt;
  const FreshnessVerdict verdict =
      CheckFreshness({rec_.contentLength, rec_.lastModified, localSize, localWrite, url_.rewritten});
  if (verdict == FreshnessVerdict::Resume) {
    rec_.rangeStart = localSize;
    url_.inPlace = true;
  }
  if (verdict != FreshnessVerdict::Unchanged) return std::nullopt;
  TakeNextAhead();
  // A kept page is read for its links while it is open already.
  std::string page;
  const bool read = ReadKeptPage(local, &page);
  local.Close();
  // What a crash left beside a kept page goes.
  if (url_.rewritten) (void)DeleteLocalFile(PartialName(item_->localPath).c_str());
  Finish(WM_TASK_UNCHANGED, nullptr, read ? &page : nullptr);
  return Outcome::Next;
}

// A file (not a page) that an earlier fetch left beside its name did not
// arrive whole: it is fetched, never found unchanged, and resumed by range
// when the server's copy is the one it holds the start of.  False when
// there is none.
bool WorkerRun::ResumesBeside() {
  uint64_t size = 0;
  SYSTEMTIME written{};
  if (!GetLocalFileInfo(PartialName(item_->localPath).c_str(), &size, &written)) return false;
  if (ResumesSideFile({rec_.contentLength, rec_.lastModified, size, written, false})) rec_.rangeStart = size;
  return true;
}

// Fetch.  A page is fetched as a pending page and takes its name when
// complete, so no crash leaves a page cut short where a later run takes it
// for whole; any other file is fetched beside its name likewise, unless it
// is resumed in place.
WorkerRun::Outcome WorkerRun::FetchBody() {
  PendingPage* const page = url_.rewritten && rec_.rangeStart == 0 ? &page_ : nullptr;
  return Fetched(FetchInto(page, false), page);
}

uint32_t WorkerRun::FetchInto(PendingPage* page, bool unprobed) {
  FetchOptions options;
  options.ahead = &itemAhead_;
  options.page = page;
  options.beside = !page && !url_.inPlace;
  options.mirrorFolder = ws_.settings.storeFolder;
  options.checkedFolders = &checkedFolders_;
  options.unprobed = unprobed;
  return Fetch(&rec_, url_.over, options);
}

// After the fetch: refused by its size after all, failed, or stored.
WorkerRun::Outcome WorkerRun::Fetched(uint32_t status, const PendingPage* page) {
  // A file fetched beside its name, or a pending page, refused for its size
  // left the local file as it was.
  rec_.fetched = status == 200 || status == 206 || (status == kFetchTooLarge && !page && url_.inPlace);
  if (status == kFetchTooLarge) {
    // The window deletes what arrived.
    Filtered(FilterReason::Size);
    return Outcome::Next;
  }
  if (!rec_.fetched) return FetchFailed(status);
  return Stored();
}

// The body is stored: the page word filters, then the report.  A pending
// page is scanned where it is and committed with its links, so it is
// written and renamed once; one that cannot take its name fails as a fetch
// whose file could not be written.
WorkerRun::Outcome WorkerRun::Stored() {
  TakeNextAhead();
  if (!url_.forced && rec_.contentClass == kContentPage) {
    if (const FilterReason refused = WordFilterVerdict(); refused != FilterReason::None) {
      if (!CommitPageAsFetched()) return PageLost();
      Filtered(refused);
      return Outcome::Next;
    }
  }
  std::shared_ptr<StoredFileWork> work;
  if (page_.waiting()) {
    // Prepared under the item's own path, as Finish reports it.
    auto named = std::make_unique<FetchRecord>(rec_);
    CopyField(named->path, item_->path);
    work = PrepareStoredFile(WM_TASK_STORED, ws_.settings, w_->task->RedirectedTop(),
                             w_->task->linkFixes.Snapshot(), *named, &page_);
    if (page_.lost()) return PageLost();
  }
  Finish(WM_TASK_STORED, std::move(work));
  return Outcome::Next;
}

// The fetched page could not take its name: nothing of it was kept, as
// when the fetch could not write its file.
WorkerRun::Outcome WorkerRun::PageLost() {
  rec_.fetched = false;
  return FetchFailed(LocalFailureCode(page_.error()));
}

// The pending page, if one waits, takes its name as fetched; false when it
// could not (it is removed then).
bool WorkerRun::CommitPageAsFetched() {
  return !page_.waiting() || page_.CommitAsFetched();
}

// The kept file, open at its start, read whole into `page` when its report
// scans it; false otherwise (the scan reads it itself if it needs it).
bool WorkerRun::ReadKeptPage(LocalFile& local, std::string* page) const {
  PageSyntax syntax;
  return ScansStoredFile(WM_TASK_UNCHANGED, rec_, &syntax) &&
         ReadOpenPageFile(local, ScanLimit(), page) == PageFileResult::Ok;
}

FilterReason WorkerRun::WordFilterVerdict() {
  const TaskSettings& s = ws_.settings;
  const int32_t any = kFilterKeywords | kFilterTitleWords | kFilterTextWords | kFilterUrlWords;
  if (!(s.filterFlags & any)) return FilterReason::None;
  // A page too large to scan is too large to read whole: it passes unread.
  // A pending page is read where it is.
  if (page_.waiting() && page_.inMemory()) return RefusedByWordFilters(s, page_.text(), rec_.path);
  const char* page = page_.waiting() ? page_.sideName().c_str() : rec_.localPath;
  uint64_t size = 0;
  SYSTEMTIME ignored;
  if (!GetLocalFileInfo(page, &size, &ignored) || size > ScanLimit()) return FilterReason::None;
  std::string text;
  if (!ReadWholeFile(page, &text)) return FilterReason::None;
  return RefusedByWordFilters(s, text, rec_.path);
}

void WorkerRun::Filtered(FilterReason reason) {
  rec_.filterReason = reason;
  Finish(WM_TASK_FILTERED);
  rec_.filterReason = FilterReason::None;
}

// Servers that refuse HEAD are asked with a GET whose body is not read.
uint32_t WorkerRun::ProbeWith(RequestSentAhead* ahead) {
  const uint32_t status = Probe(&rec_, url_.over, ahead);
  return status == 405 || status == 501 ? ProbeWithGet(&rec_, url_.over) : status;
}

// The probe of the path asked for instead of the item's own; an answered
// one says where the content came from.
uint32_t WorkerRun::ProbeAgain() {
  const uint32_t status = ProbeWith();
  if (status == 200 && !rec_.finalUrl[0]) CopyField(rec_.finalUrl, RecordUrl(rec_));
  return status;
}

// A link an earlier run wrote to a file that its answer renamed
// (list.txt.htm for /list.txt served as a page, avatar/default0.htm.png for
// /avatar/ served as a picture) names no URL of the site: the URL without
// the extension the rename added is asked for instead.  False when the
// item came from no such link or its path ends in no such extension.
bool WorkerRun::AskWithoutTheRenamedExtension() {
  if (!(item_->flags & kItemFromLocalName)) return false;
  const std::string original = WithoutRenamedExtension(item_->path);
  if (original.empty()) return false;
  CopyField(rec_.path, KeyPath(original));
  return true;
}

// A folder URL that the server does not know may be a page with pages
// below it (/api beside /api/v1.htm), stored as its folder's page: the
// name without "/" is asked for instead.  False when the path asked for
// last is no such folder URL.
bool WorkerRun::AskForTheName() {
  const std::string path = rec_.path;
  if (path.size() < 2 || path.back() != '/') return false;
  const std::string_view name = std::string_view(path).substr(0, path.size() - 1);
  if (!NamesFolderPage(name)) return false;
  CopyField(rec_.path, name);
  return true;
}

bool WorkerRun::ConnectOther() {
  if (other_ && otherServer_.Same(*item_)) return true;
  other_.reset();
  HttpEndpoint endpoint;
  endpoint.host = item_->host;
  endpoint.secure = item_->scheme == UrlScheme::Https;
  endpoint.port = item_->port ? item_->port : DefaultPort(item_->scheme);
  if (session_) other_ = session_->Connect(endpoint);
  if (other_) other_->SetDeadline(&w_->task->transfersEnd);
  otherServer_.host = endpoint.host;
  otherServer_.scheme = item_->scheme;
  otherServer_.port = endpoint.port;
  return other_ != nullptr;
}

// The run's start URL itself (not a refresh of it).
bool WorkerRun::IsStartItem() const {
  return item_ && !(item_->flags & kItemForced) && start_.Same(*item_) &&
         std::string_view(item_->path) == ws_.texts.startPath;
}

// Some request of the run was answered by the start host: it has not
// stopped answering (TransportFailed).
void WorkerRun::NoteStartAnswered(bool answered) {
  if (!url_.overStart || !answered) return;
  w_->task->startAnswered.store(true);
  w_->task->startSilentInARow.store(0);
}

// The start URL redirected to another host name or scheme: the links of
// the site name that one, so it is in range as the typed one is.
void WorkerRun::NoteRedirectedStart() {
  UrlParts final;
  if (!rec_.finalUrl[0] || !CrackUrl(rec_.finalUrl, &final)) return;
  const bool sameScheme = (final.kind == UrlScheme::Https) == (start_.scheme == UrlScheme::Https);
  if (sameScheme && EqualsNoCase(final.host, start_.host) && final.port == start_.port) return;
  const std::string top = UrlOrigin(final) + (topPath_.empty() ? std::string("/") : topPath_);
  w_->task->SetRedirectedTop(top);
}

// This URL is dropped and the run goes on.
WorkerRun::Outcome WorkerRun::Drop(uint32_t code) {
  rec_.failure = code;
  if (IsStartItem()) return EndRun(code, RunEvent::Failed);
  if (!start_.Same(*item_)) other_.reset();  // a server that failed may not be one any more
  Finish(WM_TASK_DROPPED);
  return Outcome::Next;
}

// A failure that ends the run: the task is marked `how` and the reason is
// kept for the run's end line.
WorkerRun::Outcome WorkerRun::EndRun(uint32_t code, RunEvent how) {
  w_->task->NoteRunFailure(RecordUrl(rec_) + ": " + FailureText(code), code);
  (void)ApplyRunEvent(w_->task, how);
  return Outcome::EndThread;
}

WorkerRun::Outcome WorkerRun::ProbeFailed(uint32_t status) {
  if (EndedByStop(status)) return GiveBackAndEnd();
  // An HTTP status, or any failure of another server: this URL's alone.
  if (status <= 600 || !url_.overStart) return Drop(status);
  return TransportFailed(status);
}

// The fetch failed.  An HTTP status, a local name that cannot be made and
// any failure of another server drop the URL; a file held open elsewhere
// and an abandoned download end the run; a failure below HTTP on the start
// host is judged by TransportFailed.
WorkerRun::Outcome WorkerRun::FetchFailed(uint32_t status) {
  if (EndedByStop(status)) return GiveBackAndEnd();
  if (status == kFetchAbandoned) return EndRun(status, RunEvent::Failed);
  if (status == kFetchBesideBusy) return Drop(status);
  // A full disk fails every file after this one the same way.
  if (status == kFetchNoSpace) return EndRun(status, RunEvent::Failed);
  // A file that could not be written for the system's reason is that URL's
  // failure; nothing of it was kept.
  if (status == kFetchReadOnly || status == kFetchDenied) return Drop(status);
  if (status == kFetchFileFailed) {
    // An existing file we may not open is held by another program: the run ends.
    if (IsLocalFile(rec_.localPath)) return EndRun(status, RunEvent::Failed);
    return Drop(status);
  }
  if (status <= 600 || !url_.overStart) return Drop(status);
  return TransportFailed(status);
}

// A failure below HTTP of a URL on the start host: the URL is dropped and
// the run goes on, unless the start page failed or the start host has
// stopped answering (JudgeTransportFailure).  Retries of the URL, when
// there are any, are tried here before it is judged.
WorkerRun::Outcome WorkerRun::TransportFailed(uint32_t code) {
  TransportFailureInput in;
  in.code = code;
  in.startPage = IsStartItem();
  in.startAnswered = w_->task->startAnswered.load();
  in.silentInARow = IsConnectionLevelFailure(code) ? w_->task->startSilentInARow.fetch_add(1) + 1 : 0;
  const TransportVerdict verdict = JudgeTransportFailure(in);
  if (verdict.endsRun) return EndRun(code, verdict.how);
  return Drop(code);
}

// The transfer was ended by a stop that waited long enough for it.
bool WorkerRun::EndedByStop(uint32_t code) const {
  return code == kInternetOperationCancelled && w_->task->transfersEnd.Passed();
}

// The URL is still to be fetched, by this run if it goes on or by the one
// that resumes it from its partial file; this thread ends.
WorkerRun::Outcome WorkerRun::GiveBackAndEnd() {
  w_->fileQueue->Settle(&hold_, false, 0);
  itemInFlight_ = false;  // PutBack ends the flight
  w_->fileQueue->PutBack(item_.release());
  return Outcome::EndThread;
}

// Runs `worker` on a new thread at `priority`; Running when `markRunning`.
bool StartThreadFor(TaskWorker* worker, int priority, bool markRunning = true) {
  // Running is set before the thread exists: a thread that fails at once
  // marks how the run ended, and that mark must not be overwritten.
  RunTransition running;
  if (markRunning) running = ApplyRunEvent(worker, RunEvent::ThreadStarted);
  worker->thread = std::make_unique<Thread>();
  if (!worker->thread->Start([worker] { WorkerMain(worker); }, priority)) {
    worker->thread.reset();
    UndoRunEvent(worker, running);
    return false;
  }
  worker->threadId.store(worker->thread->Id());
  return true;
}

}  // namespace

void SetWorkerEnvironment(const WorkerEnvironment& environment) { g_environment = environment; }
uint32_t StopGraceMs() {
  return g_environment.stopGraceMs;
}
int RunningThreads() { return g_runningThreads.load(); }

uint32_t WorkerMain(TaskWorker* worker) {
  WorkerRun run(worker);
  run.Run();
  return 1;
}

bool StartHeadThread(Task* task) {
  task->ResetRunFindings();
  task->fileQueue->ResetForRun();
  task->endEvent->Reset();
  return StartThreadFor(task, task->settings().threadPriority);
}

bool RestartHeadThread(Task* task) {
  task->transfersEnd.Clear();
  return StartThreadFor(task, task->settings().threadPriority, false);
}

TaskWorker* AddWorker(Task* task) {
  if (task->ChainLength() >= kMaxThreads) return nullptr;
  auto* worker = new (std::nothrow) TaskWorker(task);
  if (!worker) return nullptr;
  worker->scheduleEntryId = task->scheduleEntryId;
  worker->timerEntryId = task->timerEntryId;
  task->AppendToChain(worker);
  if (!StartThreadFor(worker, worker->settings().threadPriority)) return nullptr;
  return worker;
}

}  // namespace ov
