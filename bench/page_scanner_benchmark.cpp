// Throughput of the page scanner, in bytes per second: splitting and
// walking alone, the scan a run makes (its download thread's walk and the
// receiver's list steps, on one thread here), and the same through the page
// file (ScanPage); on one large synthetic page and on a whole documentation
// site as a run meets it.
//
// The site is Debian's python3.11-doc HTML (/usr/share/doc/python3.11/html,
// or the folder named by OV_BENCH_DOCS); where it is not installed, pages
// of the same shape are generated: a few hundred links per page, most of
// them to other pages of the site and to anchors, a head of stylesheets and
// scripts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/link_handler.h"
#include "engine/local_name.h"
#include "engine/page_scanner.h"
#include "engine/stored_page_scan.h"
#include "platform/path.h"
#include "tasks/task_settings.h"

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

// The same as a run scans it, on a fresh task: every link is resolved,
// named, rewritten and the new ones queued.
void BM_ScanWithLinkHandler(benchmark::State& state) {
  const std::string page = MakePage(static_cast<size_t>(state.range(0)) << 20);
  for (auto _ : state) {
    state.PauseTiming();
    auto task = std::make_unique<Task>();
    task->EditSettings([](TaskSettings& s, RunTexts&) { s.filterFlags = kFilterAllPictures; });
    state.ResumeTiming();
    RunPageScan scan(task.get(), "http://h/dir/", kStore, false);
    scan.ScanText("/dir/a.htm", kStore + "a.htm", page);
    std::string out = scan.Text();
    benchmark::DoNotOptimize(out.data());
    state.PauseTiming();
    task.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

// ScanPage, the run's scan on one thread: read the file, handle the links,
// write the file back.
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

// One page of a documentation site: its URL path and its text.
struct SitePage {
  std::string path;
  std::string text;
};

// A page shaped like the generated documentation pages: head links, a
// sidebar, then sections of prose whose links go to anchors of the page,
// to sibling pages, to the glossary and to pages of other folders.
std::string MakeDocPage(int folder, int page, int pages) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n  <head>\n    <meta charset=\"utf-8\" />\n"
      "    <title>Module documentation &#8212; Documentation</title>\n"
      "    <link rel=\"stylesheet\" type=\"text/css\" href=\"../_static/pygments.css\" />\n"
      "    <link rel=\"stylesheet\" type=\"text/css\" href=\"../_static/theme.css?2022.1\" />\n"
      "    <script src=\"../_static/doctools.js\"></script>\n"
      "    <script src=\"../_static/sidebar.js\"></script>\n"
      "    <link rel=\"index\" title=\"Index\" href=\"../genindex.html\" />\n"
      "    <link rel=\"shortcut icon\" type=\"image/png\" href=\"../_static/logo.svg\" />\n"
      "    <style>\n      table.full-width-table { width: 100%; }\n    </style>\n  </head>\n<body>\n";
  char line[1024];
  for (int i = 0; i < 40; ++i) {
    std::snprintf(line, sizeof line,
                  "<li class=\"toctree-l1\"><a class=\"reference internal\" href=\"page%d.html\">Chapter %d</a></li>\n",
                  (page + i) % pages, i);
    out += line;
  }
  for (int s = 0; s < 120; ++s) {
    std::snprintf(
        line, sizeof line,
        "<section id=\"sec-%d\">\n<h2>Section %d<a class=\"headerlink\" href=\"#sec-%d\" title=\"Permalink\">"
        "&#182;</a></h2>\n<p>The <a class=\"reference internal\" href=\"#name.f%d\" title=\"name.f%d\">"
        "<code class=\"xref py py-func docutils literal notranslate\"><span class=\"pre\">f%d()</span></code></a> "
        "call takes a <a class=\"reference internal\" href=\"../glossary.html#term-object\"><span class=\"xref std "
        "std-term\">bytes-like object</span></a> as shown in <a class=\"reference internal\" "
        "href=\"page%d.html#sec-%d\"><span class=\"std std-ref\">section %d</span></a> and ",
        s, s, s, s, s, s, (page + s) % pages, s % 30, s);
    out += line;
    std::snprintf(line, sizeof line,
                  "<a class=\"reference internal\" href=\"../part%d/page%d.html#name.g%d\" title=\"name.g%d\">"
                  "<code class=\"xref py py-class docutils literal notranslate\"><span class=\"pre\">g%d</span>"
                  "</code></a>; see also <a class=\"reference external\" href=\"https://example.org/peps/pep-%04d/\">"
                  "PEP %d</a>.</p>\n<div class=\"highlight-python3 notranslate\"><div class=\"highlight\"><pre>"
                  "<span></span><span class=\"n\">value</span> <span class=\"o\">=</span> <span class=\"n\">f%d</span>"
                  "<span class=\"p\">()</span>\n</pre></div></div>\n</section>\n",
                  (folder + s) % 8, (page * 7 + s) % pages, s, s, s, s % 700, s % 700, s);
    out += line;
  }
  out += "<img src=\"../_images/diagram.png\" alt=\"\" />\n</body>\n</html>\n";
  return out;
}

// The site's pages in path order, read from the documentation folder or
// generated (8 folders of 40 pages) when it is not there.
const std::vector<SitePage>& DocSite() {
  static const std::vector<SitePage> site = [] {
    std::vector<SitePage> pages;
    const char* env = std::getenv("OV_BENCH_DOCS");
    const std::filesystem::path root = env && *env ? env : "/usr/share/doc/python3.11/html";
    std::error_code ec;
    if (std::filesystem::is_directory(root, ec)) {
      for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
           !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".html") continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        pages.push_back({"/" + it->path().lexically_relative(root).generic_string(), text.str()});
      }
    }
    if (pages.empty()) {
      for (int folder = 0; folder < 8; ++folder)
        for (int page = 0; page < 40; ++page)
          pages.push_back({"/part" + std::to_string(folder) + "/page" + std::to_string(page) + ".html",
                           MakeDocPage(folder, page, 40)});
    }
    std::sort(pages.begin(), pages.end(), [](const SitePage& a, const SitePage& b) { return a.path < b.path; });
    return pages;
  }();
  return site;
}

int64_t SiteBytes(const std::vector<SitePage>& site) {
  int64_t bytes = 0;
  for (const SitePage& p : site) bytes += static_cast<int64_t>(p.text.size());
  return bytes;
}

// Scans every page of `site` as a run scans it, on one task with a fresh
// run's settings, one page after the other: the lists fill as the pages
// are read, so later pages mostly link known URLs.
// Returns the pages as written back.
std::vector<std::string> ScanSite(Task* task, const std::vector<SitePage>& site, std::vector<std::string> texts,
                                  bool keptLinks) {
  const std::string top = "http://docs.example/";
  std::vector<std::string> written(site.size());
  const bool browserNames = (task->settings().filterFlags & kFilterBrowserNames) != 0;
  for (size_t i = 0; i < site.size(); ++i) {
    std::string local;
    if (!StartPageLocalName(kStore, site[i].path, "/", &local, browserNames)) continue;
    RunPageScan scan(task, top, kStore, false);
    scan.ScanText(site[i].path, local, std::move(texts[i]), keptLinks);
    written[i] = scan.Text();
  }
  return written;
}

std::unique_ptr<Task> FreshTask() {
  auto task = std::make_unique<Task>();
  task->EditSettings([](TaskSettings& s, RunTexts&) { s.filterFlags = FreshDefaultSettings().filterFlags; });
  return task;
}

std::vector<std::string> TextsOf(const std::vector<SitePage>& site) {
  std::vector<std::string> texts;
  texts.reserve(site.size());
  for (const SitePage& p : site) texts.push_back(p.text);
  return texts;
}

// The site's pages read without any link work, for the share of the readers.
void BM_SplitAndWalkDocSite(benchmark::State& state) {
  const std::vector<SitePage>& site = DocSite();
  for (auto _ : state) {
    for (const SitePage& p : site) {
      NoLinks scanner;
      scanner.ParseText(p.path, kStore + "a.htm", p.text);
      scanner.WalkLinks(nullptr);
      benchmark::DoNotOptimize(scanner.Rewritten());
    }
  }
  state.SetBytesProcessed(state.iterations() * SiteBytes(site));
}

// A first run: the pages as the site serves them.
void BM_ScanDocSite(benchmark::State& state) {
  const std::vector<SitePage>& site = DocSite();
  for (auto _ : state) {
    state.PauseTiming();
    auto task = FreshTask();
    std::vector<std::string> texts = TextsOf(site);
    state.ResumeTiming();
    std::vector<std::string> written = ScanSite(task.get(), site, std::move(texts), false);
    benchmark::DoNotOptimize(written.data());
    state.PauseTiming();
    written.clear();
    task.reset();
    state.ResumeTiming();
  }
  state.counters["pages"] = static_cast<double>(site.size());
  state.SetBytesProcessed(state.iterations() * SiteBytes(site));
}

// An update run: the pages as the first run wrote them (links to the local
// names, percent-encoded for the browser), scanned again as kept pages.
void BM_ScanKeptDocSite(benchmark::State& state) {
  const std::vector<SitePage>& site = DocSite();
  std::vector<std::string> stored;
  {
    auto task = FreshTask();
    stored = ScanSite(task.get(), site, TextsOf(site), false);
  }
  int64_t bytes = 0;
  for (const std::string& s : stored) bytes += static_cast<int64_t>(s.size());
  for (auto _ : state) {
    state.PauseTiming();
    auto task = FreshTask();
    std::vector<std::string> texts = stored;
    state.ResumeTiming();
    std::vector<std::string> written = ScanSite(task.get(), site, std::move(texts), true);
    benchmark::DoNotOptimize(written.data());
    state.PauseTiming();
    written.clear();
    task.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

// A scanner that reads every link as the download thread does, without
// the lists: judged and named (ReadLink), then written (LinkText).
class LinkReader : public PageScanner {
 public:
  LinkReader(std::string_view top, const TaskSettings& settings, bool read)
      : PageScanner(top, kStore, false),
        settings_(settings),
        browserNames_((settings.filterFlags & kFilterBrowserNames) != 0),
        read_(read) {}
  bool OnLink(Task*, const LinkSpot& spot, std::string* replacement) noexcept override {
    ++links;
    if (!read_) {
      benchmark::DoNotOptimize(spot.value.data());
      return false;
    }
    const LinkVerdict verdict = ReadLink(context(), settings_, {}, spot);
    if (verdict.outcome == LinkOutcome::Ignored) return false;
    std::optional<std::string> text = verdict.rewrite;
    if (verdict.outcome != LinkOutcome::Based && !LinkText(verdict, context(), browserNames_, nullptr, &text))
      return false;
    if (!text) return false;
    replacement->swap(*text);
    return true;
  }
  int64_t links = 0;

 private:
  const TaskSettings& settings_;
  const bool browserNames_;
  const bool read_;
};

// Reads the links of every page of `site` with LinkReader (or, without
// `read`, only finds them); returns the number of links.
int64_t ReadSiteLinks(const TaskSettings& settings, std::string_view top, const std::vector<SitePage>& site,
                      const std::vector<std::string>& texts, bool keptLinks, bool read) {
  int64_t links = 0;
  const bool browserNames = (settings.filterFlags & kFilterBrowserNames) != 0;
  for (size_t i = 0; i < site.size(); ++i) {
    std::string local;
    if (!StartPageLocalName(kStore, site[i].path, "/", &local, browserNames)) continue;
    LinkReader reader(top, settings, read);
    reader.context().keptLinks = keptLinks;
    reader.ParseText(site[i].path, local, texts[i]);
    reader.WalkLinks(nullptr);
    benchmark::DoNotOptimize(reader.Rewritten());
    links += reader.links;
  }
  return links;
}

// The link reading, per link, over the documentation site as a first run
// (first arg 0) and as an update run meets it (1: the pages as the first run
// wrote them); with the second arg 0 the links are only found, so the time
// the reading takes is the difference.
void BM_ReadDocSiteLinks(benchmark::State& state) {
  const std::vector<SitePage>& site = DocSite();
  const std::unique_ptr<Task> task = FreshTask();
  const TaskSettings& settings = task->settings();
  std::vector<std::string> texts = TextsOf(site);
  const bool kept = state.range(0) != 0;
  if (kept) texts = ScanSite(FreshTask().get(), site, std::move(texts), false);
  int64_t links = 0;
  for (auto _ : state)
    links += ReadSiteLinks(settings, "http://docs.example/", site, texts, kept, state.range(1) != 0);
  state.SetItemsProcessed(links);
}

// Pages shaped like a generated site's: a few links each, nearly all of
// them to other pages two folders up and over, none repeated in a page.
std::vector<SitePage> GenSite() {
  std::vector<SitePage> pages;
  constexpr int kPages = 2000, kSections = 20;
  char path[64], link[192];
  for (int i = 0; i < kPages; ++i) {
    std::snprintf(path, sizeof path, "/s%03d/b%d/p%05d.html", i % kSections, (i / kSections) % 4, i);
    std::string text = "<!DOCTYPE html>\n<html><head><link rel=\"stylesheet\" href=\"../../css/style" +
                       std::to_string(i % kSections) + ".css\"></head><body><ul>\n";
    for (int k = 1; k <= 8; ++k) {
      const int j = (i * 7 + k * 131) % kPages;
      std::snprintf(link, sizeof link, "<li><a href=\"../../s%03d/b%d/p%05d.html\">p</a></li>\n",
                    j % kSections, (j / kSections) % 4, j);
      text += link;
    }
    text += "<li><a href=\"../../index.html\">home</a></li></ul>\n";
    for (int k = 0; k < 2; ++k)
      text += "<p><img src=\"../../img/g0" + std::to_string(k) + "/pic" + std::to_string((i + k * 97) % 400) +
              ".png\"></p>\n";
    text +=
        "<p><a href=\"../../s000/b0/p" + std::to_string(i) + ".html?view=wide\">wide</a></p></body></html>\n";
    pages.push_back({path, std::move(text)});
  }
  return pages;
}

// The same over the generated site, first run and update run.
void BM_ReadGenSiteLinks(benchmark::State& state) {
  const std::vector<SitePage> site = GenSite();
  const std::unique_ptr<Task> task = FreshTask();
  const TaskSettings& settings = task->settings();
  std::vector<std::string> texts = TextsOf(site);
  const bool kept = state.range(0) != 0;
  if (kept) texts = ScanSite(FreshTask().get(), site, std::move(texts), false);
  int64_t links = 0;
  for (auto _ : state)
    links += ReadSiteLinks(settings, "http://docs.example/", site, texts, kept, state.range(1) != 0);
  state.SetItemsProcessed(links);
}

BENCHMARK(BM_SplitAndWalk)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanWithLinkHandler)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanPageFile)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitAndWalkDocSite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanDocSite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanKeptDocSite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDocSiteLinks)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadGenSiteLinks)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ov
