// The tool's command line from arbitrary bytes: the input is cut into
// arguments at NUL bytes.  Parsing never crashes, and what it accepts
// applies to a settings record whose texts stay within their fields and
// whose schedule reads back in words.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args{"ottervane"};
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  args.push_back(current);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());

  ov::cli::CommandLine cl;
  std::string error;
  if (!ov::cli::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), &cl, &error)) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  ov::TaskSettings s;
  ov::cli::ApplyTaskOptions(cl.task, "password", &s);
  if (!cl.url.empty()) (void)ov::cli::DefaultTopUrl(cl.url);
  const char* const texts[] = {s.topUrl,          s.keywords,           s.titleWords,     s.textWords,
                               s.urlWords,        s.alwaysDownloadExts, s.alwaysSkipExts, s.queueTopExts,
                               s.queueBottomExts, s.proxyServer,        s.login};
  const size_t capacities[] = {sizeof s.topUrl,         sizeof s.keywords,     sizeof s.titleWords,
                               sizeof s.textWords,      sizeof s.urlWords,     sizeof s.alwaysDownloadExts,
                               sizeof s.alwaysSkipExts, sizeof s.queueTopExts, sizeof s.queueBottomExts,
                               sizeof s.proxyServer,    sizeof s.login};
  for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i)
    if (::strnlen(texts[i], capacities[i]) >= capacities[i]) __builtin_trap();
  if (ov::cli::DescribeSchedule(s).empty()) __builtin_trap();
  return 0;
}
