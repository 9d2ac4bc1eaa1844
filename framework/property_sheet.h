// VPropertyPage and VPropertySheet: a tabbed sheet of dialog pages.
//
// Pages are created by the system when first shown.  OK, Apply and Cancel
// ask every page that has a window, in order; the first page that refuses
// is selected and the sheet stays open.
//
//   MainPage main;  main.SetTemplate(201, nullptr);
//   LimitsPage limits;  limits.SetTemplate(202, nullptr);
//   VPropertySheet sheet;
//   sheet.AddPage(&main);  sheet.AddPage(&limits);
//   sheet.Show(&owner, true, 0, 0);  // returns when the sheet is closed
#pragma once

#include <windows.h>
// The common-control headers need the types above.
#include <commctrl.h>
#include <prsht.h>

#include <memory>
#include <vector>

#include "framework/dialog.h"

namespace ov {

// The id of a sheet's Apply button.
constexpr int kApplyButtonId = 0x3021;

class VPropertyPage : public VDialog {
 public:
  VPropertyPage();

  // The page's dialog template; instance null means the application's
  // resource instance.
  void SetTemplate(int templateId, HINSTANCE instance);
  const PROPSHEETPAGEA& page() const { return page_; }

  // Property-sheet notifications to the slots below.
  LRESULT OnNotify(int id, NMHDR* nmhdr) override;

  virtual void OnHelp();           // 22
  virtual bool OnKillActive();     // 23: false lets the page be left
  virtual LRESULT OnSetActive();   // 24: 0 accepts the activation
  virtual bool OnWizardBack();     // 25
  virtual LRESULT OnWizardNext();  // 26
  virtual bool OnWizardFinish();   // 27

 private:
  PROPSHEETPAGEA page_{};
};

class VPropertySheet : public VDialog {
 public:
  VPropertySheet();
  ~VPropertySheet() override;

  // As VDialog, then frees the page copies.
  void Destroy() override;
  // Asks the pages as Cancel does; returns 0.
  LRESULT OnClose() override;
  // IDOK, Apply and IDCANCEL, page by page (see above).
  LRESULT OnCommand(int notifyCode, int id, HWND control) override;

  // Pages are not owned.
  void AddPage(VPropertyPage* page);
  int pageCount() const { return static_cast<int>(pages_.size()); }
  VPropertyPage* page(int index) const { return pages_[static_cast<size_t>(index)]; }

  // Shows the sheet.  A modal sheet returns only when it is closed.  False
  // when the page copies cannot be made or the system refuses the sheet.
  bool Show(VWindow* parent, bool modal, int startPage, DWORD extraFlags);
  // The same with the owner's window handle (null: no owner).
  bool ShowOwned(HWND owner, bool modal, int startPage, DWORD extraFlags);

  PROPSHEETHEADERA& header() { return header_; }

 private:
  static int CALLBACK SheetCallback(HWND hwnd, UINT msg, LPARAM lParam) noexcept;
  void FreeCopies();

  PROPSHEETHEADERA header_{};
  std::vector<VPropertyPage*> pages_;
  std::unique_ptr<PROPSHEETPAGEA[]> copies_;  // what the system was handed
};

}  // namespace ov
