/*
 * Opens a path with the program the shell associates with it.
 */
#include <windows.h>
// shellapi.h follows windows.h.
#include <shellapi.h>

#include <cstdint>

#include "platform/open_document.h"

namespace ov {

OpenDocumentResult OpenDocument(const char* path) {
  if (path == nullptr) return OpenDocumentResult::kFailed;
  const HINSTANCE r = ShellExecuteA(nullptr, "open", path, nullptr, nullptr, SW_SHOWDEFAULT);
  // The returned HINSTANCE is really a number: only values above 32 mean success.
  return reinterpret_cast<intptr_t>(r) > 32 ? OpenDocumentResult::kOpened : OpenDocumentResult::kFailed;
}

}  // namespace ov
