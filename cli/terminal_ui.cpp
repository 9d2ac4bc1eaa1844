#include "cli/terminal_ui.h"

#include <algorithm>
#include <cstring>

#include "common/url_parts.h"

namespace ov::cli {

namespace {

int ShownThreads(Task* task) {
  return task ? std::clamp(task->settings().threadCount, 1, kMaxThreads) : 1;
}

}  // namespace

TerminalUi::TerminalUi(const TerminalUiOptions& options, Clock& clock) : options_(options), clock_(clock) {
  if (options_.width < 20) options_.width = 20;
}

void TerminalUi::TaskRowAdded(Task* task) {
  images_[task] = 0;
}

void TerminalUi::TaskRowRemoved(Task* task) {
  images_.erase(task);
  if (watched_ == task) watched_ = nullptr;
}

void TerminalUi::TaskImageChanged(Task* task, int32_t image) {
  images_[task] = image;
}

void TerminalUi::UpdateThreadRow(const FetchRecord& record, int32_t, int position) {
  if (position < 0 || position >= kMaxThreads) return;
  ThreadRow& row = rows_[position];
  row.active = true;
  row.path = record.path;
  row.bytesReceived = record.bytesReceived;
  row.contentLength = record.contentLength;
  row.bytesPerSecond = record.bytesPerSecond;
}

void TerminalUi::UpdateAllRows(Task* task) {
  for (ThreadRow& row : rows_) row = ThreadRow{};
  if (!task) return;
  int slot = 0;
  task->ForEachInChain([&](TaskWorker* w) {
    if (slot >= kMaxThreads) return;
    ThreadRow& row = rows_[slot++];
    if (!w->thread) return;
    row.active = true;
    row.path = w->currentPath;
    row.bytesReceived = w->bytesReceived.load(std::memory_order_relaxed);
    row.contentLength = w->contentLength.load(std::memory_order_relaxed);
    row.bytesPerSecond = w->bytesPerSecond.load(std::memory_order_relaxed);
  });
}

void TerminalUi::ShowPriority(int, int32_t) {}

void TerminalUi::ShowThreadActive(int position, bool active) {
  if (position < 0 || position >= kMaxThreads) return;
  if (!active) rows_[position] = ThreadRow{};
  rows_[position].active = active;
}

bool TerminalUi::AskYesNo(const char* caption, const char* text) {
  if (!options_.interactive || !options_.in) return false;
  ClearBlock();
  std::string question = text;
  std::replace(question.begin(), question.end(), '\n', ' ');
  std::fprintf(options_.out, "%s: %s [y/N] ", caption, question.c_str());
  std::fflush(options_.out);
  char answer[16] = {};
  if (!std::fgets(answer, sizeof answer, options_.in)) return false;
  return answer[0] == 'y' || answer[0] == 'Y';
}

bool TerminalUi::EditTaskSettings(Task* task, const char*) {
  const TaskSettings& s = task->settings();
  UrlParts start, top;
  const bool startOk = CrackUrl(s.startUrl, &start) && !start.host.empty();
  const bool topOk = CrackUrl(s.topUrl, &top) && !top.host.empty();
  std::string why;
  if (!startOk) {
    why = std::string("the start URL '") + s.startUrl + "' has no host";
  } else if (!topOk) {
    why = std::string("the top URL '") + s.topUrl + "' has no host";
  } else {
    why = std::string("the start URL '") + s.startUrl + "' does not lie inside the top URL '" + s.topUrl +
          "' (see --top)";
  }
  Error(std::string("the task") + (s.storageName[0] ? std::string(" ") + s.storageName : "") +
        " is not valid: " + why);
  return false;
}

void TerminalUi::LogLineAdded(Task* task, const char* line) {
  if (task == watched_ || options_.nameLines) CountLogLine(line, &totals_);
  if (task == watched_ && firstFailures_.size() < kFailuresKept && ClassifyLogLine(line, nullptr) == LogEvent::Failed)
    firstFailures_.emplace_back(line);
  if (options_.quiet || options_.live) return;
  if (options_.nameLines) {
    std::fprintf(options_.out, "%s: %s\n", task->settings().storageName, line);
  } else {
    std::fprintf(options_.out, "%s\n", line);
  }
  std::fflush(options_.out);
}

void TerminalUi::RunEnded(Task* task) {
  ++runsEnded_[task];
}

void TerminalUi::Watch(Task* task) {
  watched_ = task;
  watchTick_ = clock_.TickCount();
  totals_ = RunTotals{};
  firstFailures_.clear();
  runsEnded_[task] = 0;
  for (ThreadRow& row : rows_) row = ThreadRow{};
}

int TerminalUi::RunsEnded(Task* task) const {
  auto it = runsEnded_.find(task);
  return it == runsEnded_.end() ? 0 : it->second;
}

int32_t TerminalUi::ImageOf(Task* task) const {
  auto it = images_.find(task);
  return it == images_.end() ? 0 : it->second;
}

uint64_t TerminalUi::ElapsedMs() const {
  return static_cast<uint32_t>(clock_.TickCount() - watchTick_);
}

bool TerminalUi::Redraw(bool force) {
  if (!options_.live || options_.quiet || !watched_) return false;
  const uint32_t now = clock_.TickCount();
  if (!force && drawnOnce_ && static_cast<uint32_t>(now - lastDrawTick_) < kRedrawIntervalMs) return false;
  lastDrawTick_ = now;
  drawnOnce_ = true;
  ReadLists();
  // Lines one shorter than the terminal, so that none wraps and the block
  // can be redrawn by moving up over it.
  const size_t width = options_.width - 1;
  std::string text;
  if (blockLines_ > 0) text += "\x1b[" + std::to_string(blockLines_) + "A";
  const int threads = ShownThreads(watched_);
  for (int i = 0; i < threads; ++i) {
    text += '\r';
    text += ThreadLine(i + 1, rows_[i], width);
    text += "\x1b[K\n";
  }
  RunTotals shown = totals_;
  for (int i = 0; i < threads; ++i)
    if (rows_[i].active) shown.arriving += rows_[i].bytesReceived;
  text += '\r';
  text += TotalsLine(shown, ElapsedMs(), width);
  text += "\x1b[K\n";
  blockLines_ = threads + 1;
  std::fputs(text.c_str(), options_.out);
  std::fflush(options_.out);
  return true;
}

void TerminalUi::ReadLists() {
  if (!watched_) return;
  totals_.queued = static_cast<uint32_t>(std::max(0, watched_->fileQueue->Count()));
  totals_.filtered = static_cast<uint32_t>(std::max(0, watched_->filteredList->Count()));
}

const RunTotals& TerminalUi::totals() {
  ReadLists();
  return totals_;
}

bool TerminalUi::WriteThreadLines() {
  if (options_.live || options_.quiet || !watched_) return false;
  bool wrote = false;
  const int threads = ShownThreads(watched_);
  for (int i = 0; i < threads; ++i) {
    if (!rows_[i].active || rows_[i].path.empty()) continue;
    std::fprintf(options_.out, "%s\n", ThreadLine(i + 1, rows_[i], options_.width - 1).c_str());
    wrote = true;
  }
  if (wrote) std::fflush(options_.out);
  return wrote;
}

void TerminalUi::ClearBlock() {
  if (blockLines_ == 0) return;
  std::fprintf(options_.out, "\x1b[%dA\r\x1b[J", blockLines_);
  blockLines_ = 0;
}

void TerminalUi::Error(const std::string& text) {
  ClearBlock();
  std::fprintf(options_.out, "ottervane: %s\n", text.c_str());
  std::fflush(options_.out);
}

void TerminalUi::SettingsNotSaved(const char* reason) {
  Error(std::string("the settings were not saved: ") + reason);
}

void TerminalUi::Say(const std::string& text) {
  if (options_.quiet) return;
  ClearBlock();
  std::fprintf(options_.out, "%s\n", text.c_str());
  std::fflush(options_.out);
}

}  // namespace ov::cli
