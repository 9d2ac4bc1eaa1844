#include "settings_ui/queue_page.h"

#include "settings_ui/page_controls.h"
#include "settings_ui/settings_ids.h"

namespace ov {

QueuePage::QueuePage() : SettingsPage(IDD_QUEUE_PAGE) {}

bool QueuePage::OnCreate() {
  SetChecked(hwnd_, IDC_QUEUE_TOP, record_->queueTopEnabled != 0);
  SetChecked(hwnd_, IDC_QUEUE_BOTTOM, record_->queueBottomEnabled != 0);
  ShowText(hwnd_, IDC_QUEUE_TOP_EXTS, record_->queueTopExts, kListCapacity);
  ShowText(hwnd_, IDC_QUEUE_BOTTOM_EXTS, record_->queueBottomExts, kListCapacity);
  SetFocus(GetDlgItem(hwnd_, IDC_QUEUE_TOP));
  return true;
}

bool QueuePage::OnOK() {
  StoreInt(&record_->queueTopEnabled, IsChecked(hwnd_, IDC_QUEUE_TOP) ? 1 : 0);
  StoreInt(&record_->queueBottomEnabled, IsChecked(hwnd_, IDC_QUEUE_BOTTOM) ? 1 : 0);
  ReadText(hwnd_, IDC_QUEUE_TOP_EXTS, record_->queueTopExts);
  ReadText(hwnd_, IDC_QUEUE_BOTTOM_EXTS, record_->queueBottomExts);
  return true;
}

}  // namespace ov
