// What a caller can read of a list view's rows, and how it looks, for the
// tests that compare a list of own rows with one of the control's rows.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "framework/list_view.h"

namespace ov::testing {

// The client area's pixels, row by row.
inline std::vector<COLORREF> ClientPixels(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  HDC dc = GetDC(hwnd);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) pixels.push_back(GetPixel(dc, x, y));
  ReleaseDC(hwnd, dc);
  return pixels;
}

// Everything a caller can read of the rows (three columns), in one text.
inline std::string RowsText(VListView& list) {
  std::string out = "count " + std::to_string(list.GetItemCount()) + " selected " +
                    std::to_string(list.GetSelectedIndex()) + "\n";
  for (int row = 0; row < list.GetItemCount(); ++row) {
    for (int sub = 0; sub < 3; ++sub) {
      char text[64];
      list.GetItemText(text, row, sub, 63);
      out += std::string(text) + "|";
    }
    char text[64] = {};
    LVITEMA it{};
    it.mask = LVIF_IMAGE | LVIF_PARAM | LVIF_STATE | LVIF_TEXT;
    it.iItem = row;
    it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    it.pszText = text;
    it.cchTextMax = sizeof(text);
    const bool got = list.Send(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it)) != 0;
    const LPARAM data = list.GetItemData(row);
    out += std::to_string(got) + " " + text + " image " + std::to_string(it.iImage) + " data " +
           std::to_string(data) + " state " + std::to_string(it.state) + " found at " +
           std::to_string(list.FindByData(data)) + "\n";
  }
  return out;
}

}  // namespace ov::testing
