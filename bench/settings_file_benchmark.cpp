// Cost of the settings file's two heavy uses: saving every task at
// shutdown (one replace of the file) and appending log lines during a run.
// Time per task and per line must stay flat as the counts grow (the
// reported complexity is O(N)); a replace costs in proportion to the
// file's size.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "common/text_helpers.h"
#include "tasks/settings_file.h"

namespace ov {
namespace {

// Time stands still unless moved: log lines then all fall within one
// write delay, as in a busy second of a run.
class StillClock final : public Clock {
 public:
  uint32_t TickCount() override { return tick; }
  FILETIME NowUtc() override { return FILETIME{}; }
  FILETIME UtcToLocal(const FILETIME& t) override { return t; }
  FILETIME LocalToUtc(const FILETIME& t) override { return t; }
  uint32_t tick = 5000;
};

class Folder {
 public:
  Folder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("ov-bench-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const char* name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A settings file of its own in a fresh folder, on the still clock.
struct BenchFile {
  Folder folder;
  StillClock clock;
  SettingsFile file{folder.File("storage.cfg").c_str(), Options(&clock)};

  static SettingsFileOptions Options(Clock* clock) {
    SettingsFileOptions options;
    options.clock = clock;
    return options;
  }
};

TaskSettings Task(int i) {
  TaskSettings t;
  char url[64];
  std::snprintf(url, sizeof url, "http://host%d.example.com/start/", i);
  CopyField(t.startUrl, url);
  CopyField(t.topUrl, url);
  CopyField(t.keywords, "some, words, to, look, for");
  CopyField(t.storageName, "host" + std::to_string(i) + ".example.com" + std::to_string(1000 + i));
  return t;
}

// The shutdown save: the defaults and N tasks, each with a log, in one replace.
void BM_SaveTasks(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  BenchFile bench;
  SettingsFile& file = bench.file;
  std::vector<TaskSettings> tasks;
  for (int i = 0; i < n; ++i) {
    tasks.push_back(Task(i));
    file.AppendLogLine("Stored http://host.example.com/index.htm", tasks.back().storageName);
  }
  (void)file.Flush();
  TaskSettings defaults = FreshDefaultSettings();
  for (auto _ : state) {
    SettingsFile::UpdateScope shutdown(&file);
    (void)file.SaveTaskSettings(&defaults, kDefaultConfigName);
    for (TaskSettings& t : tasks) (void)file.SaveTaskSettings(&t);
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SaveTasks)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// N lines of a busy second appended to one task's log, then written.
void BM_AppendLogLines(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  BenchFile bench;
  SettingsFile& file = bench.file;
  TaskSettings task = Task(1);
  (void)file.SaveTaskSettings(&task);
  for (auto _ : state) {
    state.PauseTiming();
    (void)file.ClearLog(task.storageName);
    state.ResumeTiming();
    for (int i = 0; i < n; ++i) file.AppendLogLine("Stored http://host1.example.com/dir/page.htm", task.storageName);
    (void)file.Flush();
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AppendLogLines)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// One replace of a file that holds N tasks: what a log line costs when it
// is written on its own, once a second at most.
void BM_ReplaceFile(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  BenchFile bench;
  SettingsFile& file = bench.file;
  {
    SettingsFile::UpdateScope once(&file);
    for (int i = 0; i < n; ++i) {
      TaskSettings t = Task(i);
      (void)file.SaveTaskSettings(&t);
    }
  }
  for (auto _ : state) {
    file.AppendLogLine("one more line", "host1.example.com1001");
    bench.clock.tick += 1000;  // a second later: due
    file.FlushIfDue();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_ReplaceFile)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

uint64_t LogSize(SettingsFile* file, const char* storageName);

const char kLongLine[] = "Stored http://host.example.com/a/rather/long/path/to/some/page-of-the-site.htm";

// N tasks whose logs have filled up to the default bound (1 MiB) and been
// trimmed once: each lies between seven eighths of the bound and the
// bound, as in a mission that has run for months.  All on the disk.
std::vector<TaskSettings> TasksAtTheLogBound(BenchFile* bench, int n, benchmark::State& state) {
  SettingsFile& file = bench->file;
  std::vector<TaskSettings> tasks;
  {
    SettingsFile::UpdateScope once(&file);
    for (int i = 0; i < n; ++i) {
      tasks.push_back(Task(i));
      (void)file.SaveTaskSettings(&tasks.back());
    }
    (void)once.End();
  }
  for (TaskSettings& t : tasks) {
    uint64_t last = 0;
    for (;;) {
      file.AppendLogLine(kLongLine, t.storageName);
      const uint64_t size = LogSize(&file, t.storageName);
      if (size < last) break;  // trimmed
      last = size;
    }
  }
  bench->clock.tick += 1000;
  if (!file.FlushIfDue()) state.SkipWithError("the file could not be written");
  return tasks;
}

uint64_t LogSize(SettingsFile* file, const char* storageName) {
  ElementOwner<StorageNode> s = file->OpenStorage(storageName, false);
  ElementOwner<StreamNode> log = s ? s->OpenStream(kLogStreamName, false) : nullptr;
  return log ? log->Size() : 0;
}

void Report(benchmark::State& state, BenchFile& bench) {
  state.counters["in_place"] = static_cast<double>(bench.file.appendCount());
  state.counters["replaces"] = static_cast<double>(bench.file.replaceCount());
  state.counters["file_MiB"] =
      static_cast<double>(std::filesystem::file_size(bench.folder.File("storage.cfg"))) / (1024.0 * 1024.0);
}

// A flush while 100 tasks each have a log at the bound: a line comes for
// one task, a second later it is written.  This is what the window's
// thread pays once a second at most during a long-lived mission.  The
// counters say how many writes went in place and how many replaced the
// file (the setup's included).
void BM_FlushAtTheLogBound(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  BenchFile bench;
  const std::vector<TaskSettings> tasks = TasksAtTheLogBound(&bench, n, state);
  size_t next = 0;
  for (auto _ : state) {
    bench.file.AppendLogLine(kLongLine, tasks[next++ % tasks.size()].storageName);
    bench.clock.tick += 1000;  // a second later: due
    if (!bench.file.FlushIfDue()) state.SkipWithError("the file could not be written");
  }
  Report(state, bench);
}
BENCHMARK(BM_FlushAtTheLogBound)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// The flush after a log has passed its bound and lost its oldest lines
// (once per eighth of a bound of lines for each task): the log is written
// anew into new sectors of the file as it is.  Its old sectors stay unused
// until the spare allocation entries run out and the file is replaced
// whole (the counters show when that happened).
void BM_FlushAfterALogTrim(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  BenchFile bench;
  const std::vector<TaskSettings> tasks = TasksAtTheLogBound(&bench, n, state);
  size_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const char* name = tasks[next++ % tasks.size()].storageName;
    for (uint64_t last = 0;;) {
      bench.file.AppendLogLine(kLongLine, name);
      const uint64_t size = LogSize(&bench.file, name);
      if (size < last) break;
      last = size;
    }
    bench.clock.tick += 1000;
    state.ResumeTiming();
    if (!bench.file.FlushIfDue()) state.SkipWithError("the file could not be written");
  }
  Report(state, bench);
}
BENCHMARK(BM_FlushAfterALogTrim)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace ov
