// Cost of the run's end link mending on one large index page (about
// 2 MB, 30,000 links), of which a few links name the one fixed file, as
// when a single URL of a documentation site answered "not found"; and of
// noting the link targets of such a page while it is scanned.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/link_fixes.h"
#include "platform/path.h"

namespace ov {
namespace {

std::string IndexPage(int links) {
  std::string page = "<html><body><ul>\n";
  char line[160];
  for (int i = 0; i < links; ++i) {
    // One link in a thousand names the fixed file.
    if (i % 1000 == 0) {
      std::snprintf(line, sizeof line, "<li><a href=\"whatsnew/changelog.html#index-%d\">entry %d</a></li>\n", i, i);
    } else {
      std::snprintf(line, sizeof line, "<li><a href=\"library/module%d.html#module.name%d\">module.name%d()</a></li>\n",
                    i % 300, i, i);
    }
    page += line;
  }
  return page + "</ul></body></html>\n";
}

void BM_ApplyOnALargeIndex(benchmark::State& state) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("ov-link-fixes-bench-" + std::to_string(std::chrono::steady_clock::now()
                                                                                    .time_since_epoch()
                                                                                    .count()));
  std::filesystem::create_directories(folder);
  const std::string store = folder.string() + kPathSeparator;
  const std::string pagePath = store + "genindex-all.html";
  const std::string page = IndexPage(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream(pagePath, std::ios::binary | std::ios::trunc) << page;
    LinkFixes fixes;
    fixes.PageWritten(pagePath, PageSyntax::Html);
    fixes.Pointed(store + "whatsnew" + kPathSeparator + "changelog.html", "http://127.0.0.1/whatsnew/changelog.html");
    state.ResumeTiming();
    benchmark::DoNotOptimize(fixes.Apply(store, true));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ApplyOnALargeIndex)->Arg(30000)->Unit(benchmark::kMillisecond);

// The links of a page one folder down, as a scan notes them: relative
// links up and across, percent-encoded ones, absolute URLs.
void BM_NoteLinkTargets(benchmark::State& state) {
  const std::string store = std::string("store") + kPathSeparator;
  const std::string page = store + "library" + kPathSeparator + "os.html";
  std::vector<std::string> links;
  char link[96];
  for (int i = 0; i < 1000; ++i) {
    switch (i % 4) {
      case 0: std::snprintf(link, sizeof link, "module%d.html#name%d", i, i); break;
      case 1: std::snprintf(link, sizeof link, "../reference/part%d.html#id%d", i, i); break;
      case 2: std::snprintf(link, sizeof link, "../_static/file%%20%d.css", i); break;
      default: std::snprintf(link, sizeof link, "https://example.org/page%d.html", i); break;
    }
    links.emplace_back(link);
  }
  for (auto _ : state) {
    LinkFixes::Targets targets(true);
    for (const std::string& l : links) targets.AddLink(store, page, l);
    benchmark::DoNotOptimize(targets);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(links.size()));
}
BENCHMARK(BM_NoteLinkTargets)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ov

BENCHMARK_MAIN();
