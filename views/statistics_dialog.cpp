/*
 * Shows one row of controls for each download slot and reports the user's changes to the owner
 * window. Values come in through UpdateThreadRow for a single row or UpdateAllRows for the whole
 * task, and both end in ShowRow, which writes each control through a helper that skips values
 * already shown. In the other direction, a spin or a check box sends the owner a WM_COMMAND with
 * the slot in the low word and the new value in the high word. OnSize lays the rows out from right
 * to left.
 */
#include "views/statistics_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "common/size_text.h"
#include "resources/resource_ids.h"
#include "tasks/task_settings.h"

namespace ov {

namespace {

// The tables run in parallel: entry i of each belongs to row i. Each needs an entry for every slot
// below kStatisticsSlots, because the loops index them without a check.
constexpr int kThreadIds[] = {IDC_STAT_THREAD0, IDC_STAT_THREAD1, IDC_STAT_THREAD2, IDC_STAT_THREAD3};
constexpr int kSizeIds[] = {IDC_STAT_SIZE0, IDC_STAT_SIZE1, IDC_STAT_SIZE2, IDC_STAT_SIZE3};
constexpr int kProgressIds[] = {IDC_STAT_PROGRESS0, IDC_STAT_PROGRESS1, IDC_STAT_PROGRESS2, IDC_STAT_PROGRESS3};
constexpr int kPercentIds[] = {IDC_STAT_PERCENT0, IDC_STAT_PERCENT1, IDC_STAT_PERCENT2, IDC_STAT_PERCENT3};
constexpr int kRateIds[] = {IDC_STAT_RATE0, IDC_STAT_RATE1, IDC_STAT_RATE2, IDC_STAT_RATE3};
constexpr int kPriorityIds[] = {IDC_STAT_PRIORITY0, IDC_STAT_PRIORITY1, IDC_STAT_PRIORITY2, IDC_STAT_PRIORITY3};
constexpr int kSpinIds[] = {IDC_STAT_SPIN0, IDC_STAT_SPIN1, IDC_STAT_SPIN2, IDC_STAT_SPIN3};

bool ValidSlot(int slot) { return slot >= 0 && slot < kStatisticsSlots; }

}  // namespace

// These lookups do not test the slot, unlike the Show methods; the caller must pass one from 0 to
// kStatisticsSlots - 1.
int VStatisticsDialog::ThreadId(int slot) { return kThreadIds[slot]; }
int VStatisticsDialog::SizeId(int slot) { return kSizeIds[slot]; }
int VStatisticsDialog::ProgressId(int slot) { return kProgressIds[slot]; }
int VStatisticsDialog::PercentId(int slot) { return kPercentIds[slot]; }
int VStatisticsDialog::RateId(int slot) { return kRateIds[slot]; }
int VStatisticsDialog::PriorityId(int slot) { return kPriorityIds[slot]; }
int VStatisticsDialog::SpinId(int slot) { return kSpinIds[slot]; }

VStatisticsDialog::VStatisticsDialog() : VDialog(kKindDialog) {}

bool VStatisticsDialog::OnCreate() {
  for (int i = 0; i < kStatisticsSlots; ++i) {
    // A missing bar is passed over and its `bars_` entry stays unattached, which is why
    // ShowPercent tests the handle.
    if (HWND bar = GetDlgItem(hwnd_, kProgressIds[i])) {
      bars_[i].Attach(bar, false);
      bars_[i].SetRange(0, 100);
      bars_[i].SetPos(0);
      bars_[i].SetStep(1);
    }
    HWND spin = GetDlgItem(hwnd_, kSpinIds[i]);
    SendMessageA(spin, UDM_SETRANGE32, 0, kPriorityCount - 1);
    // Index 2 is also the priority UpdateAllRows shows for an idle row, so the two should change
    // together.
    SendMessageA(spin, UDM_SETPOS32, 0, 2);
  }
  return true;
}

void VStatisticsDialog::SetText(int id, const char* text) {
  // Only a change is sent: progress reports come after every read.
  HWND control = GetDlgItem(hwnd_, id);
  if (!control) return;
  // At most 299 characters are read back. A longer text never equals the cut copy and is therefore
  // set on every call.
  char shown[300];
  GetWindowTextA(control, shown, sizeof shown);
  if (std::string(shown) != text) SetWindowTextA(control, text);
}

void VStatisticsDialog::ShowThreadText(int slot, const char* text) {
  if (ValidSlot(slot)) SetText(kThreadIds[slot], text ? text : "");
}

// The bar is limited to its range of 0 to 100, but the text shows the number as given.
void VStatisticsDialog::ShowPercent(int slot, uint32_t percent) {
  if (!ValidSlot(slot)) return;
  if (bars_[slot].hwnd() && bars_[slot].GetPos() != static_cast<int>(percent))
    bars_[slot].SetPos(static_cast<int>(percent));
  char text[16];
  std::snprintf(text, sizeof text, "%u %%", percent);
  SetText(kPercentIds[slot], text);
}

void VStatisticsDialog::ShowSize(int slot, uint64_t bytes) {
  if (ValidSlot(slot)) SetText(kSizeIds[slot], SizeText(bytes).c_str());
}

void VStatisticsDialog::ShowRate(int slot, uint32_t bytesPerSecond) {
  if (ValidSlot(slot)) SetText(kRateIds[slot], RateText(bytesPerSecond).c_str());
}

// An index outside the priority names leaves the whole row's priority as it was, text and spin
// alike.
void VStatisticsDialog::ShowPriority(int slot, int32_t index) {
  if (!ValidSlot(slot) || index < 0 || index >= kPriorityCount) return;
  SetText(kPriorityIds[slot], PriorityName(index));
  // As with the texts, only a change is sent: a control repaints on each.
  BOOL failed = FALSE;
  HWND spin = GetDlgItem(hwnd_, kSpinIds[slot]);
  const LRESULT shown = SendMessageA(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed));
  // When the position could not be read, `shown` means nothing, so the spin is set in any case.
  if (failed || shown != index) SendMessageA(spin, UDM_SETPOS32, 0, index);
}

// Slot 0 cannot be switched, and OnCommand leaves it out as well. BM_SETCHECK raises no click
// notification, so showing a state here does not come back as a command to the owner.
void VStatisticsDialog::ShowThreadActive(int slot, bool on) {
  if (!ValidSlot(slot) || slot == 0) return;
  HWND box = GetDlgItem(hwnd_, kThreadIds[slot]);
  const WPARAM state = on ? BST_CHECKED : BST_UNCHECKED;
  if (static_cast<WPARAM>(SendMessageA(box, BM_GETCHECK, 0, 0)) != state)
    SendMessageA(box, BM_SETCHECK, state, 0);
}

void VStatisticsDialog::ShowRow(int slot, const char* path, uint64_t received, uint64_t expected, uint32_t rate,
                                int32_t priority, bool active) {
  ShowThreadText(slot, path);
  ShowPercent(slot, static_cast<uint32_t>(PercentOf(received, expected)));
  // An expected size of 0 counts as unknown, and the bytes received so far stand in for it: 1000
  // received of 4096 shows 4096, 1000 of 0 shows 1000.
  ShowSize(slot, expected ? expected : received);
  ShowRate(slot, rate);
  ShowPriority(slot, priority);
  ShowThreadActive(slot, active);
}

void VStatisticsDialog::UpdateThreadRow(const FetchRecord& record, int32_t priority, int slot) {
  ShowRow(slot, record.path, record.bytesReceived, record.contentLength, record.bytesPerSecond, priority, true);
}

// Workers get their slots in chain order, and those beyond the last slot are not shown. With a
// null task every slot stays empty, so all rows turn idle.
void VStatisticsDialog::UpdateAllRows(Task* task) {
  TaskWorker* workers[kStatisticsSlots] = {};
  if (task) {
    int i = 0;
    task->ForEachInChain([&](TaskWorker* w) {
      if (i < kStatisticsSlots) workers[i++] = w;
    });
  }
  for (int slot = 0; slot < kStatisticsSlots; ++slot) {
    TaskWorker* w = workers[slot];
    // A worker without a thread keeps its slot: if the second of three has none, row 1 is idle and
    // the third worker still appears in row 2.
    if (!w || !w->thread) {
      ShowRow(slot, "idle", 0, 0, 0, 2, false);
      continue;
    }
    // Each counter is loaded on its own, so one row may combine values from slightly different
    // moments.
    ShowRow(slot, w->currentPath, w->bytesReceived.load(), w->contentLength.load(), w->bytesPerSecond.load(),
            w->priorityValue.load(), true);
  }
}

LRESULT VStatisticsDialog::DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_VSCROLL) {
    const HWND from = reinterpret_cast<HWND>(lParam);
    for (int slot = 0; slot < kStatisticsSlots; ++slot) {
      // The null test matters because GetDlgItem also gives null for a missing spin, and the two
      // would match.
      if (!from || from != GetDlgItem(hwnd_, kSpinIds[slot])) continue;
      // The position is a signed 16-bit number in the high word; without the cast to short, -1
      // would arrive as 65535.
      const int index = static_cast<short>(HIWORD(wParam));
      if (index >= 0 && index < kPriorityCount) {
        SetText(kPriorityIds[slot], PriorityName(index));
        // Slot 2 with index 3 travels as 0x00030002. The text is already changed by then, whatever
        // the owner answers.
        if (owner_) SendMessageA(owner_, WM_COMMAND, ID_THREAD_PRIORITY, MAKELPARAM(slot, index));
      }
    }
    return 0;  // handled, whatever the spin
  }
  return VDialog::DefaultProc(hwnd, msg, wParam, lParam);
}

LRESULT VStatisticsDialog::OnCommand(int, int id, HWND) {
  for (int slot = 1; slot < kStatisticsSlots; ++slot) {
    if (id != kThreadIds[slot]) continue;
    // The new state is read from the box itself, as the command says only that something happened
    // to it. Anything but checked is reported as 0.
    const LRESULT state = SendDlgItemMessageA(hwnd_, id, BM_GETCHECK, 0, 0);
    if (!owner_) return 0;
    return SendMessageA(owner_, WM_COMMAND, ID_THREAD_SWITCH, MAKELPARAM(slot, state == BST_CHECKED ? 1 : 0));
  }
  return 0;
}

// Widths and row tops are read back from the controls and kept, so the layout can be repeated at
// any size; only the thread column stretches.
LRESULT VStatisticsDialog::OnSize(int, int width, int) {
  auto rectOf = [this](int id) {
    RECT r{};
    HWND c = GetDlgItem(hwnd_, id);
    if (c) {
      GetWindowRect(c, &r);
      // Two points convert both corners of the rectangle from screen to dialog coordinates. A
      // missing control gives an all-zero rectangle, and so a width of 0.
      MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
    }
    return r;
  };
  auto place = [this](int id, int x, int y, int w, int h) {
    // Nothing is repainted while the controls move; the InvalidateRect at the end does it once for
    // all. A negative width becomes 0.
    if (HWND c = GetDlgItem(hwnd_, id)) MoveWindow(c, x, y, std::max(w, 0), h, FALSE);
  };
  // Below 370 the columns stop moving together and the right end runs out of view.
  const int W = std::max(width, 370);
  const RECT spin0 = rectOf(kSpinIds[0]);
  const int h = spin0.bottom - spin0.top;
  int priorityLeft = 0, sizeLeft = 0;
  for (int slot = 0; slot < kStatisticsSlots; ++slot) {
    const RECT spin = rectOf(kSpinIds[slot]);
    const int y = spin.top;
    const int spinW = spin.right - spin.left;
    // `x` is the left edge of the control placed last and moves leftwards. With W 400, a spin 20
    // wide starts at 378, a priority text 60 wide at 318, and a rate 50 wide, after the gap of 5,
    // at 263.
    int x = W - spinW - 2;
    place(kSpinIds[slot], x, y, spinW, h);
    const RECT pri = rectOf(kPriorityIds[slot]);
    const int priW = pri.right - pri.left;
    x -= priW;
    place(kPriorityIds[slot], x, y, priW, h);
    priorityLeft = x;
    const int* columns[] = {kRateIds, kPercentIds, kProgressIds, kSizeIds};
    for (const int* ids : columns) {
      const RECT r = rectOf(ids[slot]);
      const int w = r.right - r.left;
      x = x - 5 - w;
      place(ids[slot], x, y, w, h);
    }
    sizeLeft = x;
    const RECT thread = rectOf(kThreadIds[slot]);
    // Row 0 keeps its own left edge, the other rows start at 0. With the size column at 150, a
    // left edge of 14 leaves a width of 131, and 0 leaves 145.
    const int left = slot == 0 ? thread.left : 0;
    place(kThreadIds[slot], left, y, sizeLeft - 5 - left, h);
    // The headings are placed once, from the columns of row 0: the priority title spans the
    // priority text and the spin, and the other heading ends 5 before it.
    if (slot == 0) {
      const RECT title = rectOf(IDC_STAT_PRIORITY_TITLE);
      place(IDC_STAT_PRIORITY_TITLE, priorityLeft, 0, priW + spinW, title.bottom - title.top);
      const RECT head = rectOf(IDC_STAT_TITLE);
      place(IDC_STAT_TITLE, 0, 0, priorityLeft - 5, head.bottom - head.top);
    }
  }
  InvalidateRect(hwnd_, nullptr, TRUE);
  return 0;
}

}  // namespace ov
