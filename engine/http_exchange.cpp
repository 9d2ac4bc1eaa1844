#include "engine/http_exchange.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/text_helpers.h"
#include "common/url_parts.h"
#include "engine/local_name.h"
#include "engine/pending_page.h"
#include "engine/report.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/path.h"

namespace ov {
namespace {

// The extra header text: "Host: %s" (with the port when it is not the
// scheme's default, as HTTP/1.1 asks), "Accept: */*" and, when resuming,
// the open-ended range.
std::string HeaderLines(const char* host, UrlScheme scheme, uint16_t port, uint64_t rangeStart) {
  std::string text = "Host: ";
  text += host;
  if (port != 0 && port != DefaultPort(scheme)) {
    text += ':';
    text += std::to_string(port);
  }
  text += "\r\nAccept: */*";
  if (rangeStart != 0) {
    char range[40];
    std::snprintf(range, sizeof range, "\r\nRange: bytes=%llu-", static_cast<unsigned long long>(rangeStart));
    text += range;
  }
  return text;
}

std::string HeaderLines(const UrlRequest& r, bool withRange) {
  return HeaderLines(r.host, r.scheme, r.port, withRange ? r.rangeStart : 0);
}

// Reads and drops the rest of a body; the failure of a read, or `result`.
uint32_t DiscardBody(HttpRequest& request, uint32_t result) {
  char piece[kProbeDiscardPiece];
  for (;;) {
    uint32_t n = 0;
    const uint32_t err = request.Read(piece, sizeof piece, &n);
    if (err) return err;
    if (n == 0) return result;
  }
}

// Ends the file at `at`, the position from then on.  A file no longer than
// that is not truncated: a truncation, even to the size a file has, makes
// some file systems (ext4) write the file out as it is closed, a cost every
// new file would pay for nothing.
bool EndFileAt(LocalFile& file, uint64_t at) {
  if (!file.Seek(at)) return false;
  uint64_t size = 0;
  return (file.Size(&size) && size <= at) || file.TruncateHere();
}

// MakeFoldersBelow for the folder of `localPath`, unless the caller had it
// made so already.
bool FoldersMadeReal(const FetchOptions& options, const char* localPath) {
  const std::string_view path = localPath;
  const size_t cut = path.find_last_of(kPathSeparator);
  if (cut == std::string_view::npos) return true;
  std::string folder(path.substr(0, cut));
  if (options.checkedFolders && options.checkedFolders->count(folder)) return true;
  if (!MakeFoldersBelow(options.mirrorFolder, localPath)) return false;
  if (options.checkedFolders) options.checkedFolders->insert(std::move(folder));
  return true;
}

}  // namespace

uint32_t ContentClassOf(const char* contentType) {
  static const struct {
    const char* prefix;
    uint32_t contentClass;
  } kClasses[] = {
      {"text/html", kContentPage}, {"text/sgml", kContentPage},
      {"text/xml", kContentPage},  {"application", kContentApplication},
      {"image", kContentImage},    {"audio", kContentMedia},
      {"video", kContentMedia},
  };
  if (!contentType) return kContentUnknown;
  for (const auto& c : kClasses)
    if (HasPrefixNoCase(contentType, c.prefix)) return c.contentClass;
  return kContentUnknown;
}

namespace {

// finalUrl: where the answer came from, when a redirect led away from the
// URL asked for; written without a default port.
void NoteFinalUrl(FetchRecord* record, const HttpConnection& connection, const HttpRequest& request) {
  record->finalUrl[0] = 0;
  const HttpEndpoint& e = connection.endpoint();
  const bool ipv6 = e.host.find(':') != std::string::npos;
  const std::string asked = std::string(e.secure ? "https://" : "http://") + (ipv6 ? "[" : "") + e.host +
                            (ipv6 ? "]:" : ":") + std::to_string(e.port) + RequestTarget(record->path);
  const std::string final = request.FinalUrl();
  UrlParts parts;
  if (final.empty() || final == asked || !CrackUrl(final, &parts)) return;
  const std::string url = UrlOrigin(parts) + parts.path;
  if (url.size() < sizeof record->finalUrl) CopyField(record->finalUrl, url);
}

// What a probe's 200 answer tells: length, date and kind.
void TakeProbeFields(FetchRecord* record, const HttpRequest& request) {
  record->contentLength = 0;
  (void)request.ContentLength(&record->contentLength);
  record->lastModified = SYSTEMTIME{};
  (void)request.LastModified(&record->lastModified);
  char type[kContentTypeCapacity];
  const bool typed = request.ContentType(type, sizeof type);
  record->contentClass = typed ? ContentClassOf(type) : kContentUnknown;
  CopyField(record->contentType, typed ? type : "");
}

// The request sent ahead when it is the one asked for, else a new one.
std::unique_ptr<HttpRequest> OpenOrTakeAhead(HttpConnection* c, const char* verb, const char* path,
                                             RequestSentAhead* ahead) {
  if (ahead && ahead->request && ahead->connection == c && ahead->verb == verb && ahead->path == path)
    return std::move(ahead->request);
  return c ? c->OpenRequest(verb, path) : nullptr;
}

// A probe with `verb`; for GET the body is never read: the request is
// closed with the answer's headers, which drops the connection.
uint32_t ProbeWith(const char* verb, FetchRecord* record, HttpConnection* connection,
                   RequestSentAhead* ahead = nullptr) {
  HttpConnection* c = connection ? connection : record->connection;
  record->httpStatus = 0;
  std::unique_ptr<HttpRequest> request = OpenOrTakeAhead(c, verb, record->path, ahead);
  if (!request) return 0;
  if (const uint32_t err = request->Send(HeaderLines(*record, false))) return err;
  const uint32_t status = request->Status();
  record->httpStatus = status;
  NoteFinalUrl(record, *c, *request);
  if (status != 200) {
    if (verb[0] == 'G') return status;
    return DiscardBody(*request, status);
  }

  TakeProbeFields(record, *request);
  return status;
}

}  // namespace

RequestSentAhead SendRequestAhead(HttpConnection* connection, const char* verb, const UrlRequest& request) {
  RequestSentAhead ahead;
  if (!connection) return ahead;
  ahead.request = connection->OpenRequest(verb, request.path);
  if (!ahead.request) return ahead;
  ahead.connection = connection;
  ahead.verb = verb;
  ahead.path = request.path;
  ahead.request->SendAhead(HeaderLines(request, false));
  return ahead;
}

uint32_t Probe(FetchRecord* record, HttpConnection* connection, RequestSentAhead* ahead) {
  return ProbeWith("HEAD", record, connection, ahead);
}

uint32_t ProbeWithGet(FetchRecord* record, HttpConnection* connection) {
  return ProbeWith("GET", record, connection);
}

uint32_t LocalFailureCode(LocalFileError error) {
  switch (error) {
    case LocalFileError::NoSpace:
      return kFetchNoSpace;
    case LocalFileError::ReadOnly:
      return kFetchReadOnly;
    case LocalFileError::Denied:
      return kFetchDenied;
    default:
      return kFetchFileFailed;
  }
}

bool IsLocalFailure(uint32_t code) {
  return code == kFetchFileFailed || code == kFetchNoSpace || code == kFetchReadOnly || code == kFetchDenied;
}

uint32_t Fetch(FetchRecord* record, HttpConnection* connection, const FetchOptions& options) {
  Clock& clock = options.clock ? *options.clock : SystemClock();
  PendingPage* const page = options.page;
  record->httpStatus = 0;
  LocalFile file;
  // Most files go into a folder that is there already: the folders are made
  // when an open finds none.
  const char* localPath = record->localPath;
  const bool beside = !page && options.beside;
  const std::string sideName = beside ? PartialName(localPath) : std::string();
  // The file the body is written into: the local file itself only when an
  // earlier fetch left it short (a resume in place).
  const char* const target = beside ? sideName.c_str() : localPath;
  if (options.mirrorFolder && !FoldersMadeReal(options, localPath)) return LocalFailureCode(LastLocalFileError());
  if (page) {
    if (!page->Begin(localPath) && !(CreateFolders(localPath) && page->Begin(localPath))) {
      const uint32_t code = LocalFailureCode(LastLocalFileError());
      return code == kFetchFileFailed ? kFetchBesideBusy : code;
    }
  } else if (!file.OpenForWriting(target) && !(CreateFolders(target) && file.OpenForWriting(target))) {
    const uint32_t code = LocalFailureCode(LastLocalFileError());
    // Another thread writes the side file: it fetches this URL already.
    return beside && code == kFetchFileFailed ? kFetchBesideBusy : code;
  }
  // A page that does not arrive whole is no page.
  struct Incomplete {
    PendingPage* page;
    ~Incomplete() {
      if (page && !page->waiting()) page->Abandon();
    }
  } incomplete{page};
  // What becomes of the side file: kept for a resume when the body was cut
  // short, named when it is whole, removed otherwise.
  enum class Side { Remove, Keep, Name } side = Side::Keep;
  bool writeFailed = false;

  HttpConnection* c = connection ? connection : record->connection;
  std::unique_ptr<HttpRequest> request = OpenOrTakeAhead(c, "GET", record->path, options.ahead);
  uint32_t result = 0;
  if (request) {
    const std::string headers = HeaderLines(*record, true);
    if (!Report(WM_TASK_REQUEST, *record, record->reportTimeoutMs)) {
      result = kFetchAbandoned;
    } else {
      result = request->Send(headers);
    }
  }
  if (request && result == 0) {
    const uint32_t status = request->Status();
    result = status;
    record->httpStatus = status;
    if (options.unprobed) {
      // No probe went before: this answer tells what it would have.
      NoteFinalUrl(record, *c, *request);
      if (status == 200) TakeProbeFields(record, *request);
    }
    if (status == 200 || status == 206) {
      // 206: the rest of the file; 200: the whole resource again, in an
      // emptied file.  A page begins empty.
      if (status == 206) {
        if (!page) writeFailed = !file.Seek(record->rangeStart);
      } else {
        if (!page) writeFailed = !EndFileAt(file, 0);
        record->rangeStart = 0;  // not resumed after all
      }
      const uint32_t start = clock.TickCount();
      uint32_t lastReport = start;
      record->bytesReceived = 0;
      char piece[kFetchPiece];
      uint32_t ask = kFetchPiece;  // bytes the next read waits for
      while (!writeFailed) {
        uint32_t n = 0;
        const uint32_t before = clock.TickCount();
        if (const uint32_t err = request->Read(piece, ask, &n)) {
          result = err;
          break;
        }
        const uint32_t now = clock.TickCount();
        // A read waits until its piece is full: while the body comes slowly
        // the pieces get smaller, so its progress still shows about once per
        // interval, and whole again once it comes quickly.
        if (record->progressIntervalMs != 0) {
          ask = now - before > record->progressIntervalMs ? std::max(ask / 2, kFetchSmallestPiece)
                                                          : std::min(ask * 2, kFetchPiece);
        }
        if (page ? !page->Append(piece, n) : n && !file.Write(piece, n)) {
          writeFailed = true;
          break;
        }
        record->bytesReceived += n;
        const uint32_t seconds = (now - start) / 1000;
        record->bytesPerSecond = seconds ? static_cast<uint32_t>(record->bytesReceived / seconds) : 0;
        // Progress goes out at most once per interval, and always with the
        // end of the body, so the window's figures end exact.
        if (n == 0 || now - lastReport >= record->progressIntervalMs) {
          lastReport = now;
          if (!Report(WM_TASK_PROGRESS, *record, record->reportTimeoutMs)) {
            result = kFetchAbandoned;
            break;
          }
        }
        if (n == 0) {
          // The transfer ended as its protocol says (a cut body is a failed
          // read): the whole page waits for its name, a whole file takes it.
          if (page && !page->Complete()) writeFailed = true;
          side = Side::Name;
          break;
        }
        // A resource that announced no length may not grow past the size
        // the thread allows it (a body that never ends).
        // (rangeStart is 0 unless the answer is the rest of the file.)
        if (record->byteLimit && record->rangeStart + record->bytesReceived > record->byteLimit) {
          result = kFetchTooLarge;
          side = Side::Remove;
          break;
        }
      }
    } else {
      side = Side::Remove;  // no body of this URL
      result = DiscardBody(*request, status);
    }
  }
  request.reset();
  // A side file left empty holds nothing to resume.
  uint64_t written = 0;
  if (beside && side == Side::Keep && file.Size(&written) && written == 0) side = Side::Remove;
  // The close is checked too: a file system may report a full disk only then.
  if (!file.Close() && !page) writeFailed = true;
  if (writeFailed) {
    // Nothing of a file that could not be written is kept; the name keeps
    // what it had unless the failed write was to it.
    if (page) {
      result = LocalFailureCode(page->error());
    } else {
      result = LocalFailureCode(LastLocalFileError());
      (void)DeleteLocalFile(target);
    }
  } else if (beside && side == Side::Name) {
    if (!ReplaceLocalFile(target, localPath)) {
      result = LocalFailureCode(LastLocalFileError());
      (void)DeleteLocalFile(target);
    }
  } else if (beside && side == Side::Remove) {
    (void)DeleteLocalFile(target);
  }
  record->contentLength = record->bytesReceived;
  return result;
}

std::string FailureText(uint32_t code) {
  if (code == 0) return "no request could be made";
  if (code >= 100 && code <= 600) return "HTTP " + std::to_string(code);
  const char* text = nullptr;
  switch (code) {
    case kFetchFileFailed:
      text = "the local file could not be written";
      break;
    case kFetchAbandoned:
      text = "abandoned";
      break;
    case kFetchTooLarge:
      text = "larger than the file-size limit";
      break;
    case kFetchBesideBusy:
      text = "the local file is being written already";
      break;
    case kFetchNoSpace:
      text = "no space left on the disk";
      break;
    case kFetchReadOnly:
      text = "the file system is read-only";
      break;
    case kFetchDenied:
      text = "permission denied";
      break;
    default:
      text = InternetErrorText(code);
      break;
  }
  return std::string(text) + " (" + std::to_string(code) + ")";
}

std::string RecordUrl(const FetchRecord& r) {
  std::string url = r.scheme == UrlScheme::Https ? "https://" : "http://";
  const bool ipv6 = std::string_view(r.host).find(':') != std::string_view::npos;
  if (ipv6) url += '[';
  url += r.host;
  if (ipv6) url += ']';
  if (r.port != 0 && r.port != DefaultPort(r.scheme)) {
    url += ':';  // appended: g++ 12 at -O3 warns wrongly about "x" + std::string
    url += std::to_string(r.port);
  }
  url += r.path;
  return url;
}

}  // namespace ov
