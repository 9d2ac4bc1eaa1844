#include "views/progress_views.h"

#include <cstring>
#include <string>

#include "framework/application.h"
#include "framework/tool_bar.h"
#include "resources/resource_ids.h"

namespace ov {

namespace {

// WS_EX_CONTROLPARENT lets keyboard navigation step into the children of a host instead of
// treating the host as one control.
constexpr uint32_t kHostExStyles = WS_EX_CONTROLPARENT | WS_EX_TRANSPARENT;
constexpr COLORREF kImageMask = RGB(0, 128, 128);

bool CreatePane(VToolListPane& pane, VWindow* host, const TBBUTTON* buttons, int count, int side,
                const char* const* titles) {
  pane.SetButtons(buttons, count, IDB_TOOLBAR, side);
  // The progress lists grow to every file of a site: their rows are drawn
  // from the list's own copy, so that adding one costs the control nothing.
  pane.list().UseOwnRows();
  if (!pane.Create(host, nullptr, WS_CHILD | WS_VISIBLE, nullptr, nullptr, HostPaneId())) return false;
  pane.list().InsertColumns(titles, -1, -1, -1);
  pane.SetToolbarOwner(host->hwnd());
  return true;
}

// Sent, not posted, so the main window has dealt with the command when this returns. The id goes
// without its notification code; with no main window alive the command is dropped.
void PassOn(int id, HWND control) {
  if (VWindow* main = MainWindow(); main && main->IsWindowAlive())
    SendMessageA(main->hwnd(), WM_COMMAND, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(control));
}

// TB_COMMANDTOINDEX answers -1 for an id the toolbar lacks, so a caller may offer the same id to
// several panes without knowing which one has the button.
void EnableOn(VToolListPane& pane, int commandId, bool enabled) {
  VToolBar* bar = pane.toolBar();
  if (!bar || !bar->IsWindowAlive()) return;
  if (bar->Send(TB_COMMANDTOINDEX, static_cast<WPARAM>(commandId)) < 0) return;  // not on this toolbar
  bar->EnableButton(commandId, enabled);
}

}  // namespace

// The notification has to be sent, not posted: `nmhdr` is good only during the call, and the
// control waits for the result.
LRESULT ForwardToMainWindow(NMHDR* nmhdr) {
  VWindow* main = MainWindow();
  if (!main || !main->IsWindowAlive()) return kNotHandled;
  return SendMessageA(main->hwnd(), WM_NOTIFY, nmhdr->idFrom, reinterpret_cast<LPARAM>(nmhdr));
}

// ---- VQueueHost -------------------------------------------------------------

VQueueHost::VQueueHost() {
  margin = 75;
  // Only a starting value for SetPanes in OnCreate; OnSize replaces it with half the width.
  position = 40;
}

bool VQueueHost::PreCreateWindow(CREATESTRUCTA* cs) {
  cs->dwExStyle |= kHostExStyles;
  return true;
}

// The counts 5 and 2 belong to the two arrays and must change with them. Both panes need their
// windows before SetPanes, which takes the handles.
bool VQueueHost::OnCreate() {
  const TBBUTTON queueButtons[] = {ToolButton(7, ID_QUEUE_PROPERTIES), ToolButton(17, ID_QUEUE_MOVE_TOP),
                                   ToolButton(14, ID_QUEUE_MOVE_UP), ToolButton(13, ID_QUEUE_MOVE_DOWN),
                                   ToolButton(15, ID_QUEUE_FORCE_FILTERING)};
  const TBBUTTON filteredButtons[] = {ToolButton(7, ID_FILTER_PROPERTIES), ToolButton(16, ID_FILTER_FORCE_DOWNLOADING)};
  const char* queueTitles[] = {"File Queue", nullptr};
  const char* filteredTitles[] = {"Filtered", nullptr};
  if (!CreatePane(queuePane_, this, queueButtons, 5, kPaneSideRight, queueTitles) ||
      !CreatePane(filteredPane_, this, filteredButtons, 2, kPaneSideRight, filteredTitles))
    return false;
  SetPanes(this, kSideBySide, position, queuePane_.hwnd(), filteredPane_.hwnd());
  return true;
}

// The split is set before the base class gets the new size, so it works with the new value: a
// width of 801 puts it at 400.
LRESULT VQueueHost::OnSize(int sizeType, int width, int height) {
  position = width / 2;
  return VSplitHost::OnSize(sizeType, width, height);
}

LRESULT VQueueHost::OnNotify(int, NMHDR* nmhdr) { return ForwardToMainWindow(nmhdr); }

void VQueueHost::Bind(UrlList* fileQueue, UrlList* filtered) {
  queueRows_.Show(fileQueue);
  filteredRows_.Show(filtered);
}

LRESULT VQueueHost::OnCommand(int, int id, HWND) {
  UrlList* fileQueue = queueRows_.list();
  UrlList* filtered = filteredRows_.list();
  QueueItem item;
  switch (id) {
    case ID_QUEUE_MOVE_UP:
    case ID_QUEUE_MOVE_DOWN:
    case ID_QUEUE_MOVE_TOP: {
      // The row's item by its id: one that has left the list moves nothing.
      const int row = queueRows_.SelectedIndex();
      const uint32_t selected = row >= 0 ? queueRows_.IdAt(row) : 0;
      if (!selected) return 0;
      if (id == ID_QUEUE_MOVE_UP) fileQueue->MoveUp(selected);
      if (id == ID_QUEUE_MOVE_DOWN) fileQueue->MoveDown(selected);
      if (id == ID_QUEUE_MOVE_TOP) fileQueue->MoveToTop(selected);
      return 0;
    }
    case ID_QUEUE_FORCE_FILTERING: {
      if (!fileQueue || !filtered || !queueRows_.SelectedItem(&item)) return 0;
      QueueItem* taken = fileQueue->TakeById(item.id, true);
      if (!taken) return 0;
      const std::string path = std::string(taken->host) + taken->path;
      filtered->Add(path.c_str(), taken->localPath, taken->host, 0, 0, taken->scheme, taken->port);
      delete taken;
      return 0;
    }
    case ID_FILTER_FORCE_DOWNLOADING: {
      if (!fileQueue || !filtered || !filteredRows_.SelectedItem(&item)) return 0;
      QueueItem* taken = filtered->TakeById(item.id, true);
      if (!taken) return 0;
      const size_t hostLength = std::strlen(taken->host);
      const size_t pathLength = std::strlen(taken->path);
      const char* path = taken->path + (hostLength <= pathLength ? hostLength : pathLength);
      fileQueue->Add(path, taken->localPath, taken->host, 0, kItemNoScan | kItemForced, taken->scheme, taken->port);
      delete taken;
      return 0;
    }
    default:
      PassOn(id, hwnd_);
      return 0;
  }
}

// ---- VStatisticsHost --------------------------------------------------------

VStatisticsHost::VStatisticsHost() : VWindow(kKindChild) {}

bool VStatisticsHost::PreCreateWindow(CREATESTRUCTA* cs) {
  cs->dwExStyle |= kHostExStyles;
  return true;
}

// Without a main window the dialog is still created, only with no owner set here to receive its
// commands.
bool VStatisticsHost::OnCreate() {
  if (!queueHost_.Create(this, nullptr, WS_CHILD | WS_VISIBLE, nullptr, nullptr, HostPaneId())) return false;
  if (!dialog_.CreateModeless(this, IDD_STATISTICS, nullptr)) return false;
  if (VWindow* main = MainWindow()) dialog_.SetOwner(main->hwnd());
  ShowWindow(dialog_.hwnd(), SW_SHOW);
  ShowWindow(hwnd_, SW_SHOW);
  return true;
}

// The dialog keeps its height and the queue host takes the rest. With a dialog 120 high, a height
// of 500 leaves 380 below it, and a height of 100 leaves 0, not a negative size. The handles are
// tested because a size message can come before the children exist.
LRESULT VStatisticsHost::OnSize(int, int width, int height) {
  RECT dialog{};
  if (dialog_.hwnd()) {
    GetWindowRect(dialog_.hwnd(), &dialog);
    const int h = dialog.bottom - dialog.top;
    MoveWindow(dialog_.hwnd(), 0, 0, width, h, TRUE);
    if (queueHost_.hwnd()) MoveWindow(queueHost_.hwnd(), 0, h, width, height > h ? height - h : 0, TRUE);
  }
  return kNotHandled;
}

// ---- VProgressHost ----------------------------------------------------------

VProgressHost::VProgressHost() {
  margin = 75;
  layoutFlags = kLayoutSizingCursor | kLayoutBarHits | kLayoutStacked;
}

bool VProgressHost::PreCreateWindow(CREATESTRUCTA* cs) {
  cs->dwExStyle |= kHostExStyles;
  return true;
}

bool VProgressHost::OnCreate() {
  if (!statisticsHost_.Create(this, nullptr, WS_CHILD | WS_VISIBLE, nullptr, nullptr, HostPaneId())) return false;
  const TBBUTTON buttons[] = {ToolButton(4, ID_DOWNLOADED_OPEN), ToolButton(18, ID_DOWNLOADED_REFRESH)};
  const char* titles[] = {"Downloaded", "Stored in", "Size, bytes", nullptr};
  if (!CreatePane(downloadedPane_, this, buttons, 2, kPaneSideRight, titles)) return false;
  // Failing to load the images does not fail the creation; the list then simply goes without them.
  if (downloadedImages_.Load(IDB_DOWNLOADED, 16, kImageMask)) downloadedPane_.list().SetSmallImages(downloadedImages_);
  SetPanes(this, kStacked, 200, statisticsHost_.hwnd(), downloadedPane_.hwnd());
  return true;
}

LRESULT VProgressHost::OnSize(int sizeType, int width, int height) {
  // Multiplied before dividing, since 3 / 4 alone would be 0 in integers: a height of 399 gives
  // 299. This replaces the 200 set in OnCreate.
  position = height * 3 / 4;
  return VSplitHost::OnSize(sizeType, width, height);
}

LRESULT VProgressHost::OnCommand(int, int id, HWND control) {
  PassOn(id, control);
  return 0;
}

LRESULT VProgressHost::OnNotify(int, NMHDR* nmhdr) { return ForwardToMainWindow(nmhdr); }

void VProgressHost::BindTaskViews(UrlList* fileQueue, UrlList* filtered, UrlList* downloaded) {
  downloadedRows_.Show(downloaded);
  queueHost().Bind(fileQueue, filtered);
}

// The || sets the order: queue, filtered, downloaded. A list is asked only when those before it
// returned false.
void VProgressHost::CatchUpIfDue() {
  // One repaint a call: three lists due at once would hold the window's
  // other messages for all three; the next report lets the next one in.
  (void)(queueHost().queuePane().list().CatchUpIfDue() || queueHost().filteredPane().list().CatchUpIfDue() ||
         downloadedPane_.list().CatchUpIfDue());
}

// The id need not be on all three toolbars, as EnableOn passes over those without it.
void VProgressHost::EnableViewButton(int commandId, bool enabled) {
  EnableOn(queueHost().queuePane(), commandId, enabled);
  EnableOn(queueHost().filteredPane(), commandId, enabled);
  EnableOn(downloadedPane_, commandId, enabled);
}

}  // namespace ov
