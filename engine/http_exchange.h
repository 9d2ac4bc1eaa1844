// The HTTP exchange of a download thread: the HEAD probe, the GET that
// writes a resource into its local file, and the local file's size and date.
//
//   record.connection = startConnection;   // opened by the worker
//   uint32_t result = Probe(&record, nullptr);
//   if (result == 200) result = Fetch(&record, nullptr);
//   if (result == 200 || result == 206) ... stored ...
//
// Both operations read the record's request (host, path, localPath,
// rangeStart, byteLimit), its connection and the sender's fields for the
// reports, and write its answer (FetchAnswer: httpStatus, contentLength,
// lastModified, contentClass, bytesReceived, bytesPerSecond, ...).
// `connection` is a connection to another host, or null for the record's
// own.  The connection already carries the URL's scheme and port (the
// worker opens it for them); the record's scheme and port tell the worker
// which connection to open, the exchange does not read them.
//
// Results are one 32-bit value: the HTTP status when the request was sent
// and answered; otherwise the WinINet code of the failure (12002 time-out,
// 12030 aborted, 12031 reset, 12163 disconnected, certificate codes, ...,
// platform/http.h); 0 when no request could be opened; or one of the four
// codes below (12571 to 12577).
//
// The requests carry exactly these extra header lines, separated by CR LF:
//   "Host: <host>" (":<port>" behind it when the record's port is not its
//   scheme's default), "Accept: */*", and for a Fetch with rangeStart not 0
//   "Range: bytes=<rangeStart>-".
//
// Threads: each download thread calls these on its own record; the
// connections may be shared (platform/http.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

#include "engine/fetch_record.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/time_types.h"

namespace ov {

class PendingPage;

// Fetch: the local file could not be created or opened for writing.
constexpr uint32_t kFetchFileFailed = 12571;
// Fetch: the window answered 0 to WM_TASK_REQUEST or WM_TASK_PROGRESS.
constexpr uint32_t kFetchAbandoned = 12572;

// Fetch: the pending page could not be begun: another thread fetches the
// same page, or the name cannot be made.
constexpr uint32_t kFetchBesideBusy = 12574;

// Fetch: the resource grew past the record's byteLimit (it announced no
// length); the fetch was stopped there.
constexpr uint32_t kFetchTooLarge = 12573;

// Fetch: the local file could not be written for the system's reason: the
// disk is full, the file system is read-only, permission is denied.  What
// arrived of the body is removed and the URL is not stored.
constexpr uint32_t kFetchNoSpace = 12575;
constexpr uint32_t kFetchReadOnly = 12576;
constexpr uint32_t kFetchDenied = 12577;
// The code of a local file's failure for its reason (kFetchFileFailed when
// the system gave none of the three above).
uint32_t LocalFailureCode(LocalFileError error);
// One of the codes above that say a local file could not be written.
bool IsLocalFailure(uint32_t code);

// Bytes of a fetch read and written at a time, and the least a slow body is
// read in (see Fetch); bytes of a probe's (or a failed fetch's) body read at
// a time and dropped.
constexpr uint32_t kFetchPiece = 16 * 1024;
constexpr uint32_t kFetchSmallestPiece = 512;
constexpr uint32_t kProbeDiscardPiece = 1024;
// The Content-Type is read into a buffer of this size (with its NUL); a
// longer type counts as absent.
constexpr uint32_t kContentTypeCapacity = 32;

// A request written before its URL is worked on (HttpRequest::SendAhead),
// so the server answers while the thread still finishes the URL before:
// the HEAD of a Probe or the GET of a Fetch that asks from the start.
struct RequestSentAhead {
  HttpConnection* connection = nullptr;
  std::string verb, path;
  std::unique_ptr<HttpRequest> request;
};

// Writes the request (verb "HEAD" or "GET", from the start) that Probe or
// Fetch would send for `request` over `connection` (opened for its scheme
// and port).
RequestSentAhead SendRequestAhead(HttpConnection* connection, const char* verb, const UrlRequest& request);

// Sends HEAD.  Sets httpStatus (0 when no answer came).  On 200, sets
// contentLength (0 when absent), lastModified (all zero when absent),
// contentClass and finalUrl from the answer; on any other status leaves
// them as they were and drops the body.  With `ahead` of the
// same verb and path over the same connection, its request is the one sent
// (and taken from it); any other one is left where it is.  Fetch as well.
uint32_t Probe(FetchRecord* record, HttpConnection* connection, RequestSentAhead* ahead = nullptr);

// The probe for servers that refuse HEAD (405, 501): the same fields from
// the answer to a GET whose body is not read (the request is closed, and
// with it the connection, right after the headers).
uint32_t ProbeWithGet(FetchRecord* record, HttpConnection* connection);

// Opens localPath for writing without sharing (12571 when it cannot, before
// any request but one sent ahead), reports WM_TASK_REQUEST, sends GET (with
// the Range line when resuming) and, on 200 or 206, writes the body from
// rangeStart (206) or from the start (200), in reads of up to kFetchPiece
// bytes.  A 200 answer empties the file first, so a whole fetch cut short
// never leaves its new start joined to the old copy's end (a later run
// resumes it from what arrived).  Sets contentLength to the bytes received.
// WM_TASK_PROGRESS follows a read when record.progressIntervalMs have passed
// since the fetch began or since its last progress report, and always the
// final empty read: a thread reports at most once per interval plus once per
// file, and the last report of a body carries its whole count.  A read that
// took longer than the interval halves the next one (down to
// kFetchSmallestPiece), a quicker one doubles it (up to kFetchPiece), so a
// slow body still shows its progress.  With an interval of 0 every read is
// reported and asks for kFetchPiece.
// Sets httpStatus to the answer's status (0 when none came): with a result
// other than that status, the body failed after its answer.
struct FetchOptions {
  // Its request is the one sent when it is this GET over this connection.
  RequestSentAhead* ahead = nullptr;
  // The body goes into this pending page instead, begun for localPath
  // (12574 when it cannot be), and the local file is left as it was: a
  // complete body waits there for its name, any other is abandoned.
  PendingPage* page = nullptr;
  // Without a page: the body goes into the file beside localPath
  // (PartialName) instead, written from rangeStart on a 206 (the rest of
  // what an earlier fetch left there) and from the start on a 200, and
  // takes the name only when its transfer ended as the protocol says (no
  // read failed before the end), so the local file is always the old copy
  // or the whole new one.  One cut short stays beside for a later run to
  // resume; one that could not be written, or grew past byteLimit, goes.
  bool beside = false;
  // The mirror's folder: the folders of localPath below it are made real
  // folders before the file is opened (a link of someone else's standing
  // where one should be is replaced, MakeFoldersBelow), so nothing is
  // written outside it.
  // `checkedFolders`, when given, holds the folders this caller had made
  // so already; they are not walked again.
  const char* mirrorFolder = nullptr;
  std::unordered_set<std::string>* checkedFolders = nullptr;
  // The GET is the URL's first request, without a probe before: its answer
  // fills finalUrl and, when httpStatus is 200, contentLength,
  // lastModified and contentClass as Probe would have.
  bool unprobed = false;
  // The tick count for bytesPerSecond and the interval; null: the system's.
  Clock* clock = nullptr;
};
uint32_t Fetch(FetchRecord* record, HttpConnection* connection, const FetchOptions& options = {});

// Why a URL failed, in words: "HTTP 404", "cannot connect (12029)", ...
std::string FailureText(uint32_t code);
// The record's URL: "scheme://host[:port]path", the port only when it is not
// the scheme's default.
std::string RecordUrl(const FetchRecord& record);

// The content class of a Content-Type: the first of "text/html",
// "text/sgml", "text/xml" (1), "application" (8), "image" (2), "audio",
// "video" (4) that it begins with, ignoring case; 0 for anything else.
uint32_t ContentClassOf(const char* contentType);

}  // namespace ov
