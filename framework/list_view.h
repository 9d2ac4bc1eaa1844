// VListView: a report-style list view with columns, rows that carry item
// data, and a lock under which DeleteByData finds and deletes a row.
//
// Its rows can mirror a UrlList: boundView() is the BoundView through which
// the list adds, moves and removes rows, also from download threads.  Each
// row operation (add, move, delete, delete all) is one step on the window's
// thread: called there it runs at once, from any other thread it is one
// synchronous send that the window's thread runs whole.  So the steps of
// two operations never interleave, and the window's thread never waits for
// another thread (a wait there would have to answer sends, and with them
// the download threads' reports, in the middle of its own work).
//
//   pane.list().InsertColumns(titles, -1, -1, -1);
//   queue.BindView(pane.list().boundView());
#pragma once

#include <windows.h>
// The common-control headers need the types above.
#include <commctrl.h>

#include <memory>

#include "engine/bound_view.h"
#include "framework/control.h"

namespace ov {

class VImageList;

class VListView : public VControl {
 public:
  VListView();
  ~VListView() override;

  // Adds WS_EX_CLIENTEDGE.
  bool PreCreateWindow(CREATESTRUCTA* cs) override;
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

  BoundView* boundView();

 private:
  class Rows;
  struct RowOperation {
    enum Kind { kAdd, kDelete, kDeleteAll, kMove } kind;
    const char* text0;
    const char* text1;
    const char* text2;
    int image;
    LPARAM data;
    LPARAM before;
  };
  static UINT RowOperationMessage();
  LRESULT RunRowOperation(RowOperation& op);
  LRESULT RunHere(const RowOperation& op);
  int AddRowHere(const char* text0, const char* text1, const char* text2, int image, LPARAM data);
  void MoveRowHere(LPARAM data, LPARAM before);
  std::unique_ptr<Rows> rows_;
};

}  // namespace ov
