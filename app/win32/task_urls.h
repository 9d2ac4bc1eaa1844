// Whether a task's start and top URLs name hosts that the download threads
// can reach at all: a host with a space or another character that no host
// name may hold ("http://hello world/") is refused here, when the task is
// made, rather than by a failed connection in its first run.
#pragma once

#include "tasks/task_settings.h"

namespace ov {

// True when the URL has a host and its authority passes the rules that
// links are read by (engine/url_host.h).
[[nodiscard]] bool UrlHostAccepted(const char* url);

// Both the start URL and the top URL.
[[nodiscard]] bool TaskHostsAccepted(const TaskSettings& settings);

}  // namespace ov
