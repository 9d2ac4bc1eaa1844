/*
 * A sheet collects pointers to page objects, copies their PROPSHEETPAGE records into one array and
 * hands that to PropertySheet. The system has no object to call back with, so a file-level pointer
 * names the sheet from just before that call until the PSCB_INITIALIZED callback attaches it to
 * its window. From then on button commands arrive in OnCommand, which asks the pages, and page
 * notifications arrive in each page's OnNotify. The page objects must outlive the sheet, since
 * only their pointers are held.
 */
#include "framework/property_sheet.h"

#include <new>

#include "framework/application.h"

namespace ov {
namespace {

// The sheet between PropertySheet and its PSCB_INITIALIZED callback.
VPropertySheet* g_sheetBeingCreated = nullptr;

}  // namespace

// ---- VPropertyPage ---------------------------------------------------------

VPropertyPage::VPropertyPage() : VDialog(kKindPropertyPage) {
  page_.dwSize = sizeof(page_);
  page_.dwFlags = PSP_DEFAULT;
  page_.pfnDlgProc = &WindowProc;
  // The system passes the PROPSHEETPAGE along with WM_INITDIALOG, so this field leads from a new
  // page window back to its object.
  page_.lParam = reinterpret_cast<LPARAM>(this);
}

void VPropertyPage::SetTemplate(int templateId, HINSTANCE instance) {
  page_.pszTemplate = MAKEINTRESOURCEA(templateId);
  page_.hInstance = instance ? instance : AppResourceInstance();
}

// The slots do not share one meaning of true. True from OnKillActive or OnWizardFinish becomes a
// non-zero answer, which holds the page or keeps the wizard open, while true from OnWizardBack
// becomes 0, which allows the step.
LRESULT VPropertyPage::OnNotify(int, NMHDR* nmhdr) {
  switch (nmhdr->code) {
    case PSN_SETACTIVE:
      return OnSetActive();
    case PSN_KILLACTIVE:
      return OnKillActive() ? 1 : 0;
    case PSN_HELP:
      OnHelp();
      return 1;
    case PSN_WIZBACK:
      return OnWizardBack() ? 0 : -1;
    case PSN_WIZNEXT:
      return OnWizardNext() != 0 ? 0 : -1;
    case PSN_WIZFINISH:
      return OnWizardFinish() ? 1 : 0;
    default:
      return kNotHandled;
  }
}

void VPropertyPage::OnHelp() {}
bool VPropertyPage::OnKillActive() {
  return false;
}
LRESULT VPropertyPage::OnSetActive() {
  return 0;
}
bool VPropertyPage::OnWizardBack() {
  return true;
}
LRESULT VPropertyPage::OnWizardNext() {
  return 1;
}
bool VPropertyPage::OnWizardFinish() {
  return false;
}

// ---- VPropertySheet --------------------------------------------------------

VPropertySheet::VPropertySheet() : VDialog(kKindPropertySheet) {}

VPropertySheet::~VPropertySheet() {
  // Keeps the callback from attaching a window to an object that is gone.
  if (g_sheetBeingCreated == this) g_sheetBeingCreated = nullptr;
}

// The header outlives the array, so its pointer is cleared along with it.
void VPropertySheet::FreeCopies() {
  copies_.reset();
  header_.ppsp = nullptr;
}

void VPropertySheet::Destroy() {
  // The window goes first, so the copies last as long as the sheet that was built from them.
  VDialog::Destroy();
  FreeCopies();
}

LRESULT VPropertySheet::OnClose() {
  // A modal sheet whose pages all agree is closed by the system's own
  // Cancel handling, which the sheet's procedure gets here directly.
  if (OnCommand(0, IDCANCEL, nullptr) == kNotHandled && hwnd_)
    DefaultProc(hwnd_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(hwnd_, IDCANCEL)));
  return 0;
}

LRESULT VPropertySheet::OnCommand(int, int id, HWND) {
  if (id != IDOK && id != IDCANCEL && id != kApplyButtonId) return kNotHandled;
  bool refused = false;
  // Pages before the refusing one have already done their OnOK or OnCancel. If the second of three
  // refuses, the first has been applied and the third is not asked.
  for (size_t i = 0; i < pages_.size(); ++i) {
    VPropertyPage* page = pages_[i];
    if (!page->IsWindowAlive()) continue;  // never shown, never created
    const bool agreed = id == IDCANCEL ? page->OnCancel() : page->OnOK();
    if (!agreed) {
      // The index fits the sheet's tabs because ShowOwned copies the pages in this same order.
      Send(PSM_SETCURSEL, i, 0);
      refused = true;
      break;
    }
  }
  // Apply leaves the sheet open even when every page agreed.
  if (id == kApplyButtonId || refused) return 0;
  if (!modal_) {
    Destroy();
    return 0;
  }
  return kNotHandled;  // the system's own handling closes the sheet
}

void VPropertySheet::AddPage(VPropertyPage* page) {
  if (page) pages_.push_back(page);
}

bool VPropertySheet::Show(VWindow* parent, bool modal, int startPage, DWORD extraFlags) {
  return ShowOwned(parent ? parent->hwnd() : nullptr, modal, startPage, extraFlags);
}

bool VPropertySheet::ShowOwned(HWND owner, bool modal, int startPage, DWORD extraFlags) {
  // 1. An earlier instance goes first.
  Destroy();
  // 2. The system gets copies of the pages, in page order.
  const size_t count = pages_.size();
  // At least one element is allocated, so a sheet without pages still gets a valid pointer. The
  // nothrow form turns lack of memory into a false return.
  copies_.reset(new (std::nothrow) PROPSHEETPAGEA[count ? count : 1]);
  if (!copies_) return false;
  for (size_t i = 0; i < count; ++i) copies_[i] = pages_[i]->page();
  // 3. The header.
  header_.dwSize = sizeof(header_);
  // Bits set earlier through header() are kept. PSH_MODELESS is therefore cleared explicitly
  // below, or a sheet once shown modeless could not become modal.
  header_.dwFlags |= extraFlags | PSH_PROPSHEETPAGE | PSH_USECALLBACK;
  if (modal) {
    header_.dwFlags &= ~static_cast<DWORD>(PSH_MODELESS);
  } else {
    header_.dwFlags |= PSH_MODELESS;
  }
  header_.hwndParent = owner;
  header_.hInstance = AppInstance();
  header_.nPages = static_cast<UINT>(count);
  header_.nStartPage = static_cast<UINT>(startPage);
  header_.ppsp = copies_.get();
  header_.pfnCallback = &SheetCallback;
  // Set before the call, because a modal PropertySheet runs its own loop and OnCommand reads
  // modal_ during it.
  modal_ = modal ? 1 : 0;
  // 4. Run it; the callback attaches the sheet to its window.
  g_sheetBeingCreated = this;
  const INT_PTR result = PropertySheetA(&header_);
  // Still set only if the callback never came, as when creation fails early.
  if (g_sheetBeingCreated == this) g_sheetBeingCreated = nullptr;
  if (result == -1) {
    FreeCopies();
    return false;
  }
  return true;
}

int CALLBACK VPropertySheet::SheetCallback(HWND hwnd, UINT msg, LPARAM) noexcept {
  if (msg != PSCB_INITIALIZED) return 0;
  VPropertySheet* sheet = g_sheetBeingCreated;
  // Taken and cleared before attaching, so one callback uses it once.
  g_sheetBeingCreated = nullptr;
  // An exception must not unwind into the system code that made this call.
  try {
    if (sheet) sheet->Attach(hwnd, false);
  } catch (...) {
    OutputDebugStringA("VPropertySheet: attaching threw\n");
  }
  return 0;
}

}  // namespace ov
