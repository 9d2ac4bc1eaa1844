#include "settings_ui/folder_browser.h"

#include <shlobj.h>

#include "framework/dialog.h"

namespace ov {
namespace {

class FolderBrowser final : public VDialog {
 public:
  FolderBrowser() : VDialog(kKindFolderBrowser) {}
  // The browser's own procedure answers OK, Cancel and closing: it takes
  // the chosen folder before it ends.
  LRESULT OnCommand(int, int, HWND) override { return kNotHandled; }
  LRESULT OnClose() override { return kNotHandled; }

  static int CALLBACK Callback(HWND hwnd, UINT msg, LPARAM, LPARAM data) noexcept {
    if (msg == BFFM_INITIALIZED) {
      auto* self = reinterpret_cast<FolderBrowser*>(data);
      try {
        self->Attach(hwnd, false);
      } catch (...) {
        OutputDebugStringA("FolderBrowser: attaching threw\n");
      }
    }
    return 0;
  }
};

}  // namespace

std::string BrowseForFolder(HWND owner, const char* title) {
  FolderBrowser browser;
  char name[MAX_PATH] = {};
  BROWSEINFOA info{};
  info.hwndOwner = owner;
  info.pszDisplayName = name;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = &FolderBrowser::Callback;
  info.lParam = reinterpret_cast<LPARAM>(&browser);
  PIDLIST_ABSOLUTE picked = SHBrowseForFolderA(&info);
  if (!picked) return {};
  char path[MAX_PATH] = {};
  const bool ok = SHGetPathFromIDListA(picked, path) != FALSE;
  CoTaskMemFree(picked);
  return ok ? std::string(path) : std::string();
}

}  // namespace ov
