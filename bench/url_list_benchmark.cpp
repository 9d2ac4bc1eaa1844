// Cost of the file queue's operations at growing list sizes.  The time per
// operation must stay flat from 1k to 100k items.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/url_list.h"

namespace ov {
namespace {

void Fill(UrlList& list, int n) {
  char path[64];
  for (int i = 0; i < n; ++i) {
    std::snprintf(path, sizeof path, "/dir%d/page%d.htm", i % 97, i);
    list.Add(path, path, "host", 0, 0);
  }
}

// Add at the end of a list of n items, 1000 at a time; the list is cut
// back to n between the batches (not timed), so the size stays n.
void BM_Add(benchmark::State& state) {
  UrlList list;
  const int n = static_cast<int>(state.range(0));
  Fill(list, n);
  int i = 0;
  char path[64];
  for (auto _ : state) {
    for (int k = 0; k < 1000; ++k) {
      std::snprintf(path, sizeof path, "/new/%d.htm", i++);
      list.Add(path, path, "host", 0, 0);
    }
    state.PauseTiming();
    for (int k = 0; k < 1000; ++k) delete list.TakeFirst();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

// TakeFirst from a list of n items, 1000 at a time, refilled between the
// batches (not timed).
void BM_TakeFirst(benchmark::State& state) {
  UrlList list;
  const int n = static_cast<int>(state.range(0));
  Fill(list, n + 1000);
  std::vector<QueueItem*> taken(1000);
  for (auto _ : state) {
    for (int k = 0; k < 1000; ++k) taken[static_cast<size_t>(k)] = list.TakeFirst();
    state.PauseTiming();
    for (QueueItem* item : taken) {
      list.Add(item->path, item->localPath, item->host, 0, 0);
      delete item;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

// FindPath for a known path (half the time) and an unknown one.
void BM_FindPath(benchmark::State& state) {
  UrlList list;
  const int n = static_cast<int>(state.range(0));
  Fill(list, n);
  char known[64];
  std::snprintf(known, sizeof known, "/DIR%d/PAGE%d.HTM", (n / 2) % 97, n / 2);
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(list.FindPath((i++ & 1) ? known : "/not/there.htm"));
  }
}

// The list step of a page's links: ContainsPath for paths spread over the
// whole list (one in two listed), each looked up once in turn, as links of
// a site's pages are against the downloaded list of a run.
void BM_ContainsPathSpread(benchmark::State& state) {
  UrlList list;
  const int n = static_cast<int>(state.range(0));
  std::vector<std::string> asked;
  char path[64];
  for (int i = 0; i < 2 * n; ++i) {
    std::snprintf(path, sizeof path, "/s%03d/b%d/p%05d.html", (i * 7) % 100, i % 4, i);
    if (i % 2 == 0) list.Add(path, path, "host", 0, 0);
    asked.emplace_back(path);
  }
  // A fixed shuffle, so that neighbours in the list are not neighbours in time.
  for (size_t i = asked.size() - 1; i > 0; --i) std::swap(asked[i], asked[(i * 2654435761u) % (i + 1)]);
  size_t at = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(list.ContainsPath(asked[at]));
    if (++at == asked.size()) at = 0;
  }
}

BENCHMARK(BM_Add)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_TakeFirst)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_FindPath)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ContainsPathSpread)->Arg(1000)->Arg(14000)->Arg(100000);

}  // namespace
}  // namespace ov
