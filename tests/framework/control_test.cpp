/*
 * Drives the control layer against both substituted functions and real windows, checking how
 * common-control classes get initialised, how WM_NOTIFY is routed, and how the application object
 * sets its caption and OLE state. The first two tests pass function pointers and a local mask, so
 * they need no window and leave the process-wide mask out of their arguments. The notification
 * test sends messages to a parent window and watches whether the child control or the parent
 * answers. The application tests work on the shared VApplication instance, so what they change
 * there outlives the test unless it is put back.
 */
#include "framework/control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/list_view.h"
#include "framework/status_bar.h"
#include "tests/framework/gui_test.h"

namespace ov::testing {
namespace {

// ---- Common-control initialisation --------------------------------------------

int g_initExCalls = 0;
int g_initCalls = 0;
// Result the next FakeInitEx call reports; each test that depends on it sets it first, because it
// keeps its value between tests.
BOOL g_initExAnswer = TRUE;
DWORD g_lastClasses = 0;

// Records the requested class bits before answering, so a refused call is still counted.
BOOL WINAPI FakeInitEx(const INITCOMMONCONTROLSEX* icc) {
  ++g_initExCalls;
  g_lastClasses = icc->dwICC;
  return g_initExAnswer;
}
void WINAPI FakeInit() {
  ++g_initCalls;
}

// Five requests give three calls: the refused list-view one, its retry, and the bar one. The
// repeated list-view request finds its bit already in the mask, and the zero request has no bit to
// ask for.
TEST(CommonControls, EachClassIsInitialisedOnceAndAFailureIsTriedAgain) {
  g_initExCalls = g_initCalls = 0;
  const CommonControlLoader loader{&FakeInitEx, &FakeInit};
  uint32_t mask = 0;
  g_initExAnswer = FALSE;
  RequestCommonControlClass(ICC_LISTVIEW_CLASSES, loader, &mask);
  // A refused class must leave its bit clear, otherwise the next request would be skipped and the
  // class never registered.
  EXPECT_EQ(mask, 0u);
  g_initExAnswer = TRUE;
  RequestCommonControlClass(ICC_LISTVIEW_CLASSES, loader, &mask);
  EXPECT_EQ(mask, static_cast<uint32_t>(ICC_LISTVIEW_CLASSES));
  EXPECT_EQ(g_lastClasses, static_cast<DWORD>(ICC_LISTVIEW_CLASSES));  // one class per call
  RequestCommonControlClass(ICC_LISTVIEW_CLASSES, loader, &mask);
  RequestCommonControlClass(ICC_BAR_CLASSES, loader, &mask);
  RequestCommonControlClass(0, loader, &mask);  // kinds that need nothing
  EXPECT_EQ(g_initExCalls, 3);
  EXPECT_EQ(mask, static_cast<uint32_t>(ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES));
  EXPECT_EQ(g_initCalls, 0);
}

// A null first pointer selects the fallback. The older call takes no class argument, so one call
// fills the whole mask and the later bar request finds its bit already set.
TEST(CommonControls, WithoutTheNewerCallTheOlderOneInitialisesEverythingOnce) {
  g_initExCalls = g_initCalls = 0;
  const CommonControlLoader loader{nullptr, &FakeInit};
  uint32_t mask = 0;
  RequestCommonControlClass(ICC_PROGRESS_CLASS, loader, &mask);
  RequestCommonControlClass(ICC_BAR_CLASSES, loader, &mask);
  EXPECT_EQ(g_initCalls, 1);
  EXPECT_EQ(mask, 0xFFFFFFFFu);
}

class ControlTest : public GuiTest {};

// Neither object gets a window here; construction alone has to set the bit, since the class must
// be registered before a window of it can be created.
TEST_F(ControlTest, ControlsInitialiseTheirClassWhenConstructed) {
  { VListView list; }
  EXPECT_TRUE(InitialisedCommonControls() & ICC_LISTVIEW_CLASSES);
  { VStatusBar bar; }
  EXPECT_TRUE(InitialisedCommonControls() & ICC_BAR_CLASSES);
  // The system knows the classes now.
  WNDCLASSA wc;
  EXPECT_TRUE(GetClassInfoA(nullptr, WC_LISTVIEWA, &wc));
  EXPECT_TRUE(GetClassInfoA(nullptr, STATUSCLASSNAMEA, &wc));
}

// ---- Reflected notifications ---------------------------------------------------

class NotifiedHost : public VWindow {
 public:
  NotifiedHost() : VWindow(kKindChild) {}
  // The value 5 differs from the control's 123, so the result of SendMessageA shows which side
  // answered.
  LRESULT OnNotify(int, NMHDR* nmhdr) override {
    codes.push_back(static_cast<int>(nmhdr->code));
    return 5;
  }
  std::vector<int> codes;
};

// A control that claims the notification it is told to claim.
class ClaimingControl : public VControl {
 public:
  ClaimingControl() : VControl(kKindChild) {}
  LRESULT OnClick(NMHDR* n, LRESULT* r) override { return Slot("OnClick", n, r); }
  LRESULT OnDoubleClick(NMHDR* n, LRESULT* r) override { return Slot("OnDoubleClick", n, r); }
  LRESULT OnKillFocus(NMHDR* n, LRESULT* r) override { return Slot("OnKillFocus", n, r); }
  LRESULT OnOutOfMemory(NMHDR* n, LRESULT* r) override { return Slot("OnOutOfMemory", n, r); }
  LRESULT OnSetFocus(NMHDR* n, LRESULT* r) override { return Slot("OnSetFocus", n, r); }
  LRESULT OnReturn(NMHDR* n, LRESULT* r) override { return Slot("OnReturn", n, r); }
  LRESULT OnRightClick(NMHDR* n, LRESULT* r) override { return Slot("OnRightClick", n, r); }
  LRESULT OnRightDoubleClick(NMHDR* n, LRESULT* r) override { return Slot("OnRightDoubleClick", n, r); }

  // Shared body of the overrides: it notes which one ran, then either claims the notification by
  // storing 123 and returning -1, or declines it. The stored value, not the -1, is what the sender
  // receives.
  LRESULT Slot(const char* name, NMHDR*, LRESULT* result) {
    slot = name;
    // The qualified call bypasses virtual dispatch; a plain OnClick would come back into Slot and
    // recurse without end.
    if (!claim) return VControl::OnClick(nullptr, result);  // the default: not claimed
    *result = 123;
    return -1;
  }
  bool claim = false;
  std::string slot;
};

TEST_F(ControlTest, ANotificationClaimedByTheSendingControlNeverReachesTheParent) {
  TestHost top;
  ASSERT_TRUE(top.Open());
  NotifiedHost host;
  ASSERT_TRUE(host.Create(&top, nullptr, WS_CHILD | WS_VISIBLE, nullptr, nullptr, nullptr));
  ClaimingControl control;
  ASSERT_TRUE(
      control.Create(&host, nullptr, WS_CHILD | WS_VISIBLE, "BUTTON", "b", reinterpret_cast<HMENU>(9)));
  const struct {
    UINT code;
    const char* slot;
  } cases[] = {
      {NM_CLICK, "OnClick"},         {NM_DBLCLK, "OnDoubleClick"},
      {NM_KILLFOCUS, "OnKillFocus"}, {NM_OUTOFMEMORY, "OnOutOfMemory"},
      {NM_SETFOCUS, "OnSetFocus"},   {NM_RETURN, "OnReturn"},
      {NM_RCLICK, "OnRightClick"},   {NM_RDBLCLK, "OnRightDoubleClick"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    NMHDR nm{control.hwnd(), 9, c.code};
    // Both passes expect the slot to run, so the control is asked first even when it declines.
    // With claim true the sender gets 123 and the host records nothing; with false it gets 5 and
    // the host records the code once.
    for (bool claim : {true, false}) {
      control.claim = claim;
      control.slot.clear();
      host.codes.clear();
      const LRESULT r = SendMessageA(host.hwnd(), WM_NOTIFY, 9, reinterpret_cast<LPARAM>(&nm));
      EXPECT_EQ(control.slot, c.slot);
      if (claim) {
        EXPECT_EQ(r, 123);
        EXPECT_TRUE(host.codes.empty());
      } else {
        EXPECT_EQ(r, 5);
        EXPECT_EQ(host.codes, std::vector<int>{static_cast<int>(c.code)});
      }
    }
  }
  // Other codes are not the control's slots: the parent gets them.
  control.claim = true;
  // Claiming stays on here, so an empty slot proves that no override was called, not merely that
  // one declined.
  control.slot.clear();
  host.codes.clear();
  NMHDR other{control.hwnd(), 9, LVN_ITEMCHANGED};
  EXPECT_EQ(SendMessageA(host.hwnd(), WM_NOTIFY, 9, reinterpret_cast<LPARAM>(&other)), 5);
  EXPECT_TRUE(control.slot.empty());
  EXPECT_EQ(host.codes.size(), 1u);
}

// ---- Application ---------------------------------------------------------------

TEST_F(ControlTest, SetTitleWritesTheMainWindowsCaption) {
  TestHost main;
  ASSERT_TRUE(main.Open());
  // Saved along with the application name below, so both can be restored before the local window
  // goes away.
  VWindow* before = MainWindow();
  SetMainWindow(&main);
  VApplication* app = VApplication::Instance();
  const std::string name = app->appName();
  const struct {
    const char* appName;
    const char* document;
    bool untitled;
    const char* caption;
  } cases[] = {
      {"Ottervane", "news.example", false, "Ottervane - news.example"},
      {"Ottervane", "news.example", true, "Ottervane - news.example"},
      {"Ottervane", nullptr, true, "Ottervane - Untitled"},
      {"Ottervane", "", true, "Ottervane - Untitled"},
      {"Ottervane", nullptr, false, "Ottervane"},
      {"", "news.example", false, ""},
  };
  // A non-empty document wins over the untitled flag; the flag matters only when the document is
  // null or empty. An empty application name blanks the caption even with a document given.
  for (const auto& c : cases) {
    app->SetAppName(c.appName);
    app->SetTitle(c.document, c.untitled);
    EXPECT_EQ(WindowText(main.hwnd()), c.caption);
    // A null document is stored as an empty string, while the untitled wording appears only in the
    // caption.
    EXPECT_EQ(app->documentTitle(), c.document ? c.document : "");
  }
  app->SetAppName(name.c_str());
  SetMainWindow(before);
}

TEST_F(ControlTest, OleIsStartedAndStoppedOnlyThroughTheLoadedModule) {
  // Loaded first so that the module is present in the process when InitOle(true) runs.
  ASSERT_NE(LoadLibraryA("ole32.dll"), nullptr);
  VApplication* app = VApplication::Instance();
  // Stopping first gives a known starting state, whatever ran before.
  app->InitOle(false);
  EXPECT_EQ(app->oleState(), kOleNotStarted);
  app->InitOle(true);
  // SUCCEEDED also accepts S_FALSE, which OLE returns when it was already initialised on this
  // thread.
  EXPECT_TRUE(SUCCEEDED(app->oleState()));
  app->InitOle(false);
  EXPECT_EQ(app->oleState(), kOleNotStarted);
  EXPECT_EQ(AppInstance(), GetModuleHandleA(nullptr));
  EXPECT_EQ(AppResourceInstance(), GetModuleHandleA(nullptr));
}

}  // namespace
}  // namespace ov::testing
