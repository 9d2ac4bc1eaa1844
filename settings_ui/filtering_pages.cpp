#include "settings_ui/filtering_pages.h"

#include "settings_ui/page_controls.h"
#include "settings_ui/settings_ids.h"

namespace ov {
namespace {

struct KindBox {
  int id;
  int32_t bit;
};
constexpr KindBox kBoxes[] = {
    {IDC_FILTER_ALL_FILES, kFilterAllFiles},       {IDC_FILTER_ALL_PICTURES, kFilterAllPictures},
    {IDC_FILTER_SITE_PICTURES, kFilterSitePictures}, {IDC_FILTER_MULTIMEDIA, kFilterMultimedia},
    {IDC_FILTER_APPLICATIONS, kFilterApplications},
    // Not a kind: what in-range pages need to render, from any host.
    {IDC_FILTER_REQUISITES, kFilterPageRequisites},
};

struct Limit {
  int spin;
  int32_t TaskSettings::*field;
};
constexpr Limit kLimits[] = {
    {IDC_MAX_FILE_COUNT_SPIN, &TaskSettings::maxFileCount},
    {IDC_MAX_FILE_SIZE_SPIN, &TaskSettings::maxFileSizeMb},
    {IDC_MAX_MIRROR_SIZE_SPIN, &TaskSettings::maxMirrorSizeMb},
};

struct WordFilter {
  int box;
  int32_t bit;
  int edit;
  char (TaskSettings::*field)[kListCapacity];
};
constexpr WordFilter kWordFilters[] = {
    {IDC_USE_KEYWORDS, kFilterKeywords, IDC_KEYWORDS, &TaskSettings::keywords},
    {IDC_USE_TITLE_WORDS, kFilterTitleWords, IDC_TITLE_WORDS, &TaskSettings::titleWords},
    {IDC_USE_TEXT_WORDS, kFilterTextWords, IDC_TEXT_WORDS, &TaskSettings::textWords},
    {IDC_USE_URL_WORDS, kFilterUrlWords, IDC_URL_WORDS, &TaskSettings::urlWords},
    {IDC_ALWAYS_DOWNLOAD, kFilterAlwaysDownload, IDC_ALWAYS_DOWNLOAD_EXTS, &TaskSettings::alwaysDownloadExts},
    {IDC_ALWAYS_SKIP, kFilterAlwaysSkip, IDC_ALWAYS_SKIP_EXTS, &TaskSettings::alwaysSkipExts},
};

}  // namespace

int32_t WithBit(int32_t flags, int32_t bit, bool set) {
  return set ? (flags | bit) : (flags & ~bit);
}

// ---- FilteringPage -----------------------------------------------------------

FilteringPage::FilteringPage() : SettingsPage(IDD_FILTERING_PAGE) {}

void FilteringPage::ApplyEnablingRule() {
  HWND h = hwnd_;
  const bool all = IsChecked(h, IDC_FILTER_ALL_FILES);
  EnableControl(h, IDC_FILTER_ALL_PICTURES, !all);
  EnableControl(h, IDC_FILTER_SITE_PICTURES, !all && !IsChecked(h, IDC_FILTER_ALL_PICTURES));
  EnableControl(h, IDC_FILTER_MULTIMEDIA, !all);
  EnableControl(h, IDC_FILTER_APPLICATIONS, !all);
}

bool FilteringPage::OnCreate() {
  for (const KindBox& k : kBoxes) SetChecked(hwnd_, k.id, (record_->filterFlags & k.bit) != 0);
  ApplyEnablingRule();
  for (const Limit& l : kLimits) SetUpSpin(hwnd_, l.spin, 0, 1024, static_cast<int16_t>(record_->*l.field));
  return true;
}

LRESULT FilteringPage::OnCommand(int notifyCode, int id, HWND control) {
  if (notifyCode == BN_CLICKED && (id == IDC_FILTER_ALL_FILES || id == IDC_FILTER_ALL_PICTURES)) {
    ApplyEnablingRule();
    return 0;
  }
  return SettingsPage::OnCommand(notifyCode, id, control);
}

bool FilteringPage::OnOK() {
  int32_t flags = record_->filterFlags;
  for (const KindBox& k : kBoxes) flags = WithBit(flags, k.bit, IsChecked(hwnd_, k.id));
  StoreInt(&record_->filterFlags, flags);
  for (const Limit& l : kLimits) StoreInt(&(record_->*l.field), SpinPosition(hwnd_, l.spin));
  return true;
}

// ---- AdvancedFilteringPage ---------------------------------------------------

AdvancedFilteringPage::AdvancedFilteringPage() : SettingsPage(IDD_ADVANCED_FILTERING_PAGE) {}

bool AdvancedFilteringPage::OnCreate() {
  for (const WordFilter& w : kWordFilters) {
    SetChecked(hwnd_, w.box, (record_->filterFlags & w.bit) != 0);
    ShowText(hwnd_, w.edit, record_->*w.field, kListCapacity);
  }
  ShowLines(hwnd_, IDC_INCLUDE_PATTERNS, record_->politeness.includePatterns, kPatternListCapacity);
  ShowLines(hwnd_, IDC_EXCLUDE_PATTERNS, record_->politeness.excludePatterns, kPatternListCapacity);
  SetFocus(GetDlgItem(hwnd_, IDC_USE_KEYWORDS));
  return true;
}

bool AdvancedFilteringPage::OnOK() {
  int32_t flags = record_->filterFlags;
  for (const WordFilter& w : kWordFilters) {
    flags = WithBit(flags, w.bit, IsChecked(hwnd_, w.box));
    ReadText(hwnd_, w.edit, record_->*w.field);
  }
  StoreInt(&record_->filterFlags, flags);
  ReadLines(hwnd_, IDC_INCLUDE_PATTERNS, record_->politeness.includePatterns, kPatternListCapacity);
  ReadLines(hwnd_, IDC_EXCLUDE_PATTERNS, record_->politeness.excludePatterns, kPatternListCapacity);
  return true;
}

}  // namespace ov
