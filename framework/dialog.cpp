/*
 * Runs windows made from dialog templates and decides how they end. DoModal and CreateModeless
 * hand the object itself to WindowProc as the creation parameter. Destroy and OnClose then branch
 * on modal_, while OnCommand asks OnOK or OnCancel before it ends anything.
 */
#include "framework/dialog.h"

#include "framework/application.h"

namespace ov {

VDialog::VDialog(int kind) : VWindow(kind) {}

void VDialog::Destroy() {
  if (modal_) {
    EndDialog(IDCANCEL);
  } else if (hwnd_) {
    DestroyWindow(hwnd_);
  }
}

bool VDialog::IsDialog() {
  return true;
}

// Passing a message on to WindowProc itself would bring it back here without end, so that case
// counts as having no previous procedure.
LRESULT VDialog::DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Answering 0 here instead would throw away what the system's procedure
  // decided: a page's veto of a tab change, the current page of a sheet.
  if (previousProc_ && previousProc_ != &WindowProc) return CallWindowProcA(previousProc_, hwnd, msg, wParam, lParam);
  return 0;
}

// With a Cancel button, the posted command reaches OnCommand, where OnCancel can refuse. Without
// one, the dialog ends and OnCancel is not asked.
LRESULT VDialog::OnClose() {
  if (!modal_) {
    Destroy();
  } else if (HWND cancel = GetDlgItem(hwnd_, IDCANCEL)) {
    // Cancel's own handling decides, as if the button were pressed.
    PostMessageA(hwnd_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
  } else {
    EndDialog(IDCANCEL);
  }
  return 0;
}

LRESULT VDialog::OnCommand(int, int id, HWND) {
  if (id == IDOK) {
    if (OnOK()) EndDialog(IDOK);
    return 0;
  }
  if (id == IDCANCEL) {
    if (OnCancel()) EndDialog(IDCANCEL);
    return 0;
  }
  return kNotHandled;
}

bool VDialog::OnCreate() {
  return true;
}
bool VDialog::ReservedSlot16(intptr_t) {
  return false;
}
intptr_t VDialog::ReservedSlot17(intptr_t) {
  return 2;
}
bool VDialog::IsModal() {
  return modal_ != 0;
}

void VDialog::EndDialog(INT_PTR result) {
  if (kind() == kKindPropertyPage || !hwnd_) return;
  ::EndDialog(hwnd_, result);
}

bool VDialog::OnCancel() {
  return true;
}
bool VDialog::OnOK() {
  return true;
}

INT_PTR VDialog::DoModal(VWindow* parent, int templateId, HINSTANCE instance) {
  // Set before the call, because DialogBoxParamA returns only after the dialog has ended, and
  // handlers that run inside it already test modal_.
  modal_ = 1;
  HWND focus = GetFocus();
  const INT_PTR result =
      DialogBoxParamA(instance ? instance : AppResourceInstance(), MAKEINTRESOURCEA(templateId),
                      parent ? parent->hwnd() : nullptr, &WindowProc, reinterpret_cast<LPARAM>(this));
  if (focus) SetFocus(focus);
  return result;
}

// Returns while the dialog is still open; its messages then depend on the caller's message loop.
bool VDialog::CreateModeless(VWindow* parent, int templateId, HINSTANCE instance) {
  HWND created =
      CreateDialogParamA(instance ? instance : AppResourceInstance(), MAKEINTRESOURCEA(templateId),
                         parent ? parent->hwnd() : nullptr, &WindowProc, reinterpret_cast<LPARAM>(this));
  return created != nullptr;
}

}  // namespace ov
