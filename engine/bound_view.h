// BoundView: the rows through which a UrlList mirrors itself in a list view.
// The Win32 list view implements it; a list with no view works the same
// without rows.  Calls come from any thread; the view guards its own rows.
#pragma once

#include <cstdint>

namespace ov {

class BoundView {
 public:
  virtual ~BoundView() = default;
  // Appends a row: path, local path, size written with "%d", image, item data.
  virtual void AddRow(const char* path, const char* localPath, uint64_t size, int image, void* data) = 0;
  // Deletes the row whose item data is `data`, if any.
  virtual void DeleteByData(void* data) = 0;
  virtual void DeleteAllRows() = 0;
  // Moves the row whose item data is `data` before the row of `before` (to
  // the end when null), keeping its cells, image, data and selection state.
  // Rows are found by their data: a removal that another thread has made in
  // the list may not have reached the view yet, so indices can differ.
  virtual void MoveRow(void* data, void* before) = 0;
  // The first selected row, -1 when none.
  virtual int GetSelectedIndex() = 0;
  // The item data of a row; null for a row that does not exist.
  virtual void* GetItemData(int index) = 0;
};

}  // namespace ov
