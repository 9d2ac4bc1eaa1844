// VListView: a report-style list view with columns, rows that carry item
// data, and a lock under which DeleteByData finds and deletes a row.  It
// knows nothing of what its rows show; views/ fill it.  Three files:
// list_view.cpp the plain wrapper, list_view_row_queue.cpp the rows that
// other threads change, list_view_own_rows.cpp the rows kept by the list
// itself.
//
// Each row operation (add, move, delete, delete all) is one step on the
// window's thread, so the steps of two operations never interleave, and
// the window's thread never waits for another thread (a wait there would
// have to answer sends, and with them the download threads' reports, in
// the middle of its own work).
//
// The direct calls (AddRow, DeleteByData, MoveRow, DeleteAllRows) run at
// once on the window's thread; from any other thread they are one
// synchronous send that the window's thread runs whole.
//
// ChangeRows never waits for the window: called on the window's thread it
// runs at once, from any other thread the change is queued under the
// queue's lock and the window's thread runs it, in order, on its next
// look at the rows' count, selection or search (LVM_GETITEMCOUNT,
// LVM_GETSELECTEDCOUNT, LVM_GETNEXTITEM, LVM_FINDITEM), on a direct call,
// or a moment later by itself.  A row's index read before and its data or
// text read after are always of the same row: reading a row by its index
// runs nothing queued.  The list does not repaint after each of these
// changes: it catches up with one repaint for everything that changed
// meanwhile, at once after a quiet while, else every kCatchUpMs (every
// kOutOfSightCatchUpMs when only rows below the last one in sight changed).
//
// With UseOwnRows() before Create the list keeps its rows' cells, images
// and data itself and the control draws them on demand (LVS_OWNERDATA):
// a row costs the control nothing but its count, so a list of thousands of
// rows grows as cheaply as a short one.  The control keeps the selection
// and focus; the list's own row messages (insert, set, get, find by data,
// delete) answer from the list's rows, so the calls above work alike.
//
//   pane.list().InsertColumns(titles, -1, -1, -1);
//   pane.list().ChangeRows({VListView::RowChange::kAdd, "/a.html", "a.html", "12", 1, 42});
#pragma once

#include <windows.h>
// The common-control headers need the types above.
#include <commctrl.h>

#include <climits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/control.h"

namespace ov {

class VImageList;

// How long queued row changes wait, at most, for the list's repaint:
// rows in sight, and rows out of sight (only the scroll bar shows those).
// A repaint of a changed list costs some 20-40 ms under Wine (its scroll
// bars and rows), time in which no download thread's report is answered.
constexpr UINT kCatchUpMs = 1000;
constexpr UINT kOutOfSightCatchUpMs = 3000;

class VListView : public VControl {
 public:
  VListView();
  ~VListView() override;

  // Before Create: the list keeps its rows itself (LVS_OWNERDATA).
  void UseOwnRows() { ownRows_ = true; }
  bool ownsRows() const { return ownRows_; }

  // Adds WS_EX_CLIENTEDGE (and LVS_OWNERDATA for own rows).
  bool PreCreateWindow(CREATESTRUCTA* cs) override;
  // Own rows: answers the control's requests for a row's text and image.
  LRESULT OnReflectedNotify(NMHDR* nmhdr, LRESULT* result) override;
  // Runs the row operations that other threads send.
  LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The column's title (up to maxLength characters, 1023 for 0; the buffer
  // holds one more); false when the column does not exist.
  virtual bool GetColumnText(char* text, int column, int maxLength);  // after VControl's slots
  // The same for a cell; false when the row does not exist.
  virtual bool GetItemText(char* text, int item, int subItem, int maxLength);

  // One column per title of a null-terminated list, from firstIndex up (-1:
  // after the existing ones).  A format of -1 gives none; a width of -1
  // gives the title's width + 15.  Stops at the first failure.
  bool InsertColumns(const char* const* titles, int format, int firstIndex, int width);
  // The column of `column` (fmt -1: none, cx -1: the title's width + 15) at
  // index (-1: after the last); its index, or -1.
  int InsertColumn(const LVCOLUMNA& column, int index);
  int GetColumnCount();

  // Selects the rows first..last (with select) and deselects every other.
  void SelectRange(int first, int last, bool select);
  // LVIF_TEXT exactly when the record has a text; index -1 appends.
  int InsertItem(const LVITEMA& item);
  // Appends a row: text 0 with the image and the item data, then cells 1
  // and 2 when given.  Its index, or -1.
  int AddRow(const char* text0, const char* text1, const char* text2, int image, LPARAM data);
  // -1 when nothing is selected.
  int GetSelectedIndex();
  // The row's item data, or -1 for a row that does not exist.
  LPARAM GetItemData(int index);
  // The lowest row with that data, or -1.
  int FindByData(LPARAM data);
  // Finds and deletes the row with that data.
  void DeleteByData(LPARAM data);
  int GetItemCount();
  void DeleteAllRows();
  // Moves the row with `data` before the row with `before` (-1: to the
  // end), keeping its cells, image, data and state.
  void MoveRow(LPARAM data, LPARAM before);

  // Attaches the images as the list's small images (LVSIL_SMALL); the
  // list does not own them.
  void SetSmallImages(const VImageList& images);

  // ---- Rows changed from any thread (list_view_row_queue.cpp) ---------------
  // One change of the rows, with copies of its texts.
  struct RowChange {
    enum Kind { kAdd, kDelete, kDeleteAll, kMove } kind = kAdd;
    std::optional<std::string> text0, text1, text2;  // kAdd: the cells; none: not set
    int image = 0;                                   // kAdd: the row's image
    LPARAM data = 0;                                 // kAdd, kDelete, kMove: the row's item data
    LPARAM before = -1;  // kMove: the data of the row it goes before; -1: to the end
  };
  // Runs the change now on the window's thread (the repaint waits for the
  // catch-up), queues it from any other; never waits.  Before Create the
  // change is dropped: whoever fills the list fills it when it shows.
  void ChangeRows(RowChange change);
  // Whether changes of other threads wait in the queue (for the tests).
  bool HasQueuedRows();
  // Catches up now when a catch-up waits and its time is up; true when it
  // did.  The window calls it after each report: while download threads
  // report without pause, the window's thread gets to its timers late or
  // never.
  bool CatchUpIfDue();
  // Called on the window's thread around each list's repaint (true before,
  // false after), for a program that eases its other threads' load
  // meanwhile: the repaint is the longest wait a posted message has.
  using RepaintHook = void (*)(bool painting, void* context);
  static void SetRepaintHook(RepaintHook hook, void* context);

 private:
  // A row operation as it runs, its texts borrowed.
  struct RowOperation {
    RowChange::Kind kind;
    const char* text0;
    const char* text1;
    const char* text2;
    int image;
    LPARAM data;
    LPARAM before;
  };
  // Runs the operation whole on the window's thread (list_view.cpp).
  LRESULT RunHere(const RowOperation& op);
  int AddRowHere(const char* text0, const char* text1, const char* text2, int image, LPARAM data);
  // The lowest row it changed, or -1.
  int MoveRowHere(LPARAM data, LPARAM before);

  // ---- The row queue (list_view_row_queue.cpp) ----------------------------
  // The messages of the row queue; window's thread only.  True when the
  // message was the queue's own, with its answer in *result.
  bool RowQueueMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
  static UINT RowOperationMessage();
  static UINT CatchUpMessage();
  // A direct call: at once here, one synchronous send from another thread.
  LRESULT RunRowOperation(RowOperation& op);
  // RunHere, marking the rows it changed; a look inside runs nothing queued.
  LRESULT RunWhole(const RowOperation& op);
  // Runs what other threads queued; window's thread only.
  void RunQueued();
  // Stops the list's repaints until the next catch-up; window's thread only.
  void HoldRepaint();
  // Sets the catch-up timer unless it is set.
  void ArmCatchUp();
  // Runs what is queued and repaints what changed; window's thread only.
  void CatchUp();
  // How long after the last catch-up the next is due, by whether a row in
  // sight changed (runs what is queued first).
  DWORD CatchUpWait();
  bool OnWindowThread() const;

  // ---- Own rows (list_view_own_rows.cpp) ----------------------------------
  // A row of the list's own (UseOwnRows): cell 0 is the row's text.
  struct OwnRow {
    std::vector<std::string> cells;
    int image = 0;
    LPARAM data = 0;
  };
  // The row messages answered from the list's own rows; false for the
  // messages the control answers itself.  Window's thread only.
  bool OwnRowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
  int InsertOwnRow(const LVITEMA& item);
  void SetOwnRow(int index, const LVITEMA& item);
  // Gives the control the state bits of `item` for row `index`.
  void SetControlState(int index, const LVITEMA& item);
  // Moves the selection and focus of the rows from `first` on by `by` rows,
  // after rows were put in or taken out of the list's own ones.
  void ShiftStates(int first, int by);
  void FillDisplayInfo(LVITEMA* item, bool wide);

  // Set before Create, read after it on the window's thread.
  bool ownRows_ = false;
  // Own rows: the window's thread alone reads and writes them.
  std::vector<OwnRow> own_;

  // The row queue.  queueLock_ guards queued_ and catchUpPosted_: any
  // thread appends under it, the window's thread takes the whole batch
  // under it and runs it without it.
  std::mutex queueLock_;
  std::vector<RowChange> queued_;  // guarded by queueLock_, in the order queued
  bool catchUpPosted_ = false;     // guarded by queueLock_: CatchUpMessage is on its way
  // The window's thread alone reads and writes these.
  bool running_ = false;         // an operation runs: a look at the rows runs nothing queued
  bool repaintHeld_ = false;     // WM_SETREDRAW is off until the catch-up
  bool catchUpTimer_ = false;    // the catch-up timer is set
  DWORD lastCatchUp_ = 0;        // GetTickCount of the last catch-up
  int lowestChanged_ = INT_MAX;  // the lowest row changed since then
};

}  // namespace ov
