// FetchRecord: a download thread's working record for the current URL,
// handed to the HTTP exchange and, as a copy, with every report.
#pragma once

#include <cstdint>
#include <memory>

#include "common/url_parts.h"
#include "engine/filter_reason.h"
#include "platform/message_target.h"
#include "platform/time_types.h"

namespace ov {

class TaskWorker;
class HttpConnection;
struct StoredFileWork;

// FetchRecord::contentClass, from the Content-Type.
enum ContentClass : uint32_t {
  kContentUnknown = 0,
  kContentPage = 1,
  kContentImage = 2,
  kContentMedia = 4,
  kContentApplication = 8,
};

// FetchRecord is made of four parts, one for each lifetime: who sends the
// reports (set once per thread), the URL asked for (built per URL from its
// queue item), what the server answered (written by Probe and Fetch) and
// what the thread reports of the URL.  Each report carries the whole
// record; readers use the fields by their plain names.

// Who sends the reports: set once, when the thread starts.
struct ReportSender {
  TaskWorker* task = nullptr;            // the head of the sending thread's chain
  MessageTarget* window = nullptr;       // where reports go
  uint32_t threadId = 0;                 // the sending thread
  HttpConnection* connection = nullptr;  // the thread's connection to the start host, once made
  // How long each report sent from inside the exchange may wait for the
  // window (the thread's environment sets it).
  uint32_t reportTimeoutMs = 5000;
  // The least time between two progress reports of one fetch (its last
  // report excepted); set by the thread's environment.
  uint32_t progressIntervalMs = 50;
};

// The current URL as it is asked for: built from its queue item, then
// changed only by the steps that say so.
struct UrlRequest {
  char host[256] = {};                 // host of the current URL
  char path[256] = {};                 // path and query asked for
  char localPath[260] = {};            // local file of the current URL
  UrlScheme scheme = UrlScheme::Http;  // how the current URL is fetched
  uint16_t port = 0;                   // 0: the scheme's default
  uint32_t itemFlags = 0;              // the queue item's flags
  uint64_t rangeStart = 0;             // first byte to request; 0 = whole resource
  uint64_t byteLimit = 0;              // a fetch stops past this many bytes of the file; 0 = none
};

// What the server answered for the current URL: written by Probe and Fetch,
// all zero before the URL's first request.
struct FetchAnswer {
  uint32_t httpStatus = 0;       // the status of the last answer; 0 while none came
  uint64_t contentLength = 0;    // announced by the probe; after a fetch, bytes received
  SYSTEMTIME lastModified = {};  // announced by the probe; all zero when absent
  uint32_t contentClass = kContentUnknown;
  char contentType[32] = {};  // the answer's Content-Type as far as it fits; empty when absent
  // The absolute URL the answer came from, when a redirect led away from
  // the URL asked for; empty otherwise.  Pages are scanned against it, as a
  // browser resolves their links.
  char finalUrl[256] = {};
  uint64_t bytesReceived = 0;   // by the current fetch
  uint32_t bytesPerSecond = 0;  // rate of the current fetch
};

// What the thread reports of the current URL.
struct UrlOutcome {
  // Set by the thread once the current URL's fetch has written its local
  // file in this run.
  bool fetched = false;
  // With WM_TASK_DROPPED: why the URL was dropped (an HTTP status or a
  // failure code, see FailureText).
  uint32_t failure = 0;
  // With WM_TASK_FILTERED: the rule that refused the URL.
  FilterReason filterReason = FilterReason::None;
  // With the item's last report: what its thread did to the stored file
  // before the report (stored_page_scan.h); null when it did nothing.
  std::shared_ptr<StoredFileWork> storedWork;
};

struct FetchRecord : ReportSender, UrlRequest, FetchAnswer, UrlOutcome {
  // A new URL: its request, with nothing answered or reported of it yet.
  void StartUrl(const UrlRequest& request) {
    UrlRequest::operator=(request);
    FetchAnswer::operator=(FetchAnswer{});
    UrlOutcome::operator=(UrlOutcome{});
  }
};

}  // namespace ov
