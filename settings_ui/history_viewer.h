// HistoryViewer: the "History List" dialog, one row per ended run in the
// settings file's history.  The user can look at an entry's settings (a
// read-only sheet), restart an entry as a new task, delete an entry or the
// whole history.  Rows are listed when the dialog opens, in the history's
// order, and row n is history entry n; only the dialog's own deletes change
// the list while it is open.
//
//   HistoryViewer viewer(&settingsFile, dialUp);
//   std::unique_ptr<Task> again = viewer.Run(mainWindow);  // null: closed
#pragma once

#include <memory>

#include "dialup/dial_up_manager.h"
#include "engine/task.h"
#include "framework/dialog.h"
#include "framework/list_view.h"
#include "platform/clock.h"
#include "tasks/settings_file.h"

namespace ov {

class HistoryViewer : public VDialog {
 public:
  explicit HistoryViewer(SettingsFile* file, DialUpManager* dialUp = nullptr, Clock& clock = SystemClock());
  ~HistoryViewer() override;

  // Shows the dialog; the task to restart (its settings those of the entry,
  // its storageName empty), or null when the dialog was closed.
  std::unique_ptr<Task> Run(HWND owner);

  bool OnCreate() override;
  LRESULT OnCommand(int notifyCode, int id, HWND control) override;

  VListView& list() { return list_; }

  // What "View" shows: a read-only sheet.  A test may look instead.
  using Viewer = void (*)(TaskSettings* entry, HWND owner, DialUpManager* dialUp);
  void SetViewer(Viewer viewer) { viewer_ = viewer; }

 private:
  void FillList();

  SettingsFile* file_;
  DialUpManager* dialUp_;
  Clock& clock_;
  VListView list_;
  Viewer viewer_;
  std::unique_ptr<Task> restart_;
};

}  // namespace ov
