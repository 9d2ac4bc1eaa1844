#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "common/text_helpers.h"
#include "tests/support/temp_folder.h"

namespace ov::cli {
namespace {

bool Parse(std::vector<const char*> args, CommandLine* cl, std::string* error) {
  args.insert(args.begin(), "ottervane");
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), cl, error);
}

TEST(CliOptions, CommandsAndOperands) {
  CommandLine cl;
  std::string error;

  ASSERT_TRUE(Parse({"mirror", "http://h/a/", "out"}, &cl, &error)) << error;
  EXPECT_EQ(cl.command, Command::Mirror);
  EXPECT_EQ(cl.url, "http://h/a/");
  EXPECT_EQ(cl.folder, "out");
  EXPECT_FALSE(cl.task.Any());

  // A bare host gets a scheme and a path; options may precede the command.
  ASSERT_TRUE(Parse({"--settings", "s.cfg", "add", "Example.org", "m", "--quiet"}, &cl, &error)) << error;
  EXPECT_EQ(cl.command, Command::Add);
  EXPECT_EQ(cl.url, "http://example.org/");  // the host as links have theirs
  EXPECT_EQ(cl.settingsPath, "s.cfg");
  EXPECT_TRUE(cl.quiet);

  ASSERT_TRUE(Parse({"run", "3"}, &cl, &error)) << error;
  EXPECT_EQ(cl.command, Command::Run);
  EXPECT_EQ(cl.name, "3");

  ASSERT_TRUE(Parse({"history", "--clear"}, &cl, &error)) << error;
  EXPECT_TRUE(cl.clearHistory);

  // "--" lets a folder begin with "-".
  ASSERT_TRUE(Parse({"mirror", "--", "h", "-odd"}, &cl, &error)) << error;
  EXPECT_EQ(cl.folder, "-odd");

  // --help and --version need no operands.
  ASSERT_TRUE(Parse({"mirror", "--help"}, &cl, &error)) << error;
  EXPECT_TRUE(cl.help);
  EXPECT_EQ(cl.command, Command::Mirror);
  ASSERT_TRUE(Parse({"--version"}, &cl, &error)) << error;
  EXPECT_TRUE(cl.version);
  ASSERT_TRUE(Parse({"-h"}, &cl, &error)) << error;
  EXPECT_TRUE(cl.help);
  EXPECT_EQ(cl.command, Command::None);
}

TEST(CliOptions, TaskOptionsInBothForms) {
  CommandLine cl;
  std::string error;
  ASSERT_TRUE(Parse({"mirror",
                     "http://h/a/b.htm",
                     "out",
                     "--top=http://h/",
                     "--depth",
                     "3",
                     "--threads=2",
                     "--priority",
                     "HIGH",
                     "--max-files",
                     "1024",
                     "--max-file-size",
                     "0",
                     "--max-mirror-size=7",
                     "--all-files",
                     "--site-pictures",
                     "--no-requisites",
                     "--keywords",
                     "otter,vole",
                     "--url-words=",
                     "--proxy",
                     "proxy.local:3128",
                     "--login",
                     "ann",
                     "--queue-top",
                     "htm",
                     "--always-skip",
                     "zip"},
                    &cl, &error))
      << error;
  const TaskOptions& t = cl.task;
  EXPECT_EQ(t.topUrl, "http://h/");
  EXPECT_EQ(t.maxDepth, 3);
  EXPECT_EQ(t.threadCount, 2);
  EXPECT_EQ(t.threadPriority, 3);
  EXPECT_EQ(t.maxFileCount, 1024);
  EXPECT_EQ(t.maxFileSizeMb, 0);
  EXPECT_EQ(t.maxMirrorSizeMb, 7);
  EXPECT_EQ(t.filterBitsOn, kFilterAllFiles | kFilterSitePictures);
  EXPECT_EQ(t.filterBitsOff, kFilterPageRequisites);
  EXPECT_EQ(t.keywords, "otter,vole");
  EXPECT_EQ(t.urlWords, "");
  EXPECT_FALSE(t.titleWords.has_value());
  EXPECT_EQ(t.proxy, "proxy.local:3128");
  EXPECT_EQ(t.login, "ann");
  EXPECT_EQ(t.queueTopExts, "htm");
  EXPECT_EQ(t.alwaysSkipExts, "zip");
  EXPECT_FALSE(t.schedule.has_value());

  // The file count takes what its stored field holds, past the sheet's range.
  CommandLine big;
  ASSERT_TRUE(Parse({"mirror", "http://h/", "out", "--max-files", "250000"}, &big, &error)) << error;
  EXPECT_EQ(big.task.maxFileCount, 250000);
}

TEST(CliOptions, BadUsageNamesTheFault) {
  const std::string longLogin(64, 'a');
  struct Case {
    std::vector<const char*> args;
    const char* message;  // a part of the error
  };
  const Case cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"mirror", "http://", "out"}, "has no host"},
      {{"mirror", "http:///path", "out"}, "has no host"},
      {{"mirror", "ftp://h/", "out"}, "only http:// and https://"},
      {{"mirror", "http://ann:secret@h/", "out"}, "holds a login"},
      {{"mirror", "http://h:0/", "out"}, "'http://h:0/': the port 0 is out of range (1 to 65535)"},
      {{"mirror", "http://127.0.0.1:99999/", "out"}, "the port 99999 is out of range (1 to 65535)"},
      {{"mirror", "http://h:123456789012/", "out"}, "the port 123456789012 is out of range"},
      {{"mirror", "http://h:8o/", "out"}, "the port '8o' is not a number"},
      {{"mirror", "http://[::1/", "out"}, "'http://[::1/' is not a URL"},
      {{"mirror", "http://[::1]:8o/", "out"}, "'http://[::1]:8o/' is not a URL"},
      {{"mirror", "http://[::1]:70000/", "out"}, "the port 70000 is out of range"},
      {{"mirror", "http://h/"}, "usage: ottervane mirror URL FOLDER"},
      {{"mirror", "http://h/", "a", "b"}, "too many operands"},
      {{"mirror", "http://h/", ""}, "the folder is empty"},
      {{"run"}, "usage: ottervane run NAME"},
      {{"tasks", "extra"}, "too many operands"},
      {{"mirror", "h", "o", "--threads", "5"}, "--threads: expected a number from 1 to 4, got '5'"},
      {{"mirror", "h", "o", "--threads", "0"}, "--threads: expected a number from 1 to 4"},
      {{"mirror", "h", "o", "--threads", "two"}, "--threads: expected a number"},
      {{"mirror", "h", "o", "--depth", "-1"}, "--depth: expected a number from 0 to 1024, got '-1'"},
      {{"mirror", "h", "o", "--depth", "1025"}, "--depth: expected a number from 0 to 1024"},
      {{"mirror", "h", "o", "--max-file-size", "99999999999"}, "--max-file-size: expected a number"},
      {{"mirror", "h", "o", "--max-files", "2147483648"},
       "--max-files: expected a number from 0 to 2147483647"},
      {{"mirror", "h", "o", "--max-mirror-size", ""}, "--max-mirror-size: expected a number"},
      {{"mirror", "h", "o", "--priority", "urgent"},
       "--priority: expected lowest, low, normal, high or highest"},
      {{"mirror", "h", "o", "--proxy", "nohost"}, "--proxy: expected HOST:PORT"},
      {{"mirror", "h", "o", "--proxy", "p:70000"}, "--proxy: expected HOST:PORT"},
      {{"mirror", "h", "o", "--top", "http://"}, "--top: 'http://' has no host"},
      {{"mirror", "h", "o", "--login", longLogin.c_str()}, "--login: longer than 63 characters"},
      {{"mirror", "h", "o", "--bogus"}, "unknown option '--bogus'"},
      {{"mirror", "h", "o", "--threads"}, "--threads needs a value"},
      {{"mirror", "h", "o", "--quiet=1"}, "--quiet takes no value"},
      {{"mirror", "h", "o", "--schedule", "daily"}, "--schedule is not an option of 'mirror'"},
      {{"tasks", "--depth", "2"}, "--depth is not an option of 'tasks'"},
      {{"history", "--threads", "2"}, "--threads is not an option of 'history'"},
      {{"run", "x", "--clear"}, "--clear is not an option of 'run'"},
      {{"--quiet"}, "--quiet needs a command"},
      {{"add", "h", "o", "--schedule", "hourly"}, "--schedule: 'hourly': expected startup"},
      {{"mirror", "h", "o", "--settings", ""}, "--settings: the file name is empty"},
  };
  for (const Case& c : cases) {
    CommandLine cl;
    std::string error;
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    EXPECT_FALSE(Parse(c.args, &cl, &error)) << shown;
    EXPECT_NE(error.find(c.message), std::string::npos) << shown << "gave: " << error;
  }
}

TEST(CliOptions, UrlsAndTheirDefaultTop) {
  struct Case {
    const char* given;
    const char* url;
    const char* top;
  };
  const Case cases[] = {
      {"example.org", "http://example.org/", "http://example.org/"},
      {"https://EX.org:8443", "https://ex.org:8443/", "https://ex.org:8443/"},
      // The host by the rules links are read by: in its ASCII form, lower
      // case, without the scheme's own port.
      {"http://bücher.example/", "http://xn--bcher-kva.example/", "http://xn--bcher-kva.example/"},
      {"https://BÜCHER.example:443/a/b.htm", "https://xn--bcher-kva.example/a/b.htm",
       "https://xn--bcher-kva.example/a/"},
      {"b%C3%BCcher.example/x", "http://xn--bcher-kva.example/x", "http://xn--bcher-kva.example/"},
      {"http://0x7f.1:80/", "http://127.0.0.1/", "http://127.0.0.1/"},
      {"http://h/guide/index.htm", "http://h/guide/index.htm", "http://h/guide/"},
      {"http://h/guide/", "http://h/guide/", "http://h/guide/"},
      {"http://h/a/b/?x=/y", "http://h/a/b/?x=/y", "http://h/a/b/"},
      {"http://h:8080/index.htm#a/b", "http://h:8080/index.htm#a/b", "http://h:8080/"},
      {"http://h?q=1", "http://h?q=1", "http://h/"},
  };
  for (const Case& c : cases) {
    std::string url, error;
    ASSERT_TRUE(NormalizeUrl(c.given, &url, &error)) << c.given << ": " << error;
    EXPECT_EQ(url, c.url);
    EXPECT_EQ(DefaultTopUrl(url), c.top) << c.given;
  }
  std::string url, error;
  EXPECT_FALSE(NormalizeUrl("http://h/" + std::string(250, 'x'), &url, &error));
  EXPECT_NE(error.find("longer than 255"), std::string::npos) << error;
}

TEST(CliOptions, ApplyChangesOnlyWhatWasGiven) {
  TaskSettings s;
  CopyField(s.keywords, "old");
  s.filterFlags |= kFilterKeywords | kFilterTitleWords;
  CopyField(s.titleWords, "kept");
  s.maxDepth = 9;
  s.threadCount = 3;
  s.filterFlags |= kFilterBrowserNames | kFilterPageRequisites;
  CopyField(s.login, "bob");
  CopyField(s.password, "pw");

  TaskOptions none;
  TaskSettings same = s;
  ApplyTaskOptions(none, "ignored", &same);
  EXPECT_STREQ(same.keywords, "old");
  EXPECT_EQ(same.filterFlags, s.filterFlags);
  EXPECT_EQ(same.maxDepth, 9);
  EXPECT_EQ(same.threadCount, 3);
  EXPECT_STREQ(same.login, "bob");
  EXPECT_STREQ(same.password, "pw");
  EXPECT_EQ(same.scheduleFlags, s.scheduleFlags);

  TaskOptions o;
  o.keywords = "";       // switches the keyword filter off
  o.urlWords = "river";  // and the URL filter on
  o.alwaysDownloadExts = "zip";
  o.queueBottomExts = "png";
  o.filterBitsOn = kFilterMultimedia;
  o.filterBitsOff = kFilterPageRequisites;
  o.proxy = "p:8080";
  o.login = "ann";
  o.maxDepth = 0;
  TaskSettings changed = s;
  ApplyTaskOptions(o, "secret", &changed);
  EXPECT_STREQ(changed.keywords, "");
  EXPECT_EQ(changed.filterFlags & kFilterKeywords, 0);
  EXPECT_NE(changed.filterFlags & kFilterTitleWords, 0);
  EXPECT_STREQ(changed.titleWords, "kept");
  EXPECT_STREQ(changed.urlWords, "river");
  EXPECT_NE(changed.filterFlags & kFilterUrlWords, 0);
  EXPECT_STREQ(changed.alwaysDownloadExts, "zip");
  EXPECT_NE(changed.filterFlags & kFilterAlwaysDownload, 0);
  EXPECT_EQ(changed.queueBottomEnabled, 1);
  EXPECT_STREQ(changed.queueBottomExts, "png");
  EXPECT_EQ(changed.queueTopEnabled, 0);
  // The pictures of the range stay as every record has them.
  EXPECT_EQ(changed.filterFlags & (kFilterMultimedia | kFilterRangePictures),
            kFilterMultimedia | kFilterRangePictures);
  // --no-requisites switches only its own bit off.
  EXPECT_EQ(changed.filterFlags & (kFilterBrowserNames | kFilterPageRequisites), kFilterBrowserNames);
  EXPECT_EQ(changed.useProxy, 1);
  EXPECT_STREQ(changed.proxyServer, "p:8080");
  EXPECT_STREQ(changed.login, "ann");
  EXPECT_STREQ(changed.password, "secret");
  EXPECT_EQ(changed.maxDepth, 0);
  EXPECT_EQ(changed.threadCount, 3);

  // Empty values switch the proxy and the login off again.
  TaskOptions off;
  off.proxy = "";
  off.login = "";
  ApplyTaskOptions(off, "unused", &changed);
  EXPECT_EQ(changed.useProxy, 0);
  EXPECT_STREQ(changed.login, "");
  EXPECT_STREQ(changed.password, "");
}

// The politeness options: the values each takes, what each refuses, and
// what they change in a task.
TEST(CliOptions, PolitenessOptions) {
  testing::TempFolder folder;
  const std::string ca = folder.Write("ca.pem", "-----BEGIN CERTIFICATE-----\n");
  const std::string jar = folder.Write("cookies.txt", "# Netscape HTTP Cookie File\n");
  const std::string longAgent(256, 'a');
  const std::string longPattern(1000, 'p');

  struct Good {
    std::vector<const char*> options;
    std::optional<int32_t> TaskOptions::*field;
    int32_t want;
  };
  const Good numbers[] = {
      {{"--tries", "0"}, &TaskOptions::retries, 0},
      {{"--tries=20"}, &TaskOptions::retries, 20},
      {{"--wait", "3600"}, &TaskOptions::waitSec, 3600},
      {{"--timeout", "1"}, &TaskOptions::timeoutSec, 1},
      {{"--limit-rate", "50000"}, &TaskOptions::rateLimitBytes, 50000},
      {{"--limit-rate", "200K"}, &TaskOptions::rateLimitBytes, 200 * 1024},
      {{"--limit-rate=2m"}, &TaskOptions::rateLimitBytes, 2 * 1024 * 1024},
      {{"--limit-rate", "0"}, &TaskOptions::rateLimitBytes, 0},
      {{"--limit-rate", "2047M"}, &TaskOptions::rateLimitBytes, 2047 * 1024 * 1024},
  };
  for (const Good& g : numbers) {
    std::vector<const char*> args = {"add", "h", "o"};
    args.insert(args.end(), g.options.begin(), g.options.end());
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(Parse(args, &cl, &error)) << g.options[0] << ": " << error;
    EXPECT_EQ(cl.task.*g.field, g.want) << g.options[0];
    EXPECT_TRUE(cl.task.Any());
  }

  struct Bad {
    std::vector<const char*> options;
    const char* message;
  };
  const Bad bad[] = {
      {{"--tries", "21"}, "--tries: expected a number from 0 to 20, got '21'"},
      {{"--tries", "-1"}, "--tries: expected a number from 0 to 20"},
      {{"--wait", "3601"}, "--wait: expected a number from 0 to 3600"},
      {{"--wait", "0.5"}, "--wait: expected a number from 0 to 3600, got '0.5'"},
      {{"--timeout", "0"}, "--timeout: expected a number from 1 to 3600"},
      {{"--limit-rate", "2048M"}, "--limit-rate: expected bytes per second"},
      {{"--limit-rate", "K"}, "--limit-rate: expected bytes per second"},
      {{"--limit-rate", "10G"}, "--limit-rate: expected bytes per second"},
      {{"--limit-rate", "-5K"}, "got '-5K'"},
      {{"--limit-rate", ""}, "--limit-rate: expected bytes per second"},
      {{"--user-agent", longAgent.c_str()}, "--user-agent: longer than 255 characters"},
      {{"--user-agent", "a\r\nX-Evil: 1"}, "--user-agent: the agent is one line"},
      {{"--ca-certificate", "/no/such/ca.pem"}, "--ca-certificate: cannot read the file '/no/such/ca.pem'"},
      {{"--ca-certificate", folder.path().c_str()}, "--ca-certificate: cannot read the file"},
      {{"--cookies", "/no/such/cookies.txt"}, "--cookies: cannot read the file"},
      {{"--cookies", jar.c_str(), "--no-cookies"}, "--cookies and --no-cookies exclude each other"},
      {{"--include", "a\nb"}, "--include: a pattern is one line"},
      {{"--exclude", longPattern.c_str(), "--exclude", longPattern.c_str()},
       "--exclude: the patterns together are longer than 1023 characters"},
      {{"--no-robots=1"}, "--no-robots takes no value"},
      {{"--tries"}, "--tries needs a value"},
  };
  for (const Bad& b : bad) {
    std::vector<const char*> args = {"mirror", "h", "o"};
    args.insert(args.end(), b.options.begin(), b.options.end());
    CommandLine cl;
    std::string error;
    EXPECT_FALSE(Parse(args, &cl, &error)) << b.options[0];
    EXPECT_NE(error.find(b.message), std::string::npos) << b.options[0] << " gave: " << error;
  }
  {
    CommandLine cl;
    std::string error;
    EXPECT_FALSE(Parse({"tasks", "--no-robots"}, &cl, &error));
    EXPECT_NE(error.find("--no-robots is not an option of 'tasks'"), std::string::npos) << error;
  }

  // Everything at once, applied to a polite new task.
  CommandLine cl;
  std::string error;
  ASSERT_TRUE(Parse({"mirror", "h", "o", "--no-robots", "--tries", "4", "--wait", "2", "--limit-rate", "1M",
                     "--timeout", "30", "--user-agent", "Probe/1.0", "--ca-certificate", ca.c_str(), "--cookies",
                     jar.c_str(), "--include", "/docs/*", "--include=*.css", "--exclude", "*?print=*"},
                    &cl, &error))
      << error;
  EXPECT_EQ(cl.task.includePatterns, "/docs/*\n*.css");
  EXPECT_EQ(cl.task.excludePatterns, "*?print=*");
  TaskSettings s = FreshDefaultSettings();
  ApplyTaskOptions(cl.task, "", &s);
  const Politeness& p = s.politeness;
  EXPECT_EQ(p.obeyRobots, 0);
  EXPECT_EQ(p.retries, 4);
  EXPECT_EQ(p.waitSec, 2);
  EXPECT_EQ(p.rateLimitBytes, 1024 * 1024);
  EXPECT_EQ(p.timeoutSec, 30);
  EXPECT_STREQ(p.userAgent, "Probe/1.0");
  EXPECT_STREQ(p.caCertificateFile, ca.c_str());
  EXPECT_STREQ(p.cookiesFile, jar.c_str());
  EXPECT_EQ(p.cookiesEnabled, 1);
  EXPECT_STREQ(p.includePatterns, "/docs/*\n*.css");
  EXPECT_STREQ(p.excludePatterns, "*?print=*");

  // A second run with other options keeps these; empty values empty them.
  CommandLine again;
  ASSERT_TRUE(Parse({"mirror", "h", "o", "--no-cookies", "--include", "", "--exclude", "", "--exclude", "/tmp/*",
                     "--user-agent=", "--ca-certificate="},
                    &again, &error))
      << error;
  ApplyTaskOptions(again.task, "", &s);
  EXPECT_EQ(p.cookiesEnabled, 0);
  EXPECT_STREQ(p.cookiesFile, jar.c_str());
  EXPECT_EQ(p.retries, 4);
  EXPECT_STREQ(p.includePatterns, "");
  EXPECT_STREQ(p.excludePatterns, "/tmp/*");
  EXPECT_STREQ(p.userAgent, "");
  EXPECT_STREQ(p.caCertificateFile, "");

  // A relative file is kept as an absolute path: the daemon runs elsewhere.
  // (Where the current folder cannot be had, as under Wine, there is no
  // relative path to give.)
  std::error_code ec;
  const std::string shortPath = std::filesystem::relative(ca, ec).string();
  if (!ec && !shortPath.empty() && shortPath != ca) {
    CommandLine relative;
    ASSERT_TRUE(Parse({"add", "h", "o", "--cookies", shortPath.c_str()}, &relative, &error)) << error;
    EXPECT_EQ(relative.task.cookiesFile, std::filesystem::absolute(shortPath, ec).string());
  }
}

TEST(CliOptions, EveryCommandHasHelp) {
  for (Command c : {Command::None, Command::Mirror, Command::Tasks, Command::Add, Command::Run,
                    Command::Remove, Command::Log, Command::History, Command::Daemon}) {
    const std::string text = UsageText(c);
    EXPECT_EQ(text.rfind("Usage: ottervane ", 0), 0u) << CommandName(c);
    if (c != Command::None) {
      EXPECT_NE(text.find(CommandName(c)), std::string::npos);
    }
  }
  EXPECT_NE(UsageText(Command::Add).find("--schedule"), std::string::npos);
  EXPECT_EQ(UsageText(Command::Mirror).find("--schedule"), std::string::npos);
}

}  // namespace
}  // namespace ov::cli
