#include "settings_ui/scheduling_page.h"

#include <string>

#include "settings_ui/page_controls.h"
#include "settings_ui/settings_ids.h"

namespace ov {
namespace {

// The kind button of a record's kind; 0 for no kind or an unknown value.
int KindButtonOf(int32_t kind) {
  switch (kind) {
    case kScheduleAtStartup:
      return IDC_KIND_STARTUP;
    case kScheduleOnceThisRun:
    case kScheduleOnceAtDate:
      return IDC_KIND_ONCE;
    case kScheduleDaily:
      return IDC_KIND_DAILY;
    case kScheduleWeekly:
      return IDC_KIND_WEEKLY;
    case kScheduleMonthly:
      return IDC_KIND_MONTHLY;
    default:
      return 0;
  }
}

bool IsKindButton(int id) {
  return id >= IDC_KIND_STARTUP && id <= IDC_KIND_ONCE;
}

}  // namespace

SchedulingPage::SchedulingPage(bool showLastAccess, Clock& clock)
    : SettingsPage(IDD_SCHEDULING_PAGE), showLastAccess_(showLastAccess), clock_(clock) {}

bool SchedulingPage::OnCreate() {
  const int button = KindButtonOf(record_->ScheduleKind());
  if (button) {
    MakePanel(button);
    CheckRadioButton(hwnd_, IDC_KIND_STARTUP, IDC_KIND_ONCE, button);
  }
  const std::string when =
      showLastAccess_ ? LastAccessText(record_->lastSuccessTime, clock_, 90) : std::string("Unknown");
  SetDlgItemTextA(hwnd_, IDC_LAST_ACCESS, (kLastAccessPrefix + when).c_str());
  return true;
}

LRESULT SchedulingPage::OnCommand(int notifyCode, int id, HWND control) {
  if (!IsKindButton(id)) return SettingsPage::OnCommand(notifyCode, id, control);
  if (notifyCode == BN_CLICKED) MakePanel(id);
  return 0;
}

void SchedulingPage::DropPanel() {
  if (panel_) panel_->Destroy();
  panel_.reset();
}

void SchedulingPage::MakePanel(int kindButton) {
  DropPanel();
  std::unique_ptr<SchedulePanel> panel;
  switch (kindButton) {
    case IDC_KIND_STARTUP:
      panel = std::make_unique<StartupPanel>();
      break;
    case IDC_KIND_DAILY:
      panel = std::make_unique<DailyPanel>();
      break;
    case IDC_KIND_WEEKLY:
      panel = std::make_unique<WeeklyPanel>();
      break;
    case IDC_KIND_MONTHLY:
      panel = std::make_unique<MonthlyPanel>();
      break;
    default:
      panel = std::make_unique<OncePanel>(clock_);
      break;
  }
  if (!panel->CreateModeless(this, panel->templateId(), nullptr)) return;
  // On the frame's rectangle, in the page's client coordinates.
  RECT frame{};
  GetWindowRect(GetDlgItem(hwnd_, IDC_PANEL_FRAME), &frame);
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&frame), 2);
  SetWindowPos(panel->hwnd(), HWND_TOP, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
               SWP_SHOWWINDOW);
  kindButton_ = kindButton;
  panel_ = std::move(panel);
  if (kindButton == IDC_KIND_STARTUP) return;

  // Filled from the record, not from the panel it replaces.
  const int32_t flags = record_->scheduleFlags;
  panel_->SetTime(record_->scheduleTime);
  panel_->SetTimeGiven((flags & kScheduleTimeGiven) != 0);
  if (kindButton == IDC_KIND_WEEKLY) {
    auto* weekly = static_cast<WeeklyPanel*>(panel_.get());
    weekly->SetDayChosen((flags & kScheduleOnWeekday) != 0);
    weekly->SetWeekday(record_->scheduleWeekday);
  } else if (kindButton == IDC_KIND_MONTHLY) {
    auto* monthly = static_cast<MonthlyPanel*>(panel_.get());
    monthly->SetDayChosen((flags & kScheduleOnMonthDay) != 0);
    monthly->SetMonthDay(record_->scheduleMonthDay);
  } else if (kindButton == IDC_KIND_ONCE) {
    auto* once = static_cast<OncePanel*>(panel_.get());
    once->SetDayChosen(record_->ScheduleKind() == kScheduleOnceAtDate);
    once->SetDate(record_->scheduleDate);
  }
}

bool SchedulingPage::OnOK() {
  int32_t flags = 0;
  if (panel_ && kindButton_) {
    const bool timeGiven = kindButton_ != IDC_KIND_STARTUP && panel_->TimeGiven();
    switch (kindButton_) {
      case IDC_KIND_STARTUP:
        flags = kScheduleAtStartup;
        break;
      case IDC_KIND_DAILY:
        flags = kScheduleDaily;
        break;
      case IDC_KIND_WEEKLY:
        flags = kScheduleWeekly | (panel_->DayChosen() ? kScheduleOnWeekday : 0);
        StoreInt(&record_->scheduleWeekday, static_cast<WeeklyPanel*>(panel_.get())->Weekday());
        break;
      case IDC_KIND_MONTHLY:
        flags = kScheduleMonthly | (panel_->DayChosen() ? kScheduleOnMonthDay : 0);
        StoreInt(&record_->scheduleMonthDay, static_cast<MonthlyPanel*>(panel_.get())->MonthDay());
        break;
      default:
        flags = panel_->DayChosen() ? kScheduleOnceAtDate : kScheduleOnceThisRun;
        record_->scheduleDate = static_cast<OncePanel*>(panel_.get())->date();
        break;
    }
    if (timeGiven) flags |= kScheduleTimeGiven;
    if (kindButton_ != IDC_KIND_STARTUP) panel_->GetTime(&record_->scheduleTime);
  }
  StoreInt(&record_->scheduleFlags, flags);
  DropPanel();
  return true;
}

void SchedulingPage::OnDestroy() {
  DropPanel();
}

}  // namespace ov
