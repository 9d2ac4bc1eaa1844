// Whether a task's start and top URLs name hosts that the download threads
// can reach at all: a host with a space or another character that no host
// name may hold ("http://hello world/") is refused here, when the task is
// made, rather than by a failed connection in its first run.
#pragma once

#include <string>

#include "engine/task.h"

namespace ov {

// True when the URL has a host and its authority passes the rules that
// links are read by (engine/url_host.h); then *normal, when given, is the
// URL with its authority as those rules write it (an international host
// name in its ASCII form), the rest as it was.
[[nodiscard]] bool UrlHostAccepted(const char* url, std::string* normal = nullptr);

// Both the start URL and the top URL; when both pass, the task's settings
// hold them as *normal has them, so its runs ask for the host that links
// to it name (the tool's check does the same).
[[nodiscard]] bool TaskHostsAccepted(Task* task);

}  // namespace ov
