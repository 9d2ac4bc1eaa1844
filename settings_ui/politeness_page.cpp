#include "settings_ui/politeness_page.h"

#include "settings_ui/page_controls.h"
#include "settings_ui/settings_ids.h"

namespace ov {

namespace {

constexpr int32_t kMaxRateKb = 0x7FFFFFFF / 1024;

}  // namespace

PolitenessPage::PolitenessPage() : SettingsPage(IDD_POLITENESS_PAGE) {}

bool PolitenessPage::OnCreate() {
  HWND h = hwnd_;
  const Politeness& p = record_->politeness;
  SetChecked(h, IDC_OBEY_ROBOTS, p.obeyRobots != 0);
  SetUpSpin(h, IDC_RETRIES_SPIN, 0, kMaxRetries, p.retries);
  SetUpSpin(h, IDC_WAIT_SEC_SPIN, 0, kMaxWaitSec, p.waitSec);
  rateKb_ = p.rateLimitBytes / 1024;
  SetUpSpin(h, IDC_RATE_LIMIT_SPIN, 0, kMaxRateKb, rateKb_);
  SetUpSpin(h, IDC_TIMEOUT_SPIN, 1, kMaxTimeoutSec, p.timeoutSec);
  ShowText(h, IDC_USER_AGENT, p.userAgent, sizeof p.userAgent);
  ShowText(h, IDC_CA_FILE, p.caCertificateFile, sizeof p.caCertificateFile);
  SetChecked(h, IDC_COOKIES, p.cookiesEnabled != 0);
  ShowText(h, IDC_COOKIES_FILE, p.cookiesFile, sizeof p.cookiesFile);
  SetFocus(GetDlgItem(h, IDC_OBEY_ROBOTS));
  return true;
}

bool PolitenessPage::OnOK() {
  HWND h = hwnd_;
  Politeness& p = record_->politeness;
  StoreInt(&p.obeyRobots, IsChecked(h, IDC_OBEY_ROBOTS) ? 1 : 0);
  StoreInt(&p.retries, SpinPosition(h, IDC_RETRIES_SPIN));
  StoreInt(&p.waitSec, SpinPosition(h, IDC_WAIT_SEC_SPIN));
  // Shown in whole KB/s: a rate the user left alone keeps its bytes.
  const int32_t rateKb = SpinPosition(h, IDC_RATE_LIMIT_SPIN);
  if (rateKb != rateKb_) StoreInt(&p.rateLimitBytes, rateKb * 1024);
  StoreInt(&p.timeoutSec, SpinPosition(h, IDC_TIMEOUT_SPIN));
  ReadText(h, IDC_USER_AGENT, p.userAgent);
  ReadText(h, IDC_CA_FILE, p.caCertificateFile);
  StoreInt(&p.cookiesEnabled, IsChecked(h, IDC_COOKIES) ? 1 : 0);
  ReadText(h, IDC_COOKIES_FILE, p.cookiesFile);
  return true;
}

}  // namespace ov
