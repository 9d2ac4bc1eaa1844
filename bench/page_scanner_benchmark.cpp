// Throughput of the page scanner on large pages, in bytes per second:
// splitting and walking alone, with the real link handler, and the whole
// ScanPage through the page file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/page_scanner.h"
#include "platform/path.h"

namespace ov {
namespace {

// A page of about `bytes` bytes that looks like a long document: text,
// markup, links (every tenth one new), pictures and comments.
std::string MakePage(size_t bytes) {
  std::string page = "<html><head><title>Large page</title></head><body background=\"bg.gif\">\n";
  char line[512];
  for (int i = 0; page.size() < bytes; ++i) {
    std::snprintf(line, sizeof line,
                  "<p class=\"text\">Paragraph %d of a long page, with <b>some</b> markup and "
                  "<a href=\"sub%d/page%d.htm\" title=\"Page %d\">a link</a>.</p>\n"
                  "<img alt=\"picture\" src=\"http://h/dir/img/p%d.gif\" width=10 height=10>\n"
                  "<!-- comment %d with <a href=\"hidden.htm\"> inside -->\n",
                  i, i % 50, i / 10, i, i % 200, i);
    page += line;
  }
  page += "</body></html>\n";
  return page;
}

const std::string kStore = std::string("m") + kPathSeparator;

class NoLinks : public PageScanner {
 public:
  NoLinks() : PageScanner("http://h/dir/", kStore, false) {}
  bool OnLink(Task*, const LinkSpot& spot, std::string*) noexcept override {
    benchmark::DoNotOptimize(spot.value.data());
    return false;
  }
};

// Parse, WalkLinks and the text WriteBack writes, without any link work.
void BM_SplitAndWalk(benchmark::State& state) {
  const std::string page = MakePage(static_cast<size_t>(state.range(0)) << 20);
  for (auto _ : state) {
    NoLinks scanner;
    scanner.ParseText("/dir/a.htm", kStore + "a.htm", page);
    scanner.WalkLinks(nullptr);
    std::string out = scanner.Text();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

// The same with the real link handler on a fresh task: every link is
// resolved, named, rewritten and the new ones queued.
void BM_ScanWithLinkHandler(benchmark::State& state) {
  const std::string page = MakePage(static_cast<size_t>(state.range(0)) << 20);
  for (auto _ : state) {
    state.PauseTiming();
    auto task = std::make_unique<Task>();
    task->EditSettings([](TaskSettings& s, RunTexts&) { s.filterFlags = kFilterAllPictures; });
    state.ResumeTiming();
    PageScanner scanner("http://h/dir/", kStore, false);
    scanner.ParseText("/dir/a.htm", kStore + "a.htm", page);
    scanner.WalkLinks(task.get());
    std::string out = scanner.Text();
    benchmark::DoNotOptimize(out.data());
    state.PauseTiming();
    task.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

// ScanPage as the window calls it: read the file, handle the links, write
// the file back.
void BM_ScanPageFile(benchmark::State& state) {
  const std::string page = MakePage(static_cast<size_t>(state.range(0)) << 20);
  const std::string file = (std::filesystem::temp_directory_path() / "ov-bench-page.htm").string();
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << page;
    auto task = std::make_unique<Task>();
    state.ResumeTiming();
    benchmark::DoNotOptimize(ScanPage("http://h/dir/", kStore, "/dir/a.htm", file, task.get(), false));
    state.PauseTiming();
    task.reset();
    state.ResumeTiming();
  }
  std::filesystem::remove(file);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

BENCHMARK(BM_SplitAndWalk)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanWithLinkHandler)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanPageFile)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ov
