#include "app/win32/main_frame.h"

#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/browser_launcher.h"
#include "app/win32/task_urls.h"
#include "common/text_helpers.h"
#include "common/url_parts.h"
#include "dialup/dial_up_manager.h"
#include "dragdrop/url_drop_target.h"
#include "engine/report.h"
#include "engine/url_range.h"
#include "framework/application.h"
#include "framework/message_loop.h"
#include "framework/status_bar.h"
#include "framework/tool_bar.h"
#include "platform/files.h"
#include "resources/resource_ids.h"
#include "scheduler/scheduler.h"
#include "settings_ui/history_viewer.h"
#include "tasks/settings_file.h"

namespace ov {

namespace {

constexpr COLORREF kImageMask = RGB(0, 128, 128);
constexpr int kMainMargin = 131;
constexpr int kMainButtonCount = 12;
// The statistics rows show a thread's progress at most this often (each
// change repaints a control); what comes in between is shown by a timer
// when the time is up.
constexpr DWORD kStatisticsEveryMs = 250;
constexpr const char* kCorrectCaption = "Correct task's settings";

// The hourglass for as long as the object lives.
class WaitCursor {
 public:
  WaitCursor() : previous_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous_ ? previous_ : LoadCursor(nullptr, IDC_ARROW)); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

// The store folder as the shell hands it to the explorer, in double quotes:
// without its final "\", which would escape the closing quote ("c:\m\"
// reaches the explorer as c:\m"); a drive's root keeps it, as "c:\.".
std::string FolderToExplore(std::string folder) {
  while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  if (folder.size() == 2 && folder[1] == ':') folder += "\\.";
  return folder;
}

bool Active(const Task* task) {
  const int32_t s = task->state.load(std::memory_order_relaxed);
  return s == kStateRunning || s == kStateSuspended;
}

// A copy of the selected row's item, when `rows` show `list` and the list
// still holds the item.
bool SelectedOf(ListRows& rows, const UrlList* list, QueueItem* copy) {
  return list && rows.list() == list && rows.SelectedItem(copy);
}

// Stop does something: the run goes on, is suspended, or its threads
// still finish their files after a Stop (Stop again ends them at once).
bool Stoppable(Task* task) {
  const int32_t s = task->state.load(std::memory_order_relaxed);
  return Active(task) || ((s == kStateStopRequested || s == kStateStoppingNow) && ChainHasThreads(task));
}

constexpr const char* kStoppingRow = " (stopping)";
constexpr const char* kStoppingStatus =
    "Stopping: the files being fetched are completed first; Stop again ends them at once";

}  // namespace

MainFrame::MainFrame(const MainFrameOptions& options)
    : options_(options),
      scheduler_(std::make_unique<Scheduler>(options.clock ? *options.clock : SystemClock())),
      settings_(std::make_unique<SettingsFile>(options.settingsPath.c_str())) {
  margin = kMainMargin;
  sheet_ = options_.sheet;
  if (!sheet_) {
    ownSheet_ = MakeTaskSheet();
    sheet_ = ownSheet_.get();
  }
}

MainFrame::~MainFrame() {
  // The file first, then the scheduler's thread; the windows go with their
  // objects after these.
  settings_->Close();
  scheduler_.reset();
  control_.reset();
}

namespace {

void MainButtons(TBBUTTON* out) {
  const TBBUTTON buttons[] = {
      ToolButton(0, ID_NEW_TASK),           ToolButton(12, ID_HISTORY_LIST),  ToolSeparator(),
      ToolButton(7, ID_TASK_SETTINGS),      ToolButton(8, ID_SCHEDULING),     ToolSeparator(),
      ToolButton(4, ID_BROWSE_OFFLINE),     ToolButton(5, ID_EXPLORE_STRUCTURE), ToolButton(6, ID_LOG_FILE),
      ToolSeparator(),                      ToolButton(10, ID_MAKER_HOME_PAGE), ToolButton(11, ID_HELP_CONTENTS),
  };
  for (int i = 0; i < kMainButtonCount; ++i) out[i] = buttons[i];
}

}  // namespace

int MainFrame::Run() {
  TBBUTTON buttons[kMainButtonCount];
  MainButtons(buttons);
  return Create(IDM_MAIN, nullptr, buttons, kMainButtonCount, IDB_TOOLBAR, true,
                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, true);
}

bool MainFrame::Open() {
  TBBUTTON buttons[kMainButtonCount];
  MainButtons(buttons);
  return Create(IDM_MAIN, nullptr, buttons, kMainButtonCount, IDB_TOOLBAR, true,
                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, false) == 1;
}

VToolBar* MainFrame::CreateToolBar() { return new VPaneToolBar; }

bool MainFrame::PreTranslateMessage(MSG* msg) { return IsDialogMessageRoute(msg); }

// ---- Creation and destruction ---------------------------------------------------

bool MainFrame::OnCreate() {
  WaitCursor wait;
  // The threads' reports come through a queue of their own, handled in
  // batches; the scheduler's due messages are posted as they are.
  target_ = std::make_unique<QueuedWindowTarget>(hwnd_, kReportsWaitingMessage, [](uint32_t message) {
    return IsRecordReport(message) || message == WM_TASK_WORKER_ENDED;
  }, kReportQueueCapacity);
  // While a list repaints, the threads wait at their next report: the
  // repaint then has the processor it needs, and a posted message waits
  // no longer than it did for sends.
  VListView::SetRepaintHook(
      [](bool painting, void* target) { static_cast<QueuedWindowTarget*>(target)->Hold(painting); },
      target_.get());
  ControllerServices services;
  services.ui = this;
  services.window = target_.get();
  services.settings = settings_.get();
  services.scheduler = scheduler_.get();
  services.session = options_.session;
  services.clock = options_.clock;
  control_ = std::make_unique<TaskController>(services);

  // 2. The scheduler's thread, before any task is added.
  (void)scheduler_->Start(target_.get());
  // 3. Drops of text.
  dropTarget_ = UrlDropTarget::Register(hwnd_);
  // 4. Dial-up, when the system has it.
  dialUp_ = std::make_unique<DialUpManager>();
  if (!dialUp_->IsLoaded()) dialUp_.reset();
  sheet_->SetDialUp(dialUp_.get());

  // 6. The task list.
  const TBBUTTON paneButtons[] = {ToolButton(1, ID_RUN), ToolButton(22, ID_BROWSE_OFFLINE), ToolButton(2, ID_STOP),
                                  ToolButton(3, ID_SUSPEND), ToolButton(9, ID_DELETE_TASK)};
  taskList_.SetButtons(paneButtons, 5, IDB_TOOLBAR, kPaneSideTop);
  if (!taskList_.Create(this, nullptr, WS_CHILD | WS_VISIBLE, nullptr, nullptr,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTaskListPaneId))))
    return false;
  const char* titles[] = {"Sites", nullptr};
  taskList_.list().InsertColumns(titles, -1, -1, -1);
  if (taskImages_.Load(IDB_TASK_STATES, 16, kImageMask)) taskList_.list().SetSmallImages(taskImages_);
  taskList_.SetToolbarOwner(hwnd_);
  // 7, 8. The right-hand side: the progress host, and the mirror structure
  // window hidden.
  if (!progress_.Create(this, nullptr, WS_CHILD | WS_VISIBLE, nullptr, nullptr,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressHostId))) ||
      !structure_.Create(this, nullptr, WS_CHILD, nullptr, nullptr,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStructureHostId))))
    return false;
  // 9. Two panes; the task list a quarter of the width.
  RECT area;
  GetClientArea(&area);
  SetArea(area.left, area.top, area.right, area.bottom);
  SetPanes(this, kSideBySide, (area.right - area.left) / 4, taskList_.hwnd(), progress_.hwnd());
  // 10.
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateMenuState();
  UpdateWindow(hwnd_);
  ReportSettingsProblem();

  // 11, 12. The default settings and the stored tasks.
  (void)settings_->LoadTaskSettings(&control_->defaults(), kDefaultConfigName);
  std::vector<TaskSettings> mission;
  settings_->LoadMission(&mission);
  for (const TaskSettings& stored : mission) {
    auto task = std::make_unique<Task>();
    task->EditSettings([&stored](TaskSettings& s, RunTexts&) { s = stored; });
    (void)AddTask(std::move(task), TaskOrigin::Loaded);
  }
  // 13.
  if (options_.tasksLoaded) options_.tasksLoaded();
  SetTimer(hwnd_, kFlushTimerId, kFlushTimerMs, nullptr);
  return true;
}

void MainFrame::ReportSettingsProblem() {
  const std::string& path = settings_->path();
  std::string text;
  switch (settings_->openResult()) {
    case SettingsOpenResult::kOpened:
    case SettingsOpenResult::kCreated:
      return;
    case SettingsOpenResult::kReplacedDamaged:
      text = "The settings file " + path + " was damaged. It was kept as " + settings_->damagedPath() +
             " and a new one was started.";
      break;
    case SettingsOpenResult::kLocked:
      text = "The settings file " + path + " is in use by another copy of the program. Tasks will not be saved.";
      break;
    case SettingsOpenResult::kFailed:
      text = "The settings file " + path + " cannot be opened or created. Tasks will not be saved.";
      break;
  }
  MessageBoxA(hwnd_, text.c_str(), AppName(), MB_OK | MB_ICONWARNING);
}

void MainFrame::OnDestroy() {
  KillTimer(hwnd_, kFlushTimerId);
  KillTimer(hwnd_, kStatisticsTimerId);
  // 1. No more drops.
  if (dropTarget_) {
    dropTarget_->Unregister();
    dropTarget_->Release();  // the reference of Register
    dropTarget_->Release();  // ours
    dropTarget_ = nullptr;
  }
  VListView::SetRepaintHook(nullptr, nullptr);
  // The reports queued before the close are handled, as sends to the
  // window would have been; from here on they fail as to a window that is
  // gone, and the records of any that slip in meanwhile are freed, which
  // ends their items.
  if (target_) {
    if (control_) DeliverReports();
    target_->Close([](uint32_t message, uintptr_t, intptr_t lParam) { DropReport(message, lParam); });
  }
  // The views let go of the lists before any task can go.
  progress_.BindTaskViews(nullptr, nullptr, nullptr);
  // 2, 3. The defaults and every task, in one replace; done-once tasks go.
  // A failure reaches the user through SettingsNotSaved.
  if (control_) lastSaveOk_ = control_->SaveAll();
  // 4. Dial-up.
  sheet_->SetDialUp(nullptr);
  dialUp_.reset();
  // 6, 7. The frame releases its menu and bars and ends the loop.
  VPaneFrame::OnDestroy();
}

void MainFrame::OnTimer(UINT_PTR timerId) {
  if (timerId == kStatisticsTimerId) {
    KillTimer(hwnd_, kStatisticsTimerId);
    statisticsTimer_ = false;
    // The rows as the threads' last reports left them.
    if (statisticsDue_) UpdateAllRows(control_->selected());
    return;
  }
  if (timerId != kFlushTimerId) return;
  (void)settings_->FlushIfDue();
  if (helpTooltip_ && !IsWindowVisible(helpTooltip_)) {
    helpTooltip_ = nullptr;
    if (statusBar()) statusBar()->SetText(nullptr, 0);
  }
}

// ---- Messages -----------------------------------------------------------------

// The reports the queue holds, to the controller in the order they came.
void MainFrame::DeliverReports() {
  (void)target_->Deliver(
      [this](uint32_t message, uintptr_t w, intptr_t l) { (void)control_->HandleMessage(message, w, l); });
}

LRESULT MainFrame::DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (control_ && (IsRecordReport(msg) || msg == WM_TASK_WORKER_ENDED || msg == WM_SCHEDULE_DUE ||
                   msg == kReportsWaitingMessage)) {
    // A report changes the views without painting them; they catch up
    // a few times a second, on their timers or, while the threads report
    // without pause (when the timers come late), here.
    LRESULT answer = 0;
    if (msg == kReportsWaitingMessage)
      DeliverReports();
    else
      answer = control_->HandleMessage(msg, wParam, lParam);
    progress_.CatchUpIfDue();
    if (statisticsDue_ && GetTickCount() - lastStatistics_ >= kStatisticsEveryMs)
      UpdateAllRows(control_->selected());
    return answer;
  }
  if (msg == WM_MENUSELECT) helpTooltip_ = nullptr;  // the menu's help replaces the tooltip's
  if (msg == WM_URL_DROPPED) OnUrlDropped(reinterpret_cast<char*>(lParam));
  if (msg == PingMessage() && wParam) {
    // Answered at once: a caller measures how soon posted messages are
    // handled while tasks run.
    PostMessageA(reinterpret_cast<HWND>(wParam), PingMessage(), 0, lParam);
    return 0;
  }
  if (msg == kRefreshStatesMessage) {
    refreshPosted_ = false;
    UpdateMenuState();
    return 0;
  }
  return VPaneFrame::DefaultProc(hwnd, msg, wParam, lParam);
}

void MainFrame::OnUrlDropped(char* text) {
  if (!text) return;
  auto task = control_->NewTask();
  const TaskSettings& defaults = control_->defaults();
  UrlParts parts;
  const std::string host = CrackUrl(text, &parts) ? parts.host : std::string();
  const std::string folder = std::string(defaults.storeFolder) + host + "\\";
  task->EditSettings([&](TaskSettings& s, RunTexts&) {
    CopyField(s.startUrl, text);  // cut to the field
    CopyField(s.storeFolder, folder.c_str());
  });
  std::free(text);
  NewTaskFromSettings(std::move(task));
}

// A task whose hosts no connection could reach goes back to the user, in
// the same loop as a task whose URLs do not pass the controller's check.
Task* MainFrame::AddTask(std::unique_ptr<Task> task, TaskOrigin origin) {
  while (!TaskHostsAccepted(task.get()))
    if (!sheet_->Edit(hwnd_, task.get(), kCorrectCaption, SheetPage::kMain)) return nullptr;
  return control_->ValidateAndAddTask(std::move(task), origin);
}

void MainFrame::NewTaskFromSettings(std::unique_ptr<Task> task) {
  if (!sheet_->Edit(hwnd_, task.get(), "Enter new task's settings", SheetPage::kMain)) return;
  task->EditSettings([](TaskSettings& s, RunTexts&) { s.storageName[0] = '\0'; });  // a new name on saving
  (void)AddTask(std::move(task), TaskOrigin::New);
}

LRESULT MainFrame::OnNotify(int id, NMHDR* nmhdr) {
  if (nmhdr->code == TTN_NEEDTEXTA || nmhdr->code == TTN_NEEDTEXTW) {
    // The frame puts the button's help in the status bar; remember whose
    // tooltip it is (the request comes from the tooltip or its toolbar).
    char kind[32] = {};
    GetClassNameA(nmhdr->hwndFrom, kind, sizeof kind);
    helpTooltip_ = lstrcmpiA(kind, TOOLTIPS_CLASSA) == 0
                       ? nmhdr->hwndFrom
                       : reinterpret_cast<HWND>(SendMessageA(nmhdr->hwndFrom, TB_GETTOOLTIPS, 0, 0));
  }
  if (nmhdr->hwndFrom == taskList_.list().hwnd()) {
    if (nmhdr->code == LVN_ITEMCHANGED) {
      OnTaskListChanged(*reinterpret_cast<NMLISTVIEW*>(nmhdr));
      return 0;
    }
  } else if (nmhdr->code == LVN_ITEMCHANGED) {
    // A row of a progress list was selected: the view buttons follow, once
    // the change is over (a list may be changing its rows under its own
    // lock, which the states read again).
    const NMLISTVIEW& change = *reinterpret_cast<NMLISTVIEW*>(nmhdr);
    if ((change.uChanged & LVIF_STATE) && ((change.uOldState ^ change.uNewState) & LVIS_SELECTED) &&
        !refreshPosted_)
      refreshPosted_ = PostMessageA(hwnd_, kRefreshStatesMessage, 0, 0) != 0;
    return 0;
  }
  return VPaneFrame::OnNotify(id, nmhdr);
}

void MainFrame::OnTaskListChanged(const NMLISTVIEW& change) {
  if (!(change.uChanged & LVIF_STATE)) return;
  const bool was = change.uOldState & LVIS_SELECTED;
  const bool is = change.uNewState & LVIS_SELECTED;
  if (was == is) return;
  Task* task = reinterpret_cast<Task*>(change.lParam);
  if (was) BindViews(nullptr);
  if (is) BindViews(task);
  control_->Select(is ? task : nullptr);
  UpdateAllRows(is ? task : nullptr);
  UpdateMenuState();
}

void MainFrame::BindViews(Task* task) {
  if (task) {
    progress_.BindTaskViews(task->fileQueue, task->filteredList, task->downloadedList);
  } else {
    progress_.BindTaskViews(nullptr, nullptr, nullptr);
  }
}

UINT MainFrame::PingMessage() {
  static const UINT message = RegisterWindowMessageA("OttervanePing");
  return message;
}

Task* MainFrame::SelectedTask() {
  const int row = taskList_.list().GetSelectedIndex();
  if (row < 0) return nullptr;
  const LPARAM data = taskList_.list().GetItemData(row);
  return data == -1 ? nullptr : reinterpret_cast<Task*>(data);
}

// ---- Commands -----------------------------------------------------------------

LRESULT MainFrame::OnCommand(int, int id, HWND control) {
  Task* task = SelectedTask();
  switch (id) {
    case ID_NEW_TASK:
      NewTaskFromSettings(control_->NewTask());
      return 0;
    case ID_HISTORY_LIST: {
      // A restarted entry is a new task: no last success, a name of its own.
      HistoryViewer viewer(settings_.get(), dialUp_.get());
      if (std::unique_ptr<Task> again = viewer.Run(hwnd_)) {
        again->EditSettings([](TaskSettings& s, RunTexts&) { s.lastSuccessTime = FILETIME{}; });
        if (sheet_->Edit(hwnd_, again.get(), "Restart the task", SheetPage::kMain)) {
          again->EditSettings([](TaskSettings& s, RunTexts&) { s.storageName[0] = '\0'; });
          (void)AddTask(std::move(again), TaskOrigin::New);
        }
      }
      UpdateMenuState();
      return 0;
    }
    case ID_DELETE_TASK:
      if (task) control_->DeleteTask(task);
      UpdateMenuState();
      return 0;
    case ID_TASK_SETTINGS:
      EditSelected("Edit task's settings", SheetPage::kMain);
      return 0;
    case ID_SCHEDULING:
      EditSelected("Edit task's sheduling", SheetPage::kScheduling);
      return 0;
    case ID_DEFAULT_SETTINGS:
      EditDefaults();
      return 0;
    case ID_EXIT:
      control_->Exit();
      PostMessageA(hwnd_, WM_CLOSE, 0, 0);
      return 0;
    case ID_RUN:
      if (task) control_->RunTask(task);
      UpdateMenuState();
      return 0;
    case ID_STOP:
      if (task) control_->StopTask(task);
      UpdateMenuState();
      return 0;
    case ID_SUSPEND:
      if (task) control_->SuspendTask(task);
      UpdateMenuState();
      return 0;
    case ID_RUN_ALL:
      // Every task not running, a suspended one too (Run resumes it).
      for (Task* t : control_->tasks())
        if (t->state.load() != kStateRunning) control_->RunTask(t);
      UpdateMenuState();
      return 0;
    case ID_STOP_ALL:
      for (Task* t : control_->tasks())
        if (Stoppable(t)) control_->StopTask(t);
      UpdateMenuState();
      return 0;
    case ID_SUSPEND_ALL:
      for (Task* t : control_->tasks())
        if (t->state.load() == kStateRunning) control_->SuspendTask(t);
      UpdateMenuState();
      return 0;
    case ID_BROWSE_OFFLINE:
      if (task) BrowseOffline(task);
      return 0;
    case ID_EXPLORE_STRUCTURE:
      if (task) {
        const std::string folder = FolderToExplore(task->settings().storeFolder);
        ShellExecuteA(nullptr, "explore", folder.c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
      }
      return 0;
    case ID_LOG_FILE:
      if (task) (void)settings_->ShowLog(task->settings().storageName);
      return 0;
    case ID_CLEAR_LOG:
      if (task && !settings_->ClearLog(task->settings().storageName)) SettingsNotSaved("the log could not be cleared");
      return 0;
    case ID_VIEW_TOOLBAR:
    case ID_VIEW_STATUS_BAR: {
      const int bar = id == ID_VIEW_TOOLBAR ? kToolBarId : kStatusBarId;
      ShowControlBar(bar, !IsBarVisible(bar));
      UpdateMenuState();
      return 0;
    }
    case ID_STATISTICS_WINDOW:
      ShowRightPane(progress_.hwnd());
      return 0;
    case ID_STRUCTURE_WINDOW:
      ShowRightPane(structure_.hwnd());
      return 0;
    case ID_ABOUT: {
      VDialog about;
      about.DoModal(this, IDD_ABOUT, nullptr);
      return 0;
    }
    case ID_HELP_CONTENTS: {
      const std::string help = options_.homeFolder + "ottervane.chm";
      ShellExecuteA(hwnd_, "open", help.c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
      return 0;
    }
    case ID_MAKER_HOME_PAGE:
      if (!options_.makerHomePage.empty()) {
        BrowserLauncher launcher;
        (void)launcher.Open(options_.makerHomePage.c_str());
      }
      return 0;
    case ID_QUEUE_PROPERTIES:
      EditSelected("Edit task's settings", SheetPage::kQueue);
      return 0;
    case ID_FILTER_PROPERTIES:
      EditSelected("Edit task's settings", SheetPage::kFiltering);
      return 0;
    case ID_DOWNLOADED_REFRESH:
      if (task) RefreshDownloaded(task);
      UpdateMenuState();
      return 0;
    case ID_DOWNLOADED_OPEN:
      if (task) OpenDownloaded(task);
      return 0;
    case ID_THREAD_SWITCH:
    case ID_THREAD_PRIORITY: {
      if (!task) return 1;
      const LPARAM value = reinterpret_cast<LPARAM>(control);
      const int slot = LOWORD(value);
      const int state = HIWORD(value);
      if (id == ID_THREAD_SWITCH) {
        control_->ControlThread(task, slot, state != 0);
      } else {
        control_->SetThreadPriorityOf(task, slot, state);
      }
      UpdateAllRows(task);
      return 1;
    }
    default:
      return kNotHandled;
  }
}

void MainFrame::EditSelected(const char* caption, SheetPage page) {
  Task* task = SelectedTask();
  if (!task) return;
  const TaskSettings before = task->settings();
  if (!sheet_->Edit(hwnd_, task, caption, page)) return;
  // Hosts that cannot be reached are corrected, or the task keeps them
  // until the next edit (it is listed already).
  while (!TaskHostsAccepted(task))
    if (!sheet_->Edit(hwnd_, task, kCorrectCaption, SheetPage::kMain)) break;
  // The Scheduling page was confirmed (opened on it, or its schedule
  // changed): the schedule is made again now.
  const bool schedule =
      page == SheetPage::kScheduling || !TaskController::SameSchedule(before, task->settings());
  control_->SettingsConfirmed(task, schedule);
  UpdateMenuState();
}

void MainFrame::EditDefaults() {
  Task record;
  record.EditSettings([this](TaskSettings& s, RunTexts&) { s = control_->defaults(); });
  if (!sheet_->Edit(hwnd_, &record, "Edit default settings", SheetPage::kMain)) return;
  const char* name = kDefaultConfigName;
  control_->defaults() = record.settings();
  CopyField(control_->defaults().storageName, name);
  (void)settings_->SaveTaskSettings(&control_->defaults(), kDefaultConfigName);
}

void MainFrame::BrowseOffline(Task* task) {
  std::string target = task->texts().startLocalPath;
  if (target.empty()) target = task->settings().storeFolder;
  if (!IsLocalFile(target.c_str())) {
    const size_t cut = target.rfind('\\');
    if (cut != std::string::npos) target.resize(cut);
  }
  BrowserLauncher launcher;
  (void)launcher.Open(target.c_str());
}

void MainFrame::OpenDownloaded(Task* task) {
  QueueItem item;
  if (!SelectedOf(progress_.downloadedRows(), task->downloadedList, &item)) return;
  BrowserLauncher launcher;
  (void)launcher.Open(item.localPath);
}

void MainFrame::RefreshDownloaded(Task* task) {
  QueueItem item;
  if (!SelectedOf(progress_.downloadedRows(), task->downloadedList, &item)) return;
  control_->RefreshResource(task, item);
}

void MainFrame::ShowRightPane(HWND pane) {
  if (secondPane == pane) {
    UpdateMenuState();
    return;
  }
  const HWND other = pane == progress_.hwnd() ? structure_.hwnd() : progress_.hwnd();
  ShowWindow(other, SW_HIDE);
  ShowWindow(pane, SW_SHOW);
  secondPane = pane;
  Relayout(this, true);
  UpdateMenuState();
}

// ---- Command states -------------------------------------------------------------

void MainFrame::UpdateCommandUI(HMENU, int id, bool* checked, bool* enabled) {
  Task* task = SelectedTask();
  const bool selected = task != nullptr;
  const int32_t state = task ? task->state.load(std::memory_order_relaxed) : kStateIdle;
  VToolBar* pane = taskList_.toolBar();
  switch (id) {
    case ID_SCHEDULING:
    case ID_RUN_ALL:
    case ID_STOP_ALL:
    case ID_TASK_SETTINGS:
    case ID_SUSPEND_ALL:
    case ID_EXPLORE_STRUCTURE:
    case ID_LOG_FILE:
    case ID_CLEAR_LOG:
      *enabled = selected;
      break;
    case ID_DELETE_TASK:
    case ID_BROWSE_OFFLINE:
      *enabled = selected;
      if (pane) pane->EnableButton(id, *enabled);
      break;
    case ID_RUN: {
      *enabled = selected;
      *checked = state == kStateRunning;
      if (pane) {
        pane->EnableButton(id, *enabled);
        pane->CheckButton(id, *checked);
      }
      // The progress views' buttons are set with it.
      progress_.EnableViewButton(ID_QUEUE_PROPERTIES, selected);
      progress_.EnableViewButton(ID_FILTER_PROPERTIES, selected);
      QueueItem item;
      const bool queued = task && SelectedOf(progress_.queueHost().queueRows(), task->fileQueue, &item);
      for (int q : {ID_QUEUE_MOVE_TOP, ID_QUEUE_MOVE_UP, ID_QUEUE_MOVE_DOWN, ID_QUEUE_FORCE_FILTERING})
        progress_.EnableViewButton(q, queued);
      bool inRange = false;
      if (task && SelectedOf(progress_.queueHost().filteredRows(), task->filteredList, &item)) {
        // A filtered entry reads host and path, without a port: the top
        // URL is compared in the same form, so a site on another port than
        // 80 (or on https) can be forced back too.
        inRange = UrlRange(task->settings().topUrl).ContainsKey(item.path);
      }
      progress_.EnableViewButton(ID_FILTER_FORCE_DOWNLOADING, inRange);
      const bool downloaded = task && SelectedOf(progress_.downloadedRows(), task->downloadedList, &item);
      progress_.EnableViewButton(ID_DOWNLOADED_OPEN, downloaded);
      progress_.EnableViewButton(ID_DOWNLOADED_REFRESH, downloaded);
      break;
    }
    case ID_STOP:
      *enabled = task && Stoppable(task);
      if (pane) pane->EnableButton(id, *enabled);
      break;
    case ID_SUSPEND:
      *enabled = state == kStateRunning || state == kStateSuspended;
      *checked = state == kStateSuspended;
      if (pane) {
        pane->EnableButton(id, *enabled);
        pane->CheckButton(id, *checked);
      }
      break;
    case ID_VIEW_TOOLBAR:
      *checked = IsBarVisible(kToolBarId);
      break;
    case ID_VIEW_STATUS_BAR:
      *checked = IsBarVisible(kStatusBarId);
      break;
    case ID_STATISTICS_WINDOW:
      *checked = ProgressIsRightPane();
      break;
    case ID_STRUCTURE_WINDOW:
      *enabled = false;
      *checked = secondPane == structure_.hwnd();
      break;
    default:
      break;
  }
}

// ---- TaskUi ---------------------------------------------------------------------

void MainFrame::TaskRowAdded(Task* task) {
  VListView& list = taskList_.list();
  LVITEMA row{};
  row.mask = LVIF_PARAM | LVIF_IMAGE;
  row.iItem = -1;
  row.pszText = const_cast<char*>(task->texts().hostName);
  row.iImage = kImageWaiting;
  row.lParam = reinterpret_cast<LPARAM>(task);
  (void)list.InsertItem(row);
  if (list.GetItemCount() == 1) list.SelectRange(0, 0, true);
}

void MainFrame::TaskRowRemoved(Task* task) {
  if (stopping_.erase(task) && stopping_.empty() && statusBar()) statusBar()->SetIdleText(nullptr, 0);
  if (control_->selected() == task || SelectedTask() == task) {
    BindViews(nullptr);
    control_->Select(nullptr);
    UpdateAllRows(nullptr);
  }
  VListView& list = taskList_.list();
  const int row = list.FindByData(reinterpret_cast<LPARAM>(task));
  if (row >= 0) list.Send(LVM_DELETEITEM, static_cast<WPARAM>(row));
}

void MainFrame::TaskImageChanged(Task* task, int32_t image) {
  VListView& list = taskList_.list();
  const int row = list.FindByData(reinterpret_cast<LPARAM>(task));
  if (row < 0) return;
  LVITEMA item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  item.iImage = image;
  list.Send(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

void MainFrame::UpdateThreadRow(const FetchRecord& record, int32_t priority, int position) {
  // Progress comes with every read of every thread: shown at once when the
  // rows have not changed for a while, else by the timer, from the values
  // the controller keeps for each thread.
  const DWORD now = GetTickCount();
  if (!statisticsDue_ && now - lastStatistics_ >= kStatisticsEveryMs) {
    lastStatistics_ = now;
    progress_.statistics().UpdateThreadRow(record, priority, position);
    return;
  }
  statisticsDue_ = true;
  if (!statisticsTimer_) {
    const DWORD waited = now - lastStatistics_;
    const UINT wait = waited < kStatisticsEveryMs ? kStatisticsEveryMs - waited : USER_TIMER_MINIMUM;
    statisticsTimer_ = SetTimer(hwnd_, kStatisticsTimerId, wait, nullptr) != 0;
    if (!statisticsTimer_) UpdateAllRows(control_->selected());
  }
}

void MainFrame::UpdateAllRows(Task* task) {
  statisticsDue_ = false;
  lastStatistics_ = GetTickCount();
  progress_.statistics().UpdateAllRows(task);
}

void MainFrame::ShowPriority(int position, int32_t priority) { progress_.statistics().ShowPriority(position, priority); }

void MainFrame::ShowThreadActive(int position, bool active) {
  progress_.statistics().ShowThreadActive(position, active);
}

void MainFrame::RefreshCommandStates() { UpdateMenuState(); }

void MainFrame::TaskStopping(Task* task, bool stopping) {
  if (stopping) {
    stopping_.insert(task);
  } else {
    stopping_.erase(task);
  }
  VListView& list = taskList_.list();
  const int row = list.FindByData(reinterpret_cast<LPARAM>(task));
  if (row >= 0) {
    std::string text = task->texts().hostName;
    if (stopping) text += kStoppingRow;
    LVITEMA item{};
    item.iSubItem = 0;
    item.pszText = text.data();
    list.Send(LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }
  if (statusBar()) statusBar()->SetIdleText(stopping_.empty() ? nullptr : kStoppingStatus, 0);
}

bool MainFrame::AskYesNo(const char* caption, const char* text) {
  HWND focus = GetFocus();
  const int answer = MessageBoxA(hwnd_, text, caption, MB_YESNO | MB_ICONQUESTION);
  if (focus) SetFocus(focus);
  return answer == IDYES;
}

void MainFrame::SettingsNotSaved(const char* reason) {
  // One message at a time: a failing file fails every write after it.
  if (reportingSaveFailure_) return;
  reportingSaveFailure_ = true;
  const std::string text = "The settings file " + settings_->path() + " could not be saved: " +
                           (reason ? reason : "unknown error") + ".\nChanges since the last save may be lost.";
  MessageBoxA(IsWindowAlive() && IsWindowVisible(hwnd_) ? hwnd_ : nullptr, text.c_str(), AppName(),
              MB_OK | MB_ICONERROR);
  reportingSaveFailure_ = false;
}

bool MainFrame::EditTaskSettings(Task* task, const char* caption) {
  for (;;) {
    if (!sheet_->Edit(hwnd_, task, caption, SheetPage::kMain)) return false;
    if (TaskHostsAccepted(task)) return true;
    caption = kCorrectCaption;
  }
}

}  // namespace ov
