// The right-hand side of the main window: the progress host (statistics on
// top, the downloaded files below), the statistics host (the statistics
// dialog in a strip along its top, the queue host below it) and the queue
// host (the file queue and the filtered list side by side).
//
//   VProgressHost progress;
//   progress.Create(&frame, nullptr, WS_CHILD | WS_VISIBLE, nullptr, nullptr, (HMENU)2);
//   progress.BindTaskViews(task->fileQueue, task->filteredList, task->downloadedList);
//
// Commands of the panes' toolbars that a host does not handle itself, and
// the lists' notifications, go on to the main window.
#pragma once

#include <windows.h>

#include "engine/url_list.h"
#include "framework/image_list.h"
#include "framework/list_pane.h"
#include "framework/split_host.h"
#include "views/list_rows.h"
#include "views/statistics_dialog.h"

namespace ov {

constexpr int kHostPaneId = 2;
// kHostPaneId as the child-window id that Create takes.
inline HMENU HostPaneId() { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(kHostPaneId)); }

// Passes a notification of a pane's list on to the main window (the
// not-handled marker without one).
LRESULT ForwardToMainWindow(NMHDR* nmhdr);

// The file queue and the filtered list, side by side; the split follows
// half the width.  Moves and the forced filtering and downloading are done
// here on the lists shown, on the item of the selected row.
class VQueueHost : public VSplitHost {
 public:
  VQueueHost();
  bool PreCreateWindow(CREATESTRUCTA* cs) override;
  bool OnCreate() override;
  LRESULT OnSize(int sizeType, int width, int height) override;
  LRESULT OnCommand(int notifyCode, int id, HWND control) override;
  LRESULT OnNotify(int id, NMHDR* nmhdr) override;

  void Bind(UrlList* fileQueue, UrlList* filtered);
  UrlList* fileQueue() const { return queueRows_.list(); }
  UrlList* filtered() const { return filteredRows_.list(); }
  VToolListPane& queuePane() { return queuePane_; }
  VToolListPane& filteredPane() { return filteredPane_; }
  ListRows& queueRows() { return queueRows_; }
  ListRows& filteredRows() { return filteredRows_; }

 private:
  VToolListPane queuePane_;
  VToolListPane filteredPane_;
  ListRows queueRows_{&queuePane_.list()};
  ListRows filteredRows_{&filteredPane_.list()};
};

// The statistics dialog over the queue host.
class VStatisticsHost : public VWindow {
 public:
  VStatisticsHost();
  bool PreCreateWindow(CREATESTRUCTA* cs) override;
  bool OnCreate() override;
  LRESULT OnSize(int sizeType, int width, int height) override;

  VStatisticsDialog& statistics() { return dialog_; }
  VQueueHost& queueHost() { return queueHost_; }

 private:
  VQueueHost queueHost_;
  VStatisticsDialog dialog_;
};

// Statistics and queues on top (three quarters of the height), the
// downloaded files below.
class VProgressHost : public VSplitHost {
 public:
  VProgressHost();
  bool PreCreateWindow(CREATESTRUCTA* cs) override;
  bool OnCreate() override;
  LRESULT OnSize(int sizeType, int width, int height) override;
  LRESULT OnCommand(int notifyCode, int id, HWND control) override;
  LRESULT OnNotify(int id, NMHDR* nmhdr) override;

  // Empties the three lists, detaches the lists shown before and attaches
  // and copies in the ones given (any may be null).
  void BindTaskViews(UrlList* fileQueue, UrlList* filtered, UrlList* downloaded);
  // Enables or disables the button with that id on the three toolbars.
  void EnableViewButton(int commandId, bool enabled);
  // The first of the three lists whose catch-up is due catches up with its
  // rows; the others wait for the next call.
  void CatchUpIfDue();

  VStatisticsDialog& statistics() { return statisticsHost_.statistics(); }
  VQueueHost& queueHost() { return statisticsHost_.queueHost(); }
  VStatisticsHost& statisticsHost() { return statisticsHost_; }
  VToolListPane& downloadedPane() { return downloadedPane_; }
  UrlList* downloaded() const { return downloadedRows_.list(); }
  ListRows& downloadedRows() { return downloadedRows_; }

 private:
  VStatisticsHost statisticsHost_;
  VToolListPane downloadedPane_;
  VImageList downloadedImages_;
  ListRows downloadedRows_{&downloadedPane_.list()};
};

}  // namespace ov
