// The rows that the list keeps itself (UseOwnRows, LVS_OWNERDATA): the
// cells, images and data of every row live here and the control asks for
// them as it draws; the control keeps only the count, the selection and
// the focus.  The row messages answer from these rows (see list_view.h).
#include <string>
#include <utility>
#include <vector>

#include "framework/list_view.h"

namespace ov {

namespace {

// Copies text into a buffer of `size` characters, cut to fit and always
// terminated (nothing for no buffer).
void CopyText(const std::string& text, char* buffer, int size) {
  if (buffer && size > 0) lstrcpynA(buffer, text.c_str(), size);
}

void CopyText(const std::string& text, wchar_t* buffer, int size) {
  if (!buffer || size <= 0) return;
  const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 1), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], n);
  lstrcpynW(buffer, wide.c_str(), size);
}

std::string NarrowOf(const char* text) {
  return text ? text : "";
}

std::string NarrowOf(const wchar_t* text) {
  if (!text) return {};
  const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, &narrow[0], n, nullptr, nullptr);
  narrow.resize(static_cast<size_t>(n - 1));
  return narrow;
}

// The cell of an own row, empty past its last one.
const std::string& CellOf(const std::vector<std::string>& cells, int sub) {
  static const std::string kEmpty;
  return sub >= 0 && static_cast<size_t>(sub) < cells.size() ? cells[static_cast<size_t>(sub)] : kEmpty;
}

// An own row's text, image and data for the control (LVITEMA or LVITEMW);
// the control adds the selection and focus it keeps itself.
template <typename Item>
void FillItem(const std::vector<std::string>& cells, int image, LPARAM data, Item* item) {
  if (item->mask & LVIF_TEXT) CopyText(CellOf(cells, item->iSubItem), item->pszText, item->cchTextMax);
  if ((item->mask & LVIF_IMAGE) && item->iSubItem == 0) item->iImage = image;
  if (item->mask & LVIF_PARAM) item->lParam = data;
  if (item->mask & LVIF_INDENT) item->iIndent = 0;
}

// The row from start + 1 on (wrapping round with LVFI_WRAP) with that data,
// or whose text is the text (LVFI_STRING, any case) or begins with it
// (LVFI_PARTIAL); -1 for none.
template <typename Rows>
int FindOwn(const Rows& rows, int start, UINT flags, LPARAM data, const std::string& text) {
  const int count = static_cast<int>(rows.size());
  const auto matches = [&](int i) {
    const auto& row = rows[static_cast<size_t>(i)];
    if (flags & LVFI_PARAM) return row.data == data;
    const std::string& cell = CellOf(row.cells, 0);
    if (flags & LVFI_PARTIAL)
      return cell.size() >= text.size() &&
             CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, cell.c_str(), static_cast<int>(text.size()),
                            text.c_str(), static_cast<int>(text.size())) == CSTR_EQUAL;
    return lstrcmpiA(cell.c_str(), text.c_str()) == 0;
  };
  const int first = start < -1 || start >= count ? 0 : start + 1;
  for (int i = first; i < count; ++i)
    if (matches(i)) return i;
  if (flags & LVFI_WRAP)
    for (int i = 0; i < first && i < count; ++i)
      if (matches(i)) return i;
  return -1;
}

}  // namespace

LRESULT VListView::OnReflectedNotify(NMHDR* nmhdr, LRESULT* result) {
  if (!ownRows_ || nmhdr->hwndFrom != hwnd_) return VControl::OnReflectedNotify(nmhdr, result);
  switch (nmhdr->code) {
    case LVN_GETDISPINFOA:
      FillDisplayInfo(&reinterpret_cast<NMLVDISPINFOA*>(nmhdr)->item, false);
      *result = 0;
      return -1;
    case LVN_GETDISPINFOW:
      // The same layout with a wide text.
      FillDisplayInfo(reinterpret_cast<LVITEMA*>(&reinterpret_cast<NMLVDISPINFOW*>(nmhdr)->item), true);
      *result = 0;
      return -1;
    case LVN_ODFINDITEMA: {
      const auto* find = reinterpret_cast<NMLVFINDITEMA*>(nmhdr);
      *result =
          FindOwn(own_, find->iStart - 1, find->lvfi.flags, find->lvfi.lParam, NarrowOf(find->lvfi.psz));
      return -1;
    }
    case LVN_ODFINDITEMW: {
      const auto* find = reinterpret_cast<NMLVFINDITEMW*>(nmhdr);
      *result =
          FindOwn(own_, find->iStart - 1, find->lvfi.flags, find->lvfi.lParam, NarrowOf(find->lvfi.psz));
      return -1;
    }
    default:
      return VControl::OnReflectedNotify(nmhdr, result);
  }
}

void VListView::FillDisplayInfo(LVITEMA* item, bool wide) {
  if (item->iItem < 0 || static_cast<size_t>(item->iItem) >= own_.size()) return;
  const OwnRow& row = own_[static_cast<size_t>(item->iItem)];
  if (wide) {
    FillItem(row.cells, row.image, row.data, reinterpret_cast<LVITEMW*>(item));
  } else {
    FillItem(row.cells, row.image, row.data, item);
  }
}

bool VListView::OwnRowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const int count = static_cast<int>(own_.size());
  const int index = static_cast<int>(wParam);
  switch (msg) {
    case LVM_INSERTITEMA:
      *result = lParam ? InsertOwnRow(*reinterpret_cast<const LVITEMA*>(lParam)) : -1;
      return true;
    case LVM_SETITEMA: {
      const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
      *result = item && item->iItem >= 0 && item->iItem < count;
      if (*result) SetOwnRow(item->iItem, *item);
      return true;
    }
    case LVM_SETITEMTEXTA: {
      const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
      *result = item && index >= 0 && index < count;
      if (!*result) return true;
      LVITEMA text = *item;
      text.mask = LVIF_TEXT;
      SetOwnRow(index, text);
      return true;
    }
    case LVM_GETITEMA: {
      auto* item = reinterpret_cast<LVITEMA*>(lParam);
      *result = item && item->iItem >= 0 && item->iItem < count;
      if (!*result) return true;
      const OwnRow& row = own_[static_cast<size_t>(item->iItem)];
      FillItem(row.cells, row.image, row.data, item);
      if (item->mask & LVIF_STATE)
        item->state = static_cast<UINT>(VControl::DefaultProc(
            hwnd_, LVM_GETITEMSTATE, static_cast<WPARAM>(item->iItem), item->stateMask));
      return true;
    }
    case LVM_GETITEMTEXTA: {
      auto* item = reinterpret_cast<LVITEMA*>(lParam);
      if (!item || index < 0 || index >= count) {
        *result = 0;
        return true;
      }
      CopyText(CellOf(own_[static_cast<size_t>(index)].cells, item->iSubItem), item->pszText,
               item->cchTextMax);
      *result = item->pszText && item->cchTextMax > 0 ? lstrlenA(item->pszText) : 0;
      return true;
    }
    case LVM_FINDITEMA: {
      const auto* find = reinterpret_cast<const LVFINDINFOA*>(lParam);
      *result = find ? FindOwn(own_, index, find->flags, find->lParam, NarrowOf(find->psz)) : -1;
      return true;
    }
    case LVM_DELETEITEM:
      // The control lets go of the row's selection and moves the states
      // of the rows after it.
      *result = index >= 0 && index < count ? VControl::DefaultProc(hwnd_, msg, wParam, lParam) : FALSE;
      if (*result) own_.erase(own_.begin() + index);
      return true;
    case LVM_DELETEALLITEMS:
      own_.clear();
      *result = VControl::DefaultProc(hwnd_, msg, wParam, lParam);
      return true;
    default:
      return false;
  }
}

int VListView::InsertOwnRow(const LVITEMA& item) {
  if (item.iSubItem != 0) return -1;
  const int count = static_cast<int>(own_.size());
  const int index = item.iItem < 0 || item.iItem > count ? count : item.iItem;
  OwnRow row;
  row.cells.emplace_back(item.mask & LVIF_TEXT ? NarrowOf(item.pszText) : std::string());
  if (item.mask & LVIF_IMAGE) row.image = item.iImage;
  if (item.mask & LVIF_PARAM) row.data = item.lParam;
  own_.insert(own_.begin() + index, std::move(row));
  VControl::DefaultProc(hwnd_, LVM_SETITEMCOUNT, static_cast<WPARAM>(count + 1),
                        LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  if (index < count) {
    ShiftStates(index, 1);
    VControl::DefaultProc(hwnd_, LVM_REDRAWITEMS, static_cast<WPARAM>(index), count);
  }
  if (item.mask & LVIF_STATE) SetControlState(index, item);
  return index;
}

void VListView::SetOwnRow(int index, const LVITEMA& item) {
  OwnRow& row = own_[static_cast<size_t>(index)];
  if (item.mask & LVIF_TEXT) {
    if (item.iSubItem < 0) return;
    if (row.cells.size() <= static_cast<size_t>(item.iSubItem))
      row.cells.resize(static_cast<size_t>(item.iSubItem) + 1);
    row.cells[static_cast<size_t>(item.iSubItem)] = NarrowOf(item.pszText);
  }
  if (item.iSubItem == 0) {
    if (item.mask & LVIF_IMAGE) row.image = item.iImage;
    if (item.mask & LVIF_PARAM) row.data = item.lParam;
    if (item.mask & LVIF_STATE) SetControlState(index, item);
  }
  VControl::DefaultProc(hwnd_, LVM_REDRAWITEMS, static_cast<WPARAM>(index), index);
}

void VListView::SetControlState(int index, const LVITEMA& item) {
  // The control keeps the states of owner-data rows itself.
  LVITEMA state{};
  state.stateMask = item.stateMask;
  state.state = item.state;
  VControl::DefaultProc(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(&state));
}

void VListView::ShiftStates(int first, int by) {
  // The control keeps the selection and focus by index: the rows that
  // moved take theirs along.
  constexpr UINT kKept = LVIS_SELECTED | LVIS_FOCUSED;
  const auto next = [&](int after, UINT which) {
    return static_cast<int>(
        VControl::DefaultProc(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(after), MAKELPARAM(which, 0)));
  };
  std::vector<std::pair<int, UINT>> moved;
  for (int i = next(first - 1, LVNI_SELECTED); i >= first; i = next(i, LVNI_SELECTED))
    moved.emplace_back(i, LVIS_SELECTED);
  const int focused = next(-1, LVNI_FOCUSED);
  if (focused >= first) {
    auto selected = moved.begin();
    while (selected != moved.end() && selected->first != focused) ++selected;
    if (selected != moved.end()) {
      selected->second |= LVIS_FOCUSED;
    } else {
      moved.emplace_back(focused, LVIS_FOCUSED);
    }
  }
  const auto set = [&](int row, UINT state) {
    LVITEMA item{};
    item.stateMask = kKept;
    item.state = state;
    VControl::DefaultProc(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  };
  for (const auto& m : moved) set(m.first, 0);
  for (const auto& m : moved) set(m.first + by, m.second);
}

}  // namespace ov
