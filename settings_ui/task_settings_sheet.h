// TaskSettingsSheet: the modal property sheet in which a TaskSettings record
// is edited: the settings of a new, existing or restarted task, the default
// settings, and (read-only) a history entry.  Its pages, in order: Main,
// WWW Access, Dialing (only with a loaded dial-up manager), Filtering,
// Advanced filtering, Scheduling, Queue, Politeness.  It has OK and Cancel,
// no Apply.
//
//   TaskSettings record = task->settings();
//   if (EditTaskSettings(&record, SheetRequestFor("Edit task's settings", dialUp))) ...save record...
//
// A page's window is made the first time the user shows it, and only pages
// with a window read and write the record, so a field of a page never
// opened keeps its value.  The record is written by OK, page by page, and
// directly by the Main page when it opens (an empty start or top URL
// becomes "http://") and when a folder is picked with its browse button.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "dialup/dial_up_manager.h"
#include "framework/property_sheet.h"
#include "platform/clock.h"
#include "settings_ui/access_page.h"
#include "settings_ui/dialing_page.h"
#include "settings_ui/filtering_pages.h"
#include "settings_ui/main_page.h"
#include "settings_ui/politeness_page.h"
#include "settings_ui/queue_page.h"
#include "settings_ui/scheduling_page.h"
#include "tasks/task_settings.h"

namespace ov {

// The pages by what they show; their numbers depend on the Dialing page.
enum class SettingsPageKind {
  kMain,
  kAccess,
  kDialing,
  kFiltering,
  kAdvancedFiltering,
  kScheduling,
  kQueue,
  kPoliteness,
};

class TaskSettingsSheet : public VPropertySheet {
 public:
  // `caption` null means "Task settings".  `dialUp` null, or not loaded,
  // leaves the Dialing page out.
  TaskSettingsSheet(const char* caption, bool readOnly, bool showLastAccess, DialUpManager* dialUp = nullptr,
                    Clock& clock = SystemClock());

  // Shows the sheet on page `firstPage`, owned by `owner` (the application's
  // main window when null).  1 when it was confirmed with OK, else 0.
  int Edit(TaskSettings* record, int firstPage, HWND owner = nullptr);
  // The page number of a kind of page; -1 for a Dialing page the sheet does
  // not have.
  int PageNumber(SettingsPageKind kind) const;

  // The caption as the title, no context help, OK disabled when read-only.
  bool OnCreate() override;
  // As the base, recording OK or Cancel when the sheet closes.  A read-only
  // sheet cannot be confirmed.
  LRESULT OnCommand(int notifyCode, int id, HWND control) override;

  const std::string& caption() const { return caption_; }
  bool readOnly() const { return readOnly_; }
  int result() const { return result_; }

  MainPage& mainPage() { return main_; }
  SchedulingPage& schedulingPage() { return scheduling_; }

 private:
  std::string caption_;
  const bool readOnly_;
  int result_ = 0;
  MainPage main_;
  AccessPage access_;
  std::unique_ptr<DialingPage> dialing_;
  FilteringPage filtering_;
  AdvancedFilteringPage advancedFiltering_;
  SchedulingPage scheduling_;
  QueuePage queue_;
  PolitenessPage politeness_;
};

// How one caller opens the sheet.
struct SheetRequest {
  const char* caption = nullptr;
  bool readOnly = false;
  bool showLastAccess = true;
  SettingsPageKind firstPage = SettingsPageKind::kMain;
  DialUpManager* dialUp = nullptr;
  HWND owner = nullptr;  // the application's main window when null
};

// The request of each caption the program uses: "History Viewer" is
// read-only, "Edit default settings" does not show the last access, "Edit
// task's sheduling" opens on the Scheduling page.
SheetRequest SheetRequestFor(const char* caption, DialUpManager* dialUp);

// Shows a sheet for the record; true when the user confirmed it.
bool EditTaskSettings(TaskSettings* record, const SheetRequest& request);

}  // namespace ov
