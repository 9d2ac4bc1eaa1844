// The fixture of the tool's end-to-end tests: the tool run in process on a
// command line, against the loopback test server, with its own settings
// file and mirror folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "cli/cli_options.h"
#include "cli/console.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_site.h"

namespace ov::cli {

constexpr int64_t kLongAgo = 1600000000;  // Last-Modified of every resource

struct Ran {
  int status = -1;
  std::string out, err;
};

inline std::string Slurp(FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  return text;
}

inline void SetPassword(const char* value) {
#ifdef _WIN32
  _putenv_s("OTTERVANE_PASSWORD", value ? value : "");
#else
  if (value) {
    setenv("OTTERVANE_PASSWORD", value, 1);
  } else {
    unsetenv("OTTERVANE_PASSWORD");
  }
#endif
}

class CliCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInterrupts();
    SetPassword(nullptr);
    std::string why;
    site_ = testing::TestSite::Open(testing::TestSite::kPlain, &why);
    if (!site_ && testing::TestSite::MayBeAbsent()) GTEST_SKIP() << why;
    ASSERT_TRUE(site_) << why;
    ASSERT_FALSE(temp_.path().empty());
    settings_ = temp_.Sub("storage.cfg");
    mirror_ = temp_.Sub("mirror");
  }
  void TearDown() override { ResetInterrupts(); }

  // The tool with `args` (after "ottervane"); --settings is added.
  Ran Tool(std::vector<std::string> args, FILE* err = nullptr) {
    args.insert(args.begin(), "ottervane");
    args.push_back("--settings");
    args.push_back(settings_);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    FILE* out = std::tmpfile();
    FILE* errFile = err ? err : std::tmpfile();
    CliStreams io;
    io.out = out;
    io.err = errFile;
    io.in = nullptr;
    Ran ran;
    ran.status = RunCommandLine(static_cast<int>(argv.size()), argv.data(), io);
    ran.out = Slurp(out);
    std::fclose(out);
    if (!err) {
      ran.err = Slurp(errFile);
      std::fclose(errFile);
    }
    return ran;
  }

  std::string Url(const std::string& path) const { return site_->Origin(testing::TestPort::Http) + path; }

  // A small site under /site/ with a page outside it.
  void PutSite() {
    auto page = [](const std::string& body) {
      testing::TestResource r = testing::TestPage(body);
      r.lastModified = kLongAgo;
      return r;
    };
    site_->Put("/site/index.htm",
               page("<a href=\"a.htm\">a</a> <img src=\"pics/p.gif\"> <a href=\"../out.htm\">out</a>"));
    site_->Put("/site/a.htm", page("<a href=\"b.htm\">b</a> <a href=\"index.htm\">home</a>"));
    site_->Put("/site/b.htm", page("the end"));
    testing::TestResource gif = testing::TestPage("GIF89a-picture", "image/gif");
    gif.lastModified = kLongAgo;
    site_->Put("/site/pics/p.gif", gif);
    site_->Put("/out.htm", page("outside"));
  }

  std::string Local(const std::string& name) const { return testing::ReadTextFile(temp_.Sub("mirror/" + name)); }

  std::unique_ptr<testing::TestSite> site_;
  testing::TempFolder temp_;
  std::string settings_, mirror_;
};

inline size_t Count(const std::vector<testing::LoggedRequest>& requests, const std::string& method) {
  size_t n = 0;
  for (const auto& r : requests) n += r.method == method;
  return n;
}

}  // namespace ov::cli
