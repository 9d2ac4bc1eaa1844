#include "settings_ui/page_controls.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "common/log_time.h"
#include "common/text_helpers.h"
#include "framework/application.h"

namespace ov {

namespace {

BOOL CALLBACK MakeOneReadOnly(HWND control, LPARAM) noexcept {
  char kind[32] = {};
  GetClassNameA(control, kind, sizeof kind);
  if (lstrcmpiA(kind, "Edit") == 0) {
    SendMessageA(control, EM_SETREADONLY, TRUE, 0);
  } else if (lstrcmpiA(kind, "Button") == 0) {
    if ((GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK) != BS_GROUPBOX) EnableWindow(control, FALSE);
  } else if (lstrcmpiA(kind, "ComboBox") == 0 || lstrcmpiA(kind, "ListBox") == 0 ||
             lstrcmpiA(kind, UPDOWN_CLASSA) == 0) {
    EnableWindow(control, FALSE);
  }
  return TRUE;
}

}  // namespace

void MakeControlsReadOnly(HWND window) { EnumChildWindows(window, &MakeOneReadOnly, 0); }

void StoreInt(int32_t* field, int32_t value) {
  InterlockedExchange(reinterpret_cast<volatile LONG*>(field), static_cast<LONG>(value));
}

void ShowText(HWND dialog, int id, const char* text, size_t capacity) {
  SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, capacity - 1, 0);
  SetDlgItemTextA(dialog, id, text);
}

void ReadText(HWND dialog, int id, char* field, size_t capacity) {
  GetDlgItemTextA(dialog, id, field, static_cast<int>(capacity));
}

void ShowLines(HWND dialog, int id, const char* text, size_t capacity) {
  std::string shown;
  for (const char* c = text; *c; ++c) {
    if (*c == '\n') shown += '\r';
    shown += *c;
  }
  SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, capacity - 1, 0);
  SetDlgItemTextA(dialog, id, shown.c_str());
}

void ReadLines(HWND dialog, int id, char* field, size_t capacity) {
  HWND edit = GetDlgItem(dialog, id);
  std::vector<char> text(static_cast<size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
  GetWindowTextA(edit, text.data(), static_cast<int>(text.size()));
  std::string lines;
  for (const char* c = text.data(); *c; ++c)
    if (*c != '\r') lines += *c;
  CopyField(field, capacity, lines);
}

bool IsChecked(HWND dialog, int id) {
  return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void SetChecked(HWND dialog, int id, bool checked) {
  CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

void EnableControl(HWND dialog, int id, bool enabled) {
  EnableWindow(GetDlgItem(dialog, id), enabled);
}

void SetUpSpin(HWND dialog, int id, int low, int high, int position) {
  SendDlgItemMessageA(dialog, id, UDM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
  SendDlgItemMessageA(dialog, id, UDM_SETPOS32, 0, static_cast<LPARAM>(position));
}

void SetSpinPosition(HWND dialog, int id, int position) {
  SendDlgItemMessageA(dialog, id, UDM_SETPOS32, 0, static_cast<LPARAM>(position));
}

int SpinPosition(HWND dialog, int id) {
  return static_cast<int>(SendDlgItemMessageA(dialog, id, UDM_GETPOS32, 0, 0));
}

void PutIcon(HWND dialog, int buttonId, int iconId) {
  // Shared icons belong to the system's cache: nothing to free.
  HANDLE icon = LoadImageA(AppResourceInstance(), MAKEINTRESOURCEA(iconId), IMAGE_ICON, 16, 16, LR_SHARED);
  if (icon) SendDlgItemMessageA(dialog, buttonId, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
}

std::string LastAccessText(const FILETIME& utc, Clock& clock, size_t maxLength) {
  if (utc.dwLowDateTime == 0) return "Unknown";
  SYSTEMTIME local{};
  if (!FileTimeToSystemTime(clock.UtcToLocal(utc), &local)) return "Unknown";
  std::string text = Rfc1123Time(local);
  if (text.empty()) return "Unknown";
  // The zone would claim UTC for a local time.
  const size_t zone = text.find(" GMT");
  if (zone != std::string::npos) text.resize(zone);
  if (text.size() > maxLength) text.resize(maxLength);
  return text;
}

}  // namespace ov
