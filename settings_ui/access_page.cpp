/*
 * Fills the page's controls from the settings record in OnCreate and writes them back in OnOK, so
 * an edit reaches record_ only when OnOK runs; a nonzero proxy switch ticks its box and is stored
 * back as 1.
 */
#include "settings_ui/access_page.h"

#include "settings_ui/page_controls.h"
#include "settings_ui/settings_ids.h"

namespace ov {

AccessPage::AccessPage() : SettingsPage(IDD_ACCESS_PAGE) {}

bool AccessPage::OnCreate() {
  ShowText(hwnd_, IDC_LOGIN, record_->login, kLoginCapacity);
  ShowText(hwnd_, IDC_PASSWORD, record_->password, kLoginCapacity);
  ShowText(hwnd_, IDC_PROXY_SERVER, record_->proxyServer, kUrlCapacity);
  SetChecked(hwnd_, IDC_USE_PROXY, record_->useProxy != 0);
  SetFocus(GetDlgItem(hwnd_, IDC_LOGIN));
  return true;
}

bool AccessPage::OnOK() {
  ReadText(hwnd_, IDC_LOGIN, record_->login);
  ReadText(hwnd_, IDC_PASSWORD, record_->password);
  ReadText(hwnd_, IDC_PROXY_SERVER, record_->proxyServer);
  StoreInt(&record_->useProxy, IsChecked(hwnd_, IDC_USE_PROXY) ? 1 : 0);
  return true;
}

}  // namespace ov
