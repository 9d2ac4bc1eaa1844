#include "settings_ui/history_viewer.h"

#include <string>
#include <vector>

#include "framework/application.h"
#include "settings_ui/page_controls.h"
#include "settings_ui/settings_ids.h"
#include "settings_ui/task_settings_sheet.h"

namespace ov {
namespace {

void ShowReadOnly(TaskSettings* entry, HWND owner, DialUpManager* dialUp) {
  SheetRequest request = SheetRequestFor("History Viewer", dialUp);
  request.owner = owner;
  (void)EditTaskSettings(entry, request);
}

}  // namespace

HistoryViewer::HistoryViewer(SettingsFile* file, DialUpManager* dialUp, Clock& clock)
    : file_(file), dialUp_(dialUp), clock_(clock), viewer_(&ShowReadOnly) {}

HistoryViewer::~HistoryViewer() = default;

std::unique_ptr<Task> HistoryViewer::Run(HWND owner) {
  restart_.reset();
  modal_ = 1;
  HWND focus = GetFocus();
  DialogBoxParamA(AppResourceInstance(), MAKEINTRESOURCEA(IDD_HISTORY), owner, &WindowProc,
                  reinterpret_cast<LPARAM>(this));
  if (focus) SetFocus(focus);
  return std::move(restart_);
}

bool HistoryViewer::OnCreate() {
  // 1. The list, with full-row selection.
  if (!list_.Attach(GetDlgItem(hwnd_, IDC_HISTORY_LIST), true)) return false;
  list_.Send(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  // 2. Three columns of a third of the width each.
  static const char* const kTitles[] = {"URL", "Stored In", "Last Access", nullptr};
  list_.InsertColumns(kTitles, -1, -1, -1);
  RECT client{};
  GetClientRect(list_.hwnd(), &client);
  for (int c = 0; c < 3; ++c) list_.Send(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(c), client.right / 3);
  // 3-5. The entries.
  FillList();
  return true;
}

void HistoryViewer::FillList() {
  if (!file_) return;
  std::vector<TaskSettings> entries;
  file_->LoadHistory(&entries);
  for (const TaskSettings& e : entries) {
    const std::string when = LastAccessText(e.lastSuccessTime, clock_, 64);
    list_.AddRow(e.startUrl, e.storeFolder, when.c_str(), 0, 0);
  }
}

LRESULT HistoryViewer::OnCommand(int notifyCode, int id, HWND control) {
  if (notifyCode != BN_CLICKED) return VDialog::OnCommand(notifyCode, id, control);
  const int row = list_.IsWindowAlive() ? list_.GetSelectedIndex() : -1;
  switch (id) {
    case IDCANCEL:
      EndDialog(0);
      return 0;
    case IDC_HISTORY_DELETE_ALL:
      if (file_) (void)file_->ClearHistory();
      list_.Send(LVM_DELETEALLITEMS);
      return 0;
    case IDC_HISTORY_RESTART: {
      TaskSettings entry;
      if (row < 0 || !file_ || !file_->LoadHistoryEntry(row, &entry)) return 0;
      restart_ = std::make_unique<Task>();
      restart_->EditSettings([&entry](TaskSettings& s, RunTexts&) { s = entry; });
      EndDialog(1);
      return 0;
    }
    case IDC_HISTORY_DELETE:
      if (row < 0) return 0;
      list_.Send(LVM_DELETEITEM, static_cast<WPARAM>(row));
      if (file_) (void)file_->DeleteHistoryEntry(row);
      return 0;
    case IDC_HISTORY_VIEW: {
      TaskSettings entry;
      if (row < 0 || !file_ || !file_->LoadHistoryEntry(row, &entry)) return 0;
      viewer_(&entry, hwnd_, dialUp_);
      return 0;
    }
    default:
      return VDialog::OnCommand(notifyCode, id, control);
  }
}

}  // namespace ov
