#include "app/browser_launcher.h"

#include "platform/open_document.h"

namespace ov {

BrowserLauncher::~BrowserLauncher() = default;

int BrowserLauncher::Open(const char* target) {
  if (!target || !*target) return kNoBrowser;
  switch (OpenDocument(target)) {
    case OpenDocumentResult::kOpened: return kHandedOver;
    case OpenDocumentResult::kFailed: return kStartFailed;
    case OpenDocumentResult::kNoViewer: break;
  }
  return kNoBrowser;
}

}  // namespace ov
