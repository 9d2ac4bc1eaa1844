// MainFrame: the program's one top-level window.  A frame with menu 500,
// the main toolbar and a status bar, whose client area holds the task list
// on the left and, on the right, the progress host (statistics and lists)
// or the mirror structure window.  It shows task control to the user
// (TaskUi) and owns the one TaskController, which does the task logic; the
// download threads' reports and the scheduler's due messages reach the
// controller through this window.
//
//   MainFrameOptions options;
//   options.settingsPath = ChooseSettingsPath();
//   MainFrame frame(options);         // opens the settings file
//   int status = frame.Run();         // creates the window, runs the loop
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/task_controller.h"
#include "app/task_ui.h"
#include "framework/image_list.h"
#include "framework/list_pane.h"
#include "framework/split_host.h"
#include "platform/win32/queued_window_target.h"
#include "settings_ui/task_sheet.h"
#include "views/progress_views.h"
#include "views/structure_views.h"

namespace ov {

class DialUpManager;
class HttpSession;
class Scheduler;
class SettingsFile;
class UrlDropTarget;

// The child ids of the main window's parts.
constexpr int kTaskListPaneId = 1;
constexpr int kProgressHostId = 2;
constexpr int kStructureHostId = 3;
// How often the settings file's pending log lines are looked at.
constexpr UINT_PTR kFlushTimerId = 1;
constexpr UINT kFlushTimerMs = 1000;
// Shows the statistics rows that progress reports left waiting.
constexpr UINT_PTR kStatisticsTimerId = 2;
// Posted to itself to recompute the command states after a list change.
constexpr UINT kRefreshStatesMessage = WM_APP + 0x101;
// Posted by the report queue when the threads' reports wait for the window.
constexpr UINT kReportsWaitingMessage = WM_APP + 0x102;
// How many reports may wait for the window before their threads do.
constexpr size_t kReportQueueCapacity = 512;

struct MainFrameOptions {
  std::string settingsPath = "storage.cfg";
  HttpSession* session = nullptr;  // the shared session; null: tasks get none
  TaskSheet* sheet = nullptr;      // null: the program's own (MakeTaskSheet)
  std::string homeFolder;          // where the help file lies; ends with "\"
  std::string makerHomePage;       // opened by "Fenwright on the Web"
  Clock* clock = nullptr;          // the schedules' and the runs' clock; null: the system's
  // Called once the stored tasks are loaded (start-up removes the splash).
  std::function<void()> tasksLoaded;
};

class MainFrame final : public VPaneFrame, public TaskUi {
 public:
  explicit MainFrame(const MainFrameOptions& options);
  ~MainFrame() override;

  // Creates the window with its bars and runs the message loop until the
  // window is gone.  -1 when the window could not be made.
  int Run();
  // Creates the window without running a loop (the caller's loop serves).
  bool Open();

  // --- The frame ------------------------------------------------------------
  bool OnCreate() override;
  void OnDestroy() override;
  LRESULT OnCommand(int notifyCode, int id, HWND control) override;
  LRESULT OnNotify(int id, NMHDR* nmhdr) override;
  LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool PreTranslateMessage(MSG* msg) override;
  VToolBar* CreateToolBar() override;
  void UpdateCommandUI(HMENU menu, int commandId, bool* checked, bool* enabled) override;
  void OnTimer(UINT_PTR timerId) override;

  // --- TaskUi ---------------------------------------------------------------
  void TaskRowAdded(Task* task) override;
  void TaskRowRemoved(Task* task) override;
  void TaskImageChanged(Task* task, int32_t image) override;
  void UpdateThreadRow(const FetchRecord& record, int32_t priority, int position) override;
  void UpdateAllRows(Task* task) override;
  void ShowPriority(int position, int32_t priority) override;
  void ShowThreadActive(int position, bool active) override;
  void RefreshCommandStates() override;
  // The row reads "<host> (stopping)" and the status bar says so while
  // any task's threads finish their files after Stop.
  void TaskStopping(Task* task, bool stopping) override;
  bool AskYesNo(const char* caption, const char* text) override;
  bool EditTaskSettings(Task* task, const char* caption) override;
  // A message box with the reason.
  void SettingsNotSaved(const char* reason) override;

  // --- What tests and start-up look at ---------------------------------------
  TaskController& control() { return *control_; }
  SettingsFile& settings() { return *settings_; }
  VToolListPane& taskList() { return taskList_; }
  VProgressHost& progress() { return progress_; }
  VStructureHost& structure() { return structure_; }
  Scheduler& scheduler() { return *scheduler_; }
  bool ProgressIsRightPane() const { return secondPane == progress_.hwnd(); }
  // The task of the first selected row, or null.
  Task* SelectedTask();
  // Posted with wParam = a window: the window gets it posted back with the
  // same lParam (how soon posted messages are handled, measured from
  // outside).
  static UINT PingMessage();
  // Whether the last shutdown save reached the disk.
  bool lastSaveOk() const { return lastSaveOk_; }

 private:
  // ValidateAndAddTask once the task's hosts are ones a connection can
  // reach; the sheet "Correct task's settings" until they are.
  Task* AddTask(std::unique_ptr<Task> task, TaskOrigin origin);
  void NewTaskFromSettings(std::unique_ptr<Task> task);
  void EditSelected(const char* caption, SheetPage page);
  void EditDefaults();
  void BrowseOffline(Task* task);
  void OpenDownloaded(Task* task);
  void RefreshDownloaded(Task* task);
  void ShowRightPane(HWND pane);
  void OnUrlDropped(char* text);
  void OnTaskListChanged(const NMLISTVIEW& change);
  void BindViews(Task* task);
  void ReportSettingsProblem();
  void DeliverReports();

  MainFrameOptions options_;
  VToolListPane taskList_;
  VProgressHost progress_;
  VStructureHost structure_;
  VImageList taskImages_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<SettingsFile> settings_;
  std::unique_ptr<QueuedWindowTarget> target_;
  std::unique_ptr<TaskController> control_;
  std::unique_ptr<TaskSheet> ownSheet_;
  TaskSheet* sheet_ = nullptr;
  std::unique_ptr<DialUpManager> dialUp_;
  UrlDropTarget* dropTarget_ = nullptr;
  bool lastSaveOk_ = true;
  bool reportingSaveFailure_ = false;
  bool refreshPosted_ = false;
  // The statistics rows: when they last changed, whether a report waits to
  // be shown, whether kStatisticsTimerId is set.
  DWORD lastStatistics_ = 0;
  bool statisticsDue_ = false;
  bool statisticsTimer_ = false;
  // The tooltip whose help text the status bar shows; the status bar says
  // "Ready" again once it is hidden (its hiding is not told to the frame).
  HWND helpTooltip_ = nullptr;
  // The tasks whose threads finish their files after Stop.
  std::set<Task*> stopping_;
};

}  // namespace ov
