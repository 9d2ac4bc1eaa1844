#include "cli/progress_text.h"

#include <cstdio>

namespace ov::cli {

namespace {

constexpr std::string_view kStoredIn = " was stored in ";
constexpr std::string_view kNotStored = " was not stored: ";
constexpr std::string_view kSizeIs = ", size=";
constexpr std::string_view kNotChanged = " was not changed";
constexpr std::string_view kFilteredText = " was filtered";
constexpr std::string_view kFilteredRule = " was filtered (";

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string PadLeft(std::string text, size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace

std::string ElapsedText(uint64_t ms) {
  const uint64_t s = ms / 1000;
  char buf[32];
  if (s < 3600) {
    std::snprintf(buf, sizeof buf, "%u:%02u", static_cast<unsigned>(s / 60), static_cast<unsigned>(s % 60));
  } else {
    std::snprintf(buf, sizeof buf, "%llu:%02u:%02u", static_cast<unsigned long long>(s / 3600),
                  static_cast<unsigned>(s / 60 % 60), static_cast<unsigned>(s % 60));
  }
  return buf;
}

std::string FitLeft(std::string_view text, size_t width) {
  if (text.size() <= width) return std::string(text);
  if (width <= 3) return std::string(text.substr(text.size() - width));
  return "..." + std::string(text.substr(text.size() - (width - 3)));
}

std::string ThreadLine(int slot, const ThreadRow& row, size_t width) {
  std::string head = PadLeft(std::to_string(slot), 3) + " ";
  if (!row.active) return FitLeft(head + "idle", width);
  const uint64_t shown = row.contentLength != 0 ? row.contentLength : row.bytesReceived;
  const std::string tail =
      "  " + PadLeft(SizeText(shown), 10) + "  " +
      PadLeft(std::to_string(PercentOf(row.bytesReceived, row.contentLength)) + " %", 5) + "  " +
      PadLeft(RateText(row.bytesPerSecond), 13);
  // The path takes what the columns leave, at least a few characters.
  const size_t fixed = head.size() + tail.size();
  const size_t room = width > fixed + 8 ? width - fixed : 8;
  std::string path = FitLeft(row.path, room);
  path.append(room - path.size(), ' ');
  std::string line = head + path + tail;
  if (line.size() > width) line.resize(width);
  return line;
}

std::string TotalsLine(const RunTotals& t, uint64_t elapsedMs, size_t width) {
  std::string line = "stored " + std::to_string(t.stored) + "  unchanged " + std::to_string(t.unchanged) +
                     "  filtered " + std::to_string(t.filtered) + "  queued " + std::to_string(t.queued) +
                     "  " + SizeText(t.bytes + t.arriving) + "  " + ElapsedText(elapsedMs);
  if (line.size() > width) line.resize(width);
  return line;
}

LogEvent ClassifyLogLine(std::string_view line, uint64_t* bytes) {
  if ((line.rfind("http://", 0) == 0 || line.rfind("https://", 0) == 0) &&
      line.find(kNotStored) != std::string_view::npos)
    return LogEvent::Failed;
  if (line.empty() || line[0] != '/') return LogEvent::Other;
  // A stored line ends in ", size=" and digits; the other two end in fixed
  // words, never in a digit, so the order of the tests settles every line.
  const size_t size = line.rfind(kSizeIs);
  if (size != std::string_view::npos && size + kSizeIs.size() < line.size() &&
      line.find(kStoredIn) != std::string_view::npos) {
    uint64_t n = 0;
    bool digits = true;
    for (char c : line.substr(size + kSizeIs.size())) {
      if (c < '0' || c > '9') {
        digits = false;
        break;
      }
      n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    if (digits) {
      if (bytes) *bytes = n;
      return LogEvent::Stored;
    }
  }
  if (EndsWith(line, kNotChanged)) return LogEvent::Unchanged;
  if (EndsWith(line, kFilteredText)) return LogEvent::Filtered;
  // "... was filtered (the rule)": the rule's words hold no parentheses.
  const size_t rule = line.rfind(kFilteredRule);
  if (rule != std::string_view::npos && line.back() == ')' && line.find(')', rule) == line.size() - 1)
    return LogEvent::Filtered;
  return LogEvent::Other;
}

void CountLogLine(std::string_view line, RunTotals* totals) {
  uint64_t bytes = 0;
  switch (ClassifyLogLine(line, &bytes)) {
    case LogEvent::Stored:
      ++totals->stored;
      totals->bytes += bytes;
      break;
    case LogEvent::Unchanged:
      ++totals->unchanged;
      break;
    case LogEvent::Filtered:
      ++totals->filtered;
      break;
    case LogEvent::Failed:
      ++totals->failed;
      break;
    case LogEvent::Other:
      break;
  }
}

}  // namespace ov::cli
