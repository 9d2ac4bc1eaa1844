#include "settings_ui/main_page.h"

#include <commctrl.h>

#include "common/text_helpers.h"
#include "settings_ui/filtering_pages.h"
#include "settings_ui/folder_browser.h"
#include "settings_ui/page_controls.h"
#include "settings_ui/settings_ids.h"

namespace ov {
namespace {

constexpr const char kHttp[] = "http://";
constexpr size_t kUrlMaxLength = kUrlCapacity - 1;
constexpr size_t kFolderMaxLength = kFolderCapacity - 1;
// The event log's bound in kilobytes, as far as its 32-bit field in bytes goes.
constexpr int kMaxLogLimitKb = 0x7FFFFFFF / 1024;

std::string DefaultFolderChooser(HWND owner) {
  return BrowseForFolder(owner, "Specify the target folder:");
}

// The folder of the program's executable, with its final backslash.
std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, n < MAX_PATH ? n : 0);
  const size_t slash = folder.find_last_of('\\');
  folder.resize(slash == std::string::npos ? 0 : slash + 1);
  return folder;
}

// Nothing but a scheme: "http://" or "https://" with no host after it.
bool OnlyScheme(const std::string& url) {
  return HasScheme(url) && url.size() == url.find("://") + 3;
}

}  // namespace

bool HasScheme(const std::string& url) {
  const size_t mark = url.find("://");
  if (mark == std::string::npos || mark == 0) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(url[0])) return false;
  for (size_t i = 1; i < mark; ++i) {
    const char c = url[i];
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

std::string WithScheme(const std::string& url) {
  if (url.empty()) return kHttp;
  if (HasScheme(url)) return url;
  // A text that fills its field is kept whole rather than cut at its end.
  if (url.size() + (sizeof kHttp - 1) > kUrlMaxLength) return url;
  return kHttp + url;
}

MainPage::MainPage() : SettingsPage(IDD_MAIN_PAGE), chooseFolder_(&DefaultFolderChooser) {}

bool MainPage::OnCreate() {
  HWND h = hwnd_;
  PutIcon(h, IDC_BROWSE_FOLDER, IDI_SHEET_BROWSE_FOLDER);
  // An empty URL is shown, and kept, as the beginning of one.
  if (!record_->startUrl[0]) CopyField(record_->startUrl, kHttp);
  if (!record_->topUrl[0]) CopyField(record_->topUrl, kHttp);
  ShowText(h, IDC_START_URL, record_->startUrl, kUrlCapacity);
  ShowText(h, IDC_TOP_URL, record_->topUrl, kUrlCapacity);
  ShowText(h, IDC_STORE_FOLDER, record_->storeFolder, kFolderCapacity);
  SetUpSpin(h, IDC_MAX_DEPTH_SPIN, 0, 1024, static_cast<int16_t>(record_->maxDepth));
  SetUpSpin(h, IDC_THREAD_COUNT_SPIN, 1, kMaxThreads, static_cast<int16_t>(record_->threadCount));
  SetUpSpin(h, IDC_PRIORITY_SPIN, 0, kPriorityCount - 1, static_cast<int16_t>(record_->threadPriority));
  ShowPriority(record_->threadPriority);
  SetChecked(h, IDC_BROWSER_NAMES, (record_->filterFlags & kFilterBrowserNames) != 0);
  logLimitKb_ = record_->logLimitBytes / 1024;
  SetUpSpin(h, IDC_LOG_LIMIT_SPIN, 0, kMaxLogLimitKb, logLimitKb_);
  SetFocus(GetDlgItem(h, IDC_START_URL));
  return true;
}

void MainPage::ShowPriority(int index) {
  priority_ = index;
  SetDlgItemTextA(hwnd_, IDC_PRIORITY_NAME, PriorityName(index));
}

LRESULT MainPage::DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_VSCROLL && reinterpret_cast<HWND>(lParam) == GetDlgItem(hwnd, IDC_PRIORITY_SPIN)) {
    const int position = SpinPosition(hwnd, IDC_PRIORITY_SPIN);
    if (position >= 0 && position < kPriorityCount) ShowPriority(position);
    return 0;
  }
  return SettingsPage::DefaultProc(hwnd, msg, wParam, lParam);
}

LRESULT MainPage::OnCommand(int notifyCode, int id, HWND control) {
  if (id != IDC_BROWSE_FOLDER || notifyCode != BN_CLICKED) return SettingsPage::OnCommand(notifyCode, id, control);
  std::string folder = chooseFolder_(hwnd_);
  if (folder.empty()) return 0;
  if (folder.back() != '\\' && folder.size() < kFolderMaxLength) folder += '\\';
  // Written at once: the choice stays even if the sheet is cancelled.
  CopyField(record_->storeFolder, folder);
  SetDlgItemTextA(hwnd_, IDC_STORE_FOLDER, record_->storeFolder);
  SendDlgItemMessageA(hwnd_, IDC_STORE_FOLDER, EM_SETMODIFY, TRUE, 0);
  return 0;
}

bool MainPage::OnOK() {
  HWND h = hwnd_;
  char text[kFolderCapacity];

  // 1. The start URL.
  ReadText(h, IDC_START_URL, text, kUrlCapacity);
  const std::string start = WithScheme(text);
  CopyField(record_->startUrl, start);

  // 2. The top URL, which the start URL must lie inside.
  ReadText(h, IDC_TOP_URL, text, kUrlCapacity);
  std::string top = text;
  top = top.empty() || OnlyScheme(top) ? start : WithScheme(top);
  if (!HasPrefixNoCase(start, top)) top = start;
  CopyField(record_->topUrl, top);

  // 3. The folder, always with its final backslash.
  ReadText(h, IDC_STORE_FOLDER, text, kFolderCapacity);
  std::string folder = text;
  if (folder.empty()) folder = ProgramFolder();
  if (!folder.empty() && folder.back() != '\\' && folder.size() < kFolderMaxLength) folder += '\\';
  CopyField(record_->storeFolder, folder);

  // 4. The numbers.
  StoreInt(&record_->maxDepth, SpinPosition(h, IDC_MAX_DEPTH_SPIN));
  StoreInt(&record_->threadCount, SpinPosition(h, IDC_THREAD_COUNT_SPIN));
  StoreInt(&record_->threadPriority, priority_);
  StoreInt(&record_->filterFlags, WithBit(record_->filterFlags, kFilterBrowserNames, IsChecked(h, IDC_BROWSER_NAMES)));
  // Shown in whole kilobytes: a bound the user left alone keeps its bytes.
  const int logLimitKb = SpinPosition(h, IDC_LOG_LIMIT_SPIN);
  if (logLimitKb != logLimitKb_) StoreInt(&record_->logLimitBytes, logLimitKb * 1024);
  return true;
}

}  // namespace ov
