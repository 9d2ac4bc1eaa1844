// VDialog: the base of every dialog, modal or modeless.  OK and Cancel ask
// OnOK and OnCancel whether the dialog may end; closing a modal dialog goes
// through its Cancel button.
//
//   class AskName : public VDialog {
//     bool OnOK() override { return NameIsValid(); }  // false keeps it open
//   };
//   AskName dlg;
//   INT_PTR r = dlg.DoModal(&owner, 120, nullptr);   // 1 OK, 2 Cancel
#pragma once

#include <windows.h>

#include <cstdint>

#include "framework/window.h"

namespace ov {

class VDialog : public VWindow {
 public:
  explicit VDialog(int kind = kKindDialog);

  // Modal: EndDialog(2); modeless: DestroyWindow.
  void Destroy() override;
  bool IsDialog() override;
  // The answer of the dialog procedure this object replaced (a system
  // dialog's, such as a property sheet's), or 0 (not processed) when there
  // is none.  That procedure leaves the message result in DWLP_MSGRESULT
  // and answers TRUE; both reach the sender as it gave them.
  LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Modeless: Destroy.  Modal: posts IDCANCEL to itself when it has a Cancel
  // button, else EndDialog(2).
  LRESULT OnClose() override;
  // IDOK and IDCANCEL end the dialog (1 or 2) when OnOK / OnCancel agree;
  // both count as handled either way.
  LRESULT OnCommand(int notifyCode, int id, HWND control) override;
  bool OnCreate() override;

  // Two slots nothing calls; kept so that the slots after them stay in place.
  virtual bool ReservedSlot16(intptr_t);      // 16: false
  virtual intptr_t ReservedSlot17(intptr_t);  // 17: 2
  virtual bool IsModal();                     // 18
  // EndDialog on the window; a property page never ends its sheet this way.
  virtual void EndDialog(INT_PTR result);  // 19
  virtual bool OnCancel();                 // 20: true lets the dialog end
  virtual bool OnOK();                     // 21: true lets the dialog end

  // Runs the dialog from a template; instance null means the application's
  // resource instance.  Gives the focus back afterwards.
  INT_PTR DoModal(VWindow* parent, int templateId, HINSTANCE instance);
  // Creates the dialog modeless; false when no window was made.
  bool CreateModeless(VWindow* parent, int templateId, HINSTANCE instance);

 protected:
  uint8_t modal_ = 0;
};

}  // namespace ov
