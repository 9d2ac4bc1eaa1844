/*
 * Moves the dial-up settings between the page and two stores: record_ holds the switches and the
 * two spin values, while the DialUpManager holds the entry name, user, password and domain.
 * OnCreate fills the entry list and tags each row with the entry's index in the manager; OnOK
 * reads that tag back to find the name it passes to SetDialing.
 */
#include "settings_ui/dialing_page.h"

#include <cstring>

#include "settings_ui/page_controls.h"
#include "settings_ui/settings_ids.h"

namespace ov {
namespace {

// The manager's texts hold 255, 255 and 14 characters.
constexpr size_t kUserCapacity = 256;
constexpr size_t kPasswordCapacity = 256;
constexpr size_t kDomainCapacity = 15;

}  // namespace

// The manager must outlive the page's use: OnCreate and OnOK both go through the stored pointer.
DialingPage::DialingPage(DialUpManager* manager) : SettingsPage(IDD_DIALING_PAGE), manager_(manager) {}

bool DialingPage::OnCreate() {
  HWND h = hwnd_;
  SetChecked(h, IDC_DIAL_REDIAL, record_->redialEnabled != 0);
  SetChecked(h, IDC_DIAL_TIME_LIMIT, record_->connectTimeLimitEnabled != 0);
  SetChecked(h, IDC_DIAL_IF_OFFLINE, record_->connectIfOffline != 0);
  SetChecked(h, IDC_DIAL_HANG_UP, record_->hangUpWhenDone != 0);
  SetUpSpin(h, IDC_DIAL_REDIAL_INTERVAL_SPIN, 0, 1024, static_cast<int16_t>(record_->redialIntervalSec));
  SetUpSpin(h, IDC_DIAL_TIME_LIMIT_MIN_SPIN, 0, 1024, static_cast<int16_t>(record_->connectTimeLimitMin));

  // The entries, sorted by the list; each row keeps its index in the manager.
  HWND list = GetDlgItem(h, IDC_DIAL_ENTRY);
  const TextBuffer current = manager_->DefaultEntry();
  int selected = 0;
  for (uint32_t i = 0; i < manager_->EntryCount(); ++i) {
    const LRESULT row = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(manager_->EntryName(i)));
    if (row < 0) continue;
    // A row's place can differ from i because the list sorts: if entry 0 is "Work" and entry 1 is
    // "Home", Home lands in row 0 but carries 1.
    SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(row), static_cast<LPARAM>(i));
  }
  // Rows move as later names sort in front of them: look the name up at the end.
  if (current.c_str()[0]) {
    // Starting at -1 searches the whole list from the top. When the name is not found, selected
    // stays 0, the first row.
    const LRESULT row = SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(current.c_str()));
    if (row >= 0) selected = static_cast<int>(row);
  }
  SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);

  ShowText(h, IDC_DIAL_USER, manager_->UserName().c_str(), kUserCapacity);
  ShowText(h, IDC_DIAL_PASSWORD, manager_->Password().c_str(), kPasswordCapacity);
  ShowText(h, IDC_DIAL_DOMAIN, manager_->Domain().c_str(), kDomainCapacity);
  SetFocus(list);
  return true;
}

bool DialingPage::OnOK() {
  HWND h = hwnd_;
  StoreInt(&record_->redialEnabled, IsChecked(h, IDC_DIAL_REDIAL) ? 1 : 0);
  StoreInt(&record_->redialIntervalSec, SpinPosition(h, IDC_DIAL_REDIAL_INTERVAL_SPIN));
  StoreInt(&record_->connectTimeLimitEnabled, IsChecked(h, IDC_DIAL_TIME_LIMIT) ? 1 : 0);
  StoreInt(&record_->connectTimeLimitMin, SpinPosition(h, IDC_DIAL_TIME_LIMIT_MIN_SPIN));
  StoreInt(&record_->connectIfOffline, IsChecked(h, IDC_DIAL_IF_OFFLINE) ? 1 : 0);
  StoreInt(&record_->hangUpWhenDone, IsChecked(h, IDC_DIAL_HANG_UP) ? 1 : 0);

  const char* entry = "";
  const LRESULT row = SendDlgItemMessageA(h, IDC_DIAL_ENTRY, CB_GETCURSEL, 0, 0);
  // With no row selected, as in an empty list, CB_GETCURSEL gives a negative value and the entry
  // name stays empty.
  if (row >= 0) {
    const LRESULT index = SendDlgItemMessageA(h, IDC_DIAL_ENTRY, CB_GETITEMDATA, static_cast<WPARAM>(row), 0);
    if (index >= 0) entry = manager_->EntryName(static_cast<uint32_t>(index));
  }
  char user[kUserCapacity], password[kPasswordCapacity], domain[kDomainCapacity];
  ReadText(h, IDC_DIAL_USER, user);
  ReadText(h, IDC_DIAL_PASSWORD, password);
  ReadText(h, IDC_DIAL_DOMAIN, domain);
  manager_->SetDialing(entry, user, password, domain);
  // The wipe must come after SetDialing, which takes the password from this buffer. A plain memset
  // could be optimized away here because the buffer is not read again.
  SecureZeroMemory(password, sizeof password);
  return true;
}

}  // namespace ov
