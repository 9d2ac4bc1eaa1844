// VWindow: the base of every window, control, dialog, property page and
// property sheet, and the registry of live window objects.
//
// All windows of the program share one window procedure (WindowProc).  It
// finds the object that belongs to a window handle and calls one of the
// virtual handlers below.  A handler returns a message result, or
// kNotHandled to ask for the default processing (DefaultProc):
//
//   class MyPane : public VWindow {
//    public:
//     MyPane() : VWindow(kKindChild) {}
//     LRESULT OnSize(int type, int w, int h) override { ...; return kNotHandled; }
//   };
//   MyPane pane;
//   pane.Create(&host, nullptr, WS_CHILD | WS_VISIBLE, nullptr, nullptr, (HMENU)7);
//
// The virtual operations keep a fixed slot order; derived classes add theirs
// after them.  Objects may live on the stack or the heap; whatever is still
// registered when the process exits is deleted by the registry.
#pragma once

#include <windows.h>

#include <cstdint>

namespace ov {

// The result that means "not handled, do the default processing".  It is
// never a real result.
inline const LRESULT kNotHandled = static_cast<LRESULT>(0xFFFF0001u);

// Window kinds: fixed by the constructor of each class; they pick the
// common-control class a control needs and mark sheets and pages.
enum WindowKind : int {
  kKindDialog = 4,
  kKindListView = 8,
  kKindSplash = 13,
  kKindFrame = 15,
  kKindSplitHost = 16,
  kKindStatusBar = 18,
  kKindToolBar = 21,
  kKindChild = 23,  // plain children, list panes, the windowless placeholder parent
  kKindPropertySheet = 28,
  kKindPropertyPage = 29,
  kKindProgressBar = 30,
  kKindFolderBrowser = 34,
};

// VWindow flag bits; the other bits are free for derived classes.
constexpr uint32_t kWindowPaintsItself = 1u << 0;  // WM_PAINT goes to OnPaint
constexpr uint32_t kWindowDeferCreate = 1u << 1;   // attaching does not call OnCreate

// The name of the library's window class.
inline constexpr char kWindowClassName[] = "VWindow";

class VDC;

class VWindow {
 public:
  explicit VWindow(int kind);
  VWindow(const VWindow&) = delete;
  VWindow& operator=(const VWindow&) = delete;

  // Slots, in order.  Defaults in the comments.
  virtual ~VWindow();                          // 0: destroys a live window
  virtual void Destroy();                      // 1: DestroyWindow
  virtual void GetCaptionRect(RECT* rect);     // 2
  virtual bool IsDialog();                     // 3: false
  virtual bool PreTranslateMessage(MSG* msg);  // 4: false (not consumed)
  virtual LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);  // 5
  virtual LRESULT OnClose();                                                       // 6: kNotHandled
  virtual LRESULT OnCommand(int notifyCode, int id, HWND control);                 // 7: kNotHandled
  virtual void OnDestroy();                                                        // 8: nothing
  // True lets a previous window procedure paint into the same DC too.
  virtual bool OnPaint(VDC& dc);                                // 9: true
  virtual LRESULT OnSize(int sizeType, int width, int height);  // 10: kNotHandled
  virtual LRESULT OnNotify(int id, NMHDR* nmhdr);               // 11: kNotHandled
  // Called on the object of a control that sent WM_NOTIFY; -1 claims it
  // with *result as the message result.
  virtual LRESULT OnReflectedNotify(NMHDR* nmhdr, LRESULT* result);  // 12: kNotHandled
  virtual void OnNcDestroy();                                        // 13: nothing
  // May change class, styles and extended styles; false cancels creation.
  virtual bool PreCreateWindow(CREATESTRUCTA* cs);  // 14: true
  // Runs once a window is attached; false destroys it again.
  virtual bool OnCreate();  // 15: true

  // Creates the window.  `parent` without a window (or null) gives a
  // top-level window; an empty or null rectangle gives default placement
  // (all zero for a child); a null class name means the library's class.
  bool Create(VWindow* parent, const RECT* rect, DWORD style, const char* className, const char* windowName,
              HMENU menuOrId);
  // Binds the object to hwnd, putting the library's procedure in its slot.
  bool Attach(HWND hwnd, bool forceInit);
  // Gives the window back its previous procedure.
  void Detach();

  // The registered object whose window handle is hwnd, or null.
  static VWindow* Find(HWND hwnd);
  // The window handle if one is attached and still a window, else null.
  HWND IsWindowAlive() const;

  LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void MoveTo(const RECT& rect, bool repaint = true) const;
  void Invalidate(const RECT* rect = nullptr, bool erase = true) const;

  HWND hwnd() const { return hwnd_; }
  int kind() const { return kind_; }
  WNDPROC previousProc() const { return previousProc_; }

  // The one procedure of every window, dialog, page and sheet.
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;

  uint32_t flags = 0;
  uint32_t savedFlags = 0;

 private:
  friend class VWindowList;
  LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  VWindow* next_ = nullptr;  // registry link
  int kind_;
  bool dialogSlot_ = false;  // which slot previousProc_ came from: DWLP_DLGPROC or GWLP_WNDPROC
  // The object found for the last window handle looked up.
  static inline VWindow* cache_ = nullptr;

 protected:
  HWND hwnd_ = nullptr;
  WNDPROC previousProc_ = nullptr;  // set only while subclassing a foreign procedure
};

// Every live VWindow, in construction order.  It owns nothing while the
// program runs; at process exit it deletes what is still registered.
class VWindowList {
 public:
  static VWindowList& Instance();
  ~VWindowList();

  VWindow* head() const { return head_; }
  VWindow* tail() const { return tail_; }
  int count() const { return count_; }
  static VWindow* Next(const VWindow* w) { return w->next_; }

  bool Contains(const void* object) const;
  // Deletes every registered object through its virtual destructor.
  void DeleteAll();

 private:
  friend class VWindow;
  VWindowList() = default;
  void Append(VWindow* w);
  void Remove(VWindow* w);

  VWindow* head_ = nullptr;
  VWindow* tail_ = nullptr;
  int count_ = 0;
};

}  // namespace ov
