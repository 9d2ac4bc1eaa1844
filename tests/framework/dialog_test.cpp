/*
 * Runs real dialogs from the test resources and checks how they close, where focus and keys go,
 * how a foreign dialog procedure is subclassed, and how the message loop filters and ends. DoModal
 * blocks the test, so the actions on a modal dialog are queued as script steps beforehand and run
 * from inside the dialog's own DefaultProc. Steps post their closing messages, so the effect of
 * one step is looked at in a later one. The scripted answers and call counters show which path a
 * command or close took.
 */
#include "framework/dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/message_loop.h"
#include "tests/framework/gui_test.h"
#include "tests/framework/scripted.h"
#include "tests/framework/test_resources.h"

namespace ov::testing {
namespace {

class ScriptedDialog : public VDialog {
 public:
  bool OnCreate() override {
    script.Start(hwnd_);
    return true;
  }
  LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
    // Messages the script takes stop here with 0; the rest get the library's processing. The
    // callback ends the dialog with 99, which is neither IDOK nor IDCANCEL, so a test ended that
    // way fails its DoModal comparison.
    if (script.Handle(msg, wParam, [this] { ::EndDialog(hwnd_, 99); })) return 0;
    return VDialog::DefaultProc(hwnd, msg, wParam, lParam);
  }
  bool OnOK() override {
    ++okCalls;
    return okAnswer;
  }
  bool OnCancel() override {
    ++cancelCalls;
    return cancelAnswer;
  }
  void Post(UINT msg, WPARAM wParam = 0) { PostMessageA(hwnd_, msg, wParam, 0); }

  Script script;
  bool okAnswer = true;
  bool cancelAnswer = true;
  int okCalls = 0;
  int cancelCalls = 0;
};

class DialogTest : public GuiTest {};

TEST_F(DialogTest, RefusingOkKeepsTheDialogOpenAndStillCountsAsHandled) {
  ScriptedDialog d;
  d.okAnswer = false;
  d.script.Add([&] { d.Post(WM_COMMAND, IDOK); });
  d.script.Add([&] {
    EXPECT_EQ(d.okCalls, 1);
    EXPECT_TRUE(d.IsWindowAlive());
    EXPECT_EQ(d.OnCommand(BN_CLICKED, IDOK, nullptr), 0);  // handled, and still open
    d.okAnswer = true;
    d.Post(WM_COMMAND, IDOK);
  });
  EXPECT_EQ(d.DoModal(nullptr, IDD_OK_CANCEL, nullptr), IDOK);
  EXPECT_FALSE(d.script.timedOut());
  // Three calls: the first posted command and the direct OnCommand were refused, the second posted
  // command was accepted.
  EXPECT_EQ(d.okCalls, 3);
  EXPECT_EQ(d.cancelCalls, 0);
  // The object outlives its window: the modal flag stays set while the handle is cleared.
  EXPECT_TRUE(d.IsModal());
  EXPECT_EQ(d.hwnd(), nullptr);
}

TEST_F(DialogTest, ClosingAModalDialogGoesThroughItsCancelButtonOnce) {
  ScriptedDialog d;
  d.cancelAnswer = false;
  d.script.Add([&] { d.Post(WM_CLOSE); });
  d.script.Add([] {});  // the Cancel command is posted: it comes one turn later
  d.script.Add([&] {
    EXPECT_EQ(d.cancelCalls, 1);  // asked once, through the posted Cancel
    EXPECT_TRUE(d.IsWindowAlive());
    d.cancelAnswer = true;
    d.Post(WM_CLOSE);
  });
  EXPECT_EQ(d.DoModal(nullptr, IDD_OK_CANCEL, nullptr), IDCANCEL);
  EXPECT_FALSE(d.script.timedOut());
  EXPECT_TRUE(d.script.finished());
  // One refused close and one accepted close, each asking once.
  EXPECT_EQ(d.cancelCalls, 2);
}

TEST_F(DialogTest, ClosingAModalDialogWithoutCancelEndsItWithTwo) {
  ScriptedDialog d;
  d.cancelAnswer = false;  // never asked
  d.script.Add([&] { d.Post(WM_CLOSE); });
  // IDCANCEL is 2. The refusing answer set above has no say in this result.
  EXPECT_EQ(d.DoModal(nullptr, IDD_OK_ONLY, nullptr), IDCANCEL);
  EXPECT_FALSE(d.script.timedOut());
  EXPECT_EQ(d.cancelCalls, 0);
}

TEST_F(DialogTest, ModalDialogGivesTheFocusBack) {
  TestHost host;
  ASSERT_TRUE(host.Open());
  SetActiveWindow(host.hwnd());
  SetFocus(host.hwnd());
  ASSERT_EQ(GetFocus(), host.hwnd());
  ScriptedDialog d;
  d.script.Add([&] {
    EXPECT_NE(GetFocus(), host.hwnd());
    d.Post(WM_COMMAND, IDCANCEL);
  });
  EXPECT_EQ(d.DoModal(&host, IDD_OK_CANCEL, nullptr), IDCANCEL);
  EXPECT_EQ(GetFocus(), host.hwnd());
}

TEST_F(DialogTest, ModelessDialogIsDestroyedByCloseAndTakesItsKeysThroughThePreTranslation) {
  TestHost host;
  ASSERT_TRUE(host.Open());
  ScriptedDialog d;  // no steps: the script only arms its timer
  ASSERT_TRUE(d.CreateModeless(&host, IDD_OK_CANCEL, nullptr));
  ASSERT_TRUE(d.IsWindowAlive());
  EXPECT_FALSE(d.IsModal());
  ShowWindow(d.hwnd(), SW_SHOW);
  HWND first = GetDlgItem(d.hwnd(), IDC_FIRST_EDIT);
  HWND second = GetDlgItem(d.hwnd(), IDC_SECOND_EDIT);
  SetActiveWindow(d.hwnd());
  SetFocus(first);
  ASSERT_EQ(GetFocus(), first);

  // A key for a control of the dialog: the dialog moves the focus on.
  MSG tab{first, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  EXPECT_TRUE(IsDialogMessageRoute(&tab));
  EXPECT_EQ(GetFocus(), second);
  // A window that is not a dialog keeps its messages.
  MSG other{host.hwnd(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
  EXPECT_FALSE(IsDialogMessageRoute(&other));

  // The object's handle is null after the close, so a copy is needed to ask Windows about the
  // window. SendMessageA returns only once the close is handled, so no pumping is needed.
  const HWND handle = d.hwnd();
  SendMessageA(handle, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(d.hwnd(), nullptr);
  // Unlike the modal case, a modeless close does not ask OnCancel.
  EXPECT_EQ(d.cancelCalls, 0);
}

// A dialog procedure that is not the library's, to be subclassed.
std::vector<UINT> g_foreignDialogCalls;

// A dialog procedure returns whether it handled the message, not the result itself; the result
// goes into DWLP_MSGRESULT, from where Windows hands it to the sender.
INT_PTR CALLBACK ForeignDialogProc(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_APP + 5) {
    g_foreignDialogCalls.push_back(msg);
    SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 55);
    return TRUE;
  }
  return msg == WM_INITDIALOG ? TRUE : FALSE;
}

TEST_F(DialogTest, DefaultProcOfADialogKeepsThePreviousProceduresAnswer) {
  HWND hwnd = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_OK_CANCEL), nullptr,
                                 ForeignDialogProc, 0);
  ASSERT_NE(hwnd, nullptr);
  VDialog d;
  ASSERT_TRUE(d.Attach(hwnd, false));
  EXPECT_EQ(d.previousProc(), reinterpret_cast<WNDPROC>(&ForeignDialogProc));
  EXPECT_EQ(GetWindowLongPtrA(hwnd, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(&VWindow::WindowProc));
  g_foreignDialogCalls.clear();
  // "Processed", with the result where the procedure put it.
  EXPECT_EQ(d.DefaultProc(hwnd, WM_APP + 5, 0, 0), TRUE);
  EXPECT_EQ(GetWindowLongPtrA(hwnd, DWLP_MSGRESULT), 55);
  // A sender gets that result through the library's procedure.
  SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 0);
  // The slot was zeroed just before, so 55 can only come from this call.
  EXPECT_EQ(SendMessageA(hwnd, WM_APP + 5, 0, 0), 55);
  // What the previous procedure leaves is not processed.
  EXPECT_EQ(d.DefaultProc(hwnd, WM_APP + 6, 0, 0), FALSE);
  // One entry from the direct call and one from the sent message; the procedure does not record
  // WM_APP + 6.
  EXPECT_EQ(g_foreignDialogCalls, (std::vector<UINT>{WM_APP + 5, WM_APP + 5}));
  d.Detach();
  EXPECT_EQ(GetWindowLongPtrA(hwnd, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(&ForeignDialogProc));
  d.Destroy();
  EXPECT_FALSE(IsWindow(hwnd));
}

// ---- Message loop ------------------------------------------------------------

class LoopWindow : public VWindow {
 public:
  LoopWindow() : VWindow(kKindChild) {}
  bool PreTranslateMessage(MSG* msg) override {
    if (msg->hwnd == hwnd_) seen.push_back("pre " + std::to_string(msg->message - WM_APP));
    // True means consumed: the loop must not dispatch WM_APP + 1, so it leaves no "dispatched 1"
    // entry.
    return msg->message == WM_APP + 1;
  }
  LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg >= WM_APP) seen.push_back("dispatched " + std::to_string(msg - WM_APP));
    return VWindow::DefaultProc(hwnd, msg, wParam, lParam);
  }
  std::vector<std::string> seen;
};

TEST_F(DialogTest, MessageLoopDispatchesWhatPreTranslationLeavesAndReturnsTheQuitCode) {
  LoopWindow w;
  ASSERT_TRUE(w.Create(nullptr, nullptr, WS_POPUP, nullptr, nullptr, nullptr));
  PostMessageA(w.hwnd(), WM_APP + 1, 0, 0);
  PostMessageA(w.hwnd(), WM_APP + 2, 0, 0);
  // Windows delivers WM_QUIT only once the posted messages are gone, so both are handled before
  // the loop ends with 7.
  PostQuitMessage(7);
  EXPECT_EQ(RunMessageLoop(&w, nullptr), 7);
  EXPECT_EQ(w.seen, (std::vector<std::string>{"pre 1", "pre 2", "dispatched 2"}));
}

}  // namespace
}  // namespace ov::testing
