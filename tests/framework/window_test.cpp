/*
 * Exercises the window base class on real windows: creation, message routing, painting,
 * subclassing and the registry of live objects. Most tests open a host, create a RecordingWindow
 * under it, send messages and compare the log of handler calls with the expected order. For a
 * subclassed window, ForeignProc keeps a second log in globals, which shows what was passed on to
 * the previous procedure. The log also fills during creation, so tests clear it before the step
 * they want to look at.
 */
#include "framework/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gdi.h"
#include "tests/framework/gui_test.h"

namespace ov::testing {
namespace {

// Records every handler call; each handler answers what `answers` says.
class RecordingWindow : public VWindow {
 public:
  RecordingWindow() : VWindow(kKindChild) {}

  // Logs only the watched message, since a window gets many others that would clutter the log. The
  // base is called either way, so default processing such as destroying on WM_CLOSE still takes
  // place.
  LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == watched) calls.push_back("DefaultProc");
    return VWindow::DefaultProc(hwnd, msg, wParam, lParam);
  }
  LRESULT OnClose() override { return Record("OnClose"); }
  LRESULT OnCommand(int notifyCode, int id, HWND control) override {
    // The control handle is reduced to 1 or 0, so that the expected arguments can be plain numbers
    // in a table.
    args = {notifyCode, id, control ? 1 : 0};
    return Record("OnCommand");
  }
  void OnDestroy() override { calls.push_back("OnDestroy"); }
  bool OnPaint(VDC& dc) override {
    // Kept to be compared with other handles, not to be drawn on later.
    paintDc = dc.dc();
    calls.push_back("OnPaint");
    return true;
  }
  LRESULT OnSize(int type, int width, int height) override {
    args = {type, width, height};
    return Record("OnSize");
  }
  LRESULT OnNotify(int id, NMHDR* nmhdr) override {
    args = {id, static_cast<int>(nmhdr->code), 0};
    return Record("OnNotify");
  }
  // The text tells whether the object still had its handle at the time. The plain form is what the
  // tests expect on destruction: the handle is already cleared when the handler runs.
  void OnNcDestroy() override { calls.push_back(hwnd_ ? "OnNcDestroy with handle" : "OnNcDestroy"); }
  bool PreCreateWindow(CREATESTRUCTA* cs) override {
    createdClass = cs->lpszClass;
    calls.push_back("PreCreateWindow");
    return allowCreate;
  }
  // Here the form with the handle is expected, as OnCreate may already use the window.
  bool OnCreate() override {
    calls.push_back(hwnd_ ? "OnCreate with handle" : "OnCreate");
    return acceptCreate;
  }

  // Shared by the handlers that return a result; what they answer is set per test through
  // `answer`.
  LRESULT Record(const char* name) {
    calls.push_back(name);
    return answer;
  }

  // Zero is WM_NULL, so DefaultProc stays out of the log until a test names a message.
  UINT watched = 0;
  // With the marker as the start value the window behaves normally until a test changes it.
  LRESULT answer = kNotHandled;
  bool allowCreate = true;
  bool acceptCreate = true;
  std::vector<std::string> calls;
  // Only the latest call's arguments: OnCommand, OnSize and OnNotify each overwrite them.
  std::vector<int> args;
  HDC paintDc = nullptr;
  std::string createdClass;
};

class WindowTest : public GuiTest {};

TEST_F(WindowTest, CreationAttachesDuringNcCreateAndRunsOnCreateOnce) {
  TestHost host;
  ASSERT_TRUE(host.Open());
  RecordingWindow w;
  ASSERT_TRUE(w.Create(&host, nullptr, WS_CHILD | WS_VISIBLE, nullptr, "child", reinterpret_cast<HMENU>(7)));
  // No class name was passed, so this is the one filled in before PreCreateWindow ran.
  EXPECT_EQ(w.createdClass, "VWindow");
  // Creation then sends its first WM_SIZE, already to the object.
  EXPECT_EQ(w.calls, (std::vector<std::string>{"PreCreateWindow", "OnCreate with handle", "OnSize"}));
  EXPECT_EQ(VWindow::Find(w.hwnd()), &w);
  EXPECT_EQ(GetDlgCtrlID(w.hwnd()), 7);
  EXPECT_EQ(GetParent(w.hwnd()), host.hwnd());
  EXPECT_EQ(w.previousProc(), nullptr);  // the class's own procedure is the library's
}

// Each routed message reaches its handler with its arguments; a real result
// is the message result, the marker falls to DefaultProc.
TEST_F(WindowTest, EverySlotIsRoutedAndTheMarkerFallsToDefaultProc) {
  TestHost host;
  ASSERT_TRUE(host.Open());
  RecordingWindow w;
  ASSERT_TRUE(w.Create(&host, nullptr, WS_CHILD | WS_VISIBLE, nullptr, nullptr, nullptr));
  // The code has its top bit set. As an int it is -256, which is why the table below casts it the
  // same way as OnNotify does.
  NMHDR nm{host.hwnd(), 5, 0xFFFFFF00u};
  struct Case {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    const char* handler;
    std::vector<int> args;
  };
  // WM_COMMAND packs the id in the low word and the notification code in the high word:
  // MAKEWPARAM(2004, 3) must arrive as code 3, id 2004. The third number tells whether a control
  // handle came along.
  const Case cases[] = {
      {WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(120, 80), "OnSize", {SIZE_MAXIMIZED, 120, 80}},
      {WM_COMMAND, MAKEWPARAM(2004, 3), 0, "OnCommand", {3, 2004, 0}},
      {WM_COMMAND, MAKEWPARAM(9, 0), reinterpret_cast<LPARAM>(host.hwnd()), "OnCommand", {0, 9, 1}},
      {WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&nm), "OnNotify", {5, static_cast<int>(0xFFFFFF00u), 0}},
  };
  for (const Case& c : cases) {
    // Each message is sent twice, once with a handler that answers 42 and once with one that
    // declines.
    for (LRESULT answer : {static_cast<LRESULT>(42), kNotHandled}) {
      SCOPED_TRACE(std::string(c.handler) + (answer == kNotHandled ? " not handled" : " handled"));
      w.calls.clear();
      w.watched = c.msg;
      w.answer = answer;
      const LRESULT r = SendMessageA(w.hwnd(), c.msg, c.wParam, c.lParam);
      if (answer == kNotHandled) {
        EXPECT_EQ(w.calls, (std::vector<std::string>{c.handler, "DefaultProc"}));
        // The marker is internal and must not reach the sender as a result.
        EXPECT_NE(r, kNotHandled);
      } else {
        EXPECT_EQ(w.calls, (std::vector<std::string>{c.handler}));
        EXPECT_EQ(r, 42);
      }
      EXPECT_EQ(w.args, c.args);
    }
  }
  // WM_CLOSE handled keeps the window; not handled, the default processing
  // destroys it, and the object is told in order.
  w.watched = WM_CLOSE;
  // Zero is a real answer; only kNotHandled hands the message on.
  w.answer = 0;
  w.calls.clear();
  SendMessageA(w.hwnd(), WM_CLOSE, 0, 0);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"OnClose"}));
  ASSERT_TRUE(w.IsWindowAlive());
  // Saved because the object forgets its handle when the window goes.
  const HWND handle = w.hwnd();
  w.answer = kNotHandled;
  w.calls.clear();
  SendMessageA(w.hwnd(), WM_CLOSE, 0, 0);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"OnClose", "DefaultProc", "OnDestroy", "OnNcDestroy"}));
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(w.hwnd(), nullptr);
  EXPECT_EQ(VWindow::Find(handle), nullptr);
}

TEST_F(WindowTest, PaintGoesToOnPaintOnlyForWindowsThatPaintThemselves) {
  TestHost host;
  ASSERT_TRUE(host.Open());
  RecordingWindow w;
  const RECT r{0, 0, 50, 50};
  ASSERT_TRUE(w.Create(&host, &r, WS_CHILD | WS_VISIBLE, nullptr, nullptr, nullptr));
  // Lets the paint and size messages left over from creation pass before the log is cleared.
  PumpMessages();
  w.calls.clear();
  InvalidateRect(w.hwnd(), nullptr, TRUE);
  // UpdateWindow sends WM_PAINT directly, so the log is complete when it returns.
  UpdateWindow(w.hwnd());
  EXPECT_TRUE(w.calls.empty());

  // The flag can be set on a living window and counts from the next WM_PAINT.
  w.flags |= kWindowPaintsItself;
  InvalidateRect(w.hwnd(), nullptr, TRUE);
  UpdateWindow(w.hwnd());
  EXPECT_EQ(w.calls, (std::vector<std::string>{"OnPaint"}));
  EXPECT_NE(w.paintDc, nullptr);
  // A DC that comes with the message is the one OnPaint draws on.
  HDC dc = GetDC(w.hwnd());
  w.calls.clear();
  EXPECT_EQ(SendMessageA(w.hwnd(), WM_PAINT, reinterpret_cast<WPARAM>(dc), 0), 0);
  EXPECT_EQ(w.paintDc, dc);
  ReleaseDC(w.hwnd(), dc);
}

TEST_F(WindowTest, FailedCreationLeavesTheObjectRegisteredWithoutAWindow) {
  TestHost host;
  ASSERT_TRUE(host.Open());
  {
    // Each case has its own block, so that the object and any window it kept are gone before the
    // next one starts.
    RecordingWindow refused;
    refused.allowCreate = false;
    EXPECT_FALSE(refused.Create(&host, nullptr, WS_CHILD, nullptr, nullptr, nullptr));
    EXPECT_EQ(refused.hwnd(), nullptr);
    EXPECT_EQ(refused.calls, (std::vector<std::string>{"PreCreateWindow"}));
    // Registration follows the life of the object, not that of a window.
    EXPECT_TRUE(VWindowList::Instance().Contains(&refused));
  }
  {
    // OnCreate refusing during WM_NCCREATE makes CreateWindowEx fail.
    RecordingWindow refused;
    refused.acceptCreate = false;
    EXPECT_FALSE(refused.Create(&host, nullptr, WS_CHILD, nullptr, nullptr, nullptr));
    EXPECT_EQ(refused.hwnd(), nullptr);
    EXPECT_EQ(GetWindow(host.hwnd(), GW_CHILD), nullptr);
  }
  {
    // A system control whose OnCreate refuses stays until its object goes.
    RecordingWindow refused;
    refused.acceptCreate = false;
    // Create reports failure although the window exists. The tests below therefore check the
    // handle and not just the result.
    EXPECT_FALSE(refused.Create(&host, nullptr, WS_CHILD, "BUTTON", "b", nullptr));
    ASSERT_NE(refused.hwnd(), nullptr);
    EXPECT_TRUE(IsWindow(refused.hwnd()));
    EXPECT_EQ(refused.previousProc(), nullptr);  // detached again
  }
  // The button went with its object at the end of the block.
  EXPECT_EQ(GetWindow(host.hwnd(), GW_CHILD), nullptr);
}

// A window of another class with a procedure that records what reaches it.
std::vector<UINT> g_foreignMessages;
// The DC handed over with the last WM_PAINT, or null when the message came without one.
HDC g_foreignPaintDc = nullptr;

LRESULT CALLBACK ForeignProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  g_foreignMessages.push_back(msg);
  if (msg == WM_PAINT) {
    g_foreignPaintDc = reinterpret_cast<HDC>(wParam);
    // Without a DC the procedure must do BeginPaint and EndPaint itself: they validate the update
    // region, and otherwise Windows would keep sending WM_PAINT.
    if (!wParam) {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
    }
    return 0;
  }
  // DefWindowProc answers 0 to WM_APP, so 77 can only have come from here.
  if (msg == WM_APP) return 77;
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Registers the class on first use, because a second registration of the same name would fail.
// After a failure the flag stays false and the next call tries again; the name is returned in
// either case.
const char* ForeignClass() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ForeignProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "OvForeign";
    registered = RegisterClassA(&wc) != 0;
  }
  return "OvForeign";
}

TEST_F(WindowTest, SubclassingKeepsThePreviousProcedureForDefaultsAndPaintAndGivesItBack) {
  TestHost host;
  ASSERT_TRUE(host.Open());
  RecordingWindow w;
  w.flags |= kWindowPaintsItself;
  const RECT r{0, 0, 60, 40};
  ASSERT_TRUE(w.Create(&host, &r, WS_CHILD | WS_VISIBLE, ForeignClass(), nullptr, nullptr));
  EXPECT_EQ(w.previousProc(), &ForeignProc);
  EXPECT_EQ(GetWindowLongPtrA(w.hwnd(), GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&VWindow::WindowProc));
  // No OnSize, unlike a window of the library's own class: the object is attached only after
  // creation, when the first WM_SIZE has already gone to ForeignProc.
  EXPECT_EQ(w.calls, (std::vector<std::string>{"PreCreateWindow", "OnCreate with handle"}));

  // Unrouted messages reach the previous procedure, with its answer.
  g_foreignMessages.clear();
  // Nothing was logged for WM_APP because no message is being watched; the answer and the foreign
  // log show the path instead.
  EXPECT_EQ(SendMessageA(w.hwnd(), WM_APP, 0, 0), 77);
  EXPECT_EQ(g_foreignMessages, std::vector<UINT>{WM_APP});

  // OnPaint answering true lets the previous procedure paint into the same DC.
  PumpMessages();
  g_foreignPaintDc = nullptr;
  w.calls.clear();
  InvalidateRect(w.hwnd(), nullptr, TRUE);
  UpdateWindow(w.hwnd());
  EXPECT_EQ(w.calls, (std::vector<std::string>{"OnPaint"}));
  EXPECT_NE(g_foreignPaintDc, nullptr);
  // Both logs hold the same DC, so the two drew in one paint cycle and not one after the other
  // with a region already validated.
  EXPECT_EQ(g_foreignPaintDc, w.paintDc);

  // Detaching gives the procedure back but leaves the window alive and its handle in the object.
  w.Detach();
  EXPECT_EQ(GetWindowLongPtrA(w.hwnd(), GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&ForeignProc));
  EXPECT_EQ(w.previousProc(), nullptr);
  // Attaching again (no OnCreate while the handle is the same and subclassed).
  w.calls.clear();
  EXPECT_TRUE(w.Attach(w.hwnd(), false));
  EXPECT_EQ(w.previousProc(), &ForeignProc);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"OnCreate with handle"}));
  w.calls.clear();
  // Subclassing twice would make WindowProc its own previous procedure, and default processing
  // would then call itself without end.
  EXPECT_TRUE(w.Attach(w.hwnd(), false));
  EXPECT_TRUE(w.calls.empty());
}

// Windows without an object: the default window procedure, except that a
// dialog ("#32770") answers 0, not processed.
TEST_F(WindowTest, WindowsWithoutAnObjectGetDefaultProcessingAndDialogsZero) {
  HWND plain = CreateWindowExA(0, kWindowClassName, "abc", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(plain, nullptr);
  // Called directly, so the result is that of WindowProc alone: 3 is the length of "abc".
  EXPECT_EQ(VWindow::WindowProc(plain, WM_GETTEXTLENGTH, 0, 0), 3);
  DestroyWindow(plain);

  // The smallest dialog template: the three zero words after the header mean no menu, the standard
  // dialog class and an empty title. The item count is zero too, so no controls follow.
  struct {
    DLGTEMPLATE t;
    WORD menu, cls, title;
  } tmpl{};
  tmpl.t.style = WS_POPUP;
  tmpl.t.cx = 50;
  tmpl.t.cy = 20;
  // WindowProc serves as the dialog procedure here. In that role 0 means "not processed" and lets
  // the dialog's own procedure act, which is why the two lengths below differ.
  HWND dialog =
      CreateDialogIndirectParamA(GetModuleHandleA(nullptr), &tmpl.t, nullptr, &VWindow::WindowProc, 0);
  ASSERT_NE(dialog, nullptr);
  SetWindowTextA(dialog, "abc");
  EXPECT_EQ(GetWindowTextLengthA(dialog), 3);  // the dialog's own procedure
  EXPECT_EQ(VWindow::WindowProc(dialog, WM_GETTEXTLENGTH, 0, 0), 0);
  DestroyWindow(dialog);
}

// ---- Registry ----------------------------------------------------------------

bool g_deleted[3];

// Notes its end in a global, since a deleted object can no longer be asked. The index must be 0 to
// 2.
class Counted : public VWindow {
 public:
  explicit Counted(int i) : VWindow(kKindChild), index(i) {}
  ~Counted() override { g_deleted[index] = true; }
  int index;
};

class Holder : public VWindow {
 public:
  // The base constructor runs before the members are built, so the holder comes before `inner` in
  // the list. That order matters for DeleteAll: `inner` is part of the holder and must go with it,
  // not be deleted on its own.
  Holder() : VWindow(kKindChild), inner(2) {}
  Counted inner;  // registered after its holder
};

TEST_F(WindowTest, RegistryKeepsConstructionOrderAndDeletesWhatIsLeft) {
  VWindowList& list = VWindowList::Instance();
  // Deleting everything is only safe while this test's objects are the only ones.
  ASSERT_EQ(list.count(), 0);
  auto* a = new Counted(0);
  auto* b = new Counted(1);
  auto* h = new Holder;
  // Four and not three: the holder's member is registered as well.
  EXPECT_EQ(list.count(), 4);
  EXPECT_EQ(list.head(), a);
  EXPECT_EQ(VWindowList::Next(a), b);
  EXPECT_EQ(VWindowList::Next(b), h);
  EXPECT_EQ(VWindowList::Next(h), &h->inner);
  EXPECT_EQ(list.tail(), &h->inner);
  {
    Counted middle(0);
    EXPECT_EQ(list.tail(), &middle);
  }
  EXPECT_EQ(list.tail(), &h->inner);
  // `middle` set flag 0 when it left its block, so the flags are cleared before the deletions that
  // count.
  g_deleted[0] = g_deleted[1] = g_deleted[2] = false;
  // Taken from between two neighbours, so both links around it have to be mended.
  delete b;
  EXPECT_TRUE(g_deleted[1]);
  EXPECT_EQ(VWindowList::Next(a), h);
  EXPECT_FALSE(list.Contains(b));
  // Removes the first object and the holder, whose member raises flag 2 on the way. Flag 1 was
  // already set by hand.
  list.DeleteAll();
  EXPECT_TRUE(g_deleted[0]);
  EXPECT_TRUE(g_deleted[2]);
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.head(), nullptr);
  EXPECT_EQ(list.tail(), nullptr);
  EXPECT_EQ(VWindow::Find(nullptr), nullptr);
}

TEST_F(WindowTest, DeletingAnObjectDestroysItsWindow) {
  TestHost host;
  ASSERT_TRUE(host.Open());
  auto* w = new RecordingWindow;
  ASSERT_TRUE(w->Create(&host, nullptr, WS_CHILD, nullptr, nullptr, nullptr));
  const HWND handle = w->hwnd();
  SendMessageA(handle, WM_SIZE, 0, 0);  // now the procedure's cached object
  delete w;
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(VWindow::Find(handle), nullptr);
  // A new window may get the same handle value; the cache must not answer.
  RecordingWindow next;
  ASSERT_TRUE(next.Create(&host, nullptr, WS_CHILD, nullptr, nullptr, nullptr));
  next.watched = WM_SIZE;
  SendMessageA(next.hwnd(), WM_SIZE, 0, 0);
  // OnSize declines by default, so DefaultProc comes last. Seeing it in this log proves that the
  // message reached the new object.
  EXPECT_EQ(next.calls.back(), "DefaultProc");
}

}  // namespace
}  // namespace ov::testing
