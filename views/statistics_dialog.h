// VStatisticsDialog: one row per download thread of the selected task (at
// most four): what it fetches, its size, progress, percent, rate and
// priority.  The check boxes of threads 2-4 send 4051 to the owner, the
// priority spins 4052 (low word: the slot; high word: the new state or the
// priority index).  A modeless child dialog built from template 1007.
#pragma once

#include <windows.h>

#include <cstdint>

#include "engine/fetch_record.h"
#include "engine/task.h"
#include "framework/dialog.h"
#include "framework/progress_bar.h"

namespace ov {

constexpr int kStatisticsSlots = 4;

class VStatisticsDialog : public VDialog {
 public:
  VStatisticsDialog();

  // Attaches the progress bars; ranges 0-100 and spins 0-4 at 2.
  bool OnCreate() override;
  // Packs the columns against the right edge of max(width, 370).
  LRESULT OnSize(int sizeType, int width, int height) override;
  // The priority spins.
  LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The thread check boxes.
  LRESULT OnCommand(int notifyCode, int id, HWND control) override;

  void SetOwner(HWND owner) { owner_ = owner; }

  void ShowThreadText(int slot, const char* text);
  void ShowPercent(int slot, uint32_t percent);
  void ShowSize(int slot, uint64_t bytes);
  void ShowRate(int slot, uint32_t bytesPerSecond);
  // An index 0-4 sets the name and the spin; others leave both.
  void ShowPriority(int slot, int32_t index);
  void ShowThreadActive(int slot, bool on);
  void UpdateThreadRow(const FetchRecord& record, int32_t priority, int slot);
  // Every row from the task's chain of workers; "idle" rows without one.
  void UpdateAllRows(Task* task);

  // The control of a column for a slot (for the tests).
  static int ThreadId(int slot);
  static int SizeId(int slot);
  static int ProgressId(int slot);
  static int PercentId(int slot);
  static int RateId(int slot);
  static int PriorityId(int slot);
  static int SpinId(int slot);

 private:
  void SetText(int id, const char* text);
  void ShowRow(int slot, const char* path, uint64_t received, uint64_t expected, uint32_t rate, int32_t priority,
               bool active);

  VProgressBar bars_[kStatisticsSlots];
  HWND owner_ = nullptr;
};

}  // namespace ov
