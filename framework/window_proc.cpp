// The one window procedure: finds the object of a window handle and routes
// the message to its handlers.
#include <windows.h>
// The common-control headers need the types above.
#include <commctrl.h>
#include <prsht.h>

#include <cstring>

#include "framework/dialog.h"
#include "framework/gdi.h"
#include "framework/window.h"

namespace ov {
namespace {

// A dialog procedure answers "processed or not"; the message result of a
// processed message goes through DWLP_MSGRESULT.  Handlers return the
// message result itself, so it is stored there and TRUE answered.
LRESULT DialogAnswer(HWND hwnd, LRESULT result) {
  SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, result);
  return TRUE;
}

// The registered object behind `object`, or null when it is none.
VWindow* Registered(const void* object) {
  return VWindowList::Instance().Contains(object) ? static_cast<VWindow*>(const_cast<void*>(object))
                                                  : nullptr;
}

}  // namespace

LRESULT VWindow::DefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (previousProc_ && previousProc_ != &WindowProc) {
    result = CallWindowProcA(previousProc_, hwnd, msg, wParam, lParam);
  } else if (!IsDialog()) {
    result = DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  // A dialog leaves every message it did not process to the system.
  return IsDialog() ? 0 : result;
}

LRESULT CALLBACK VWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
  try {
    // 1. Find the object.
    VWindow* w = nullptr;
    if (msg == WM_NCCREATE) {
      const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      w = cs ? Registered(cs->lpCreateParams) : nullptr;
      if (w && !w->Attach(hwnd, true)) return 0;
    } else if (msg == WM_INITDIALOG) {
      w = Registered(reinterpret_cast<void*>(lParam));
      if (!w && lParam)
        w = Registered(reinterpret_cast<void*>(reinterpret_cast<PROPSHEETPAGEA*>(lParam)->lParam));
      if (w && !w->Attach(hwnd, true)) return 0;
    } else {
      if (cache_ && cache_->hwnd_ == hwnd) {
        w = cache_;
      } else {
        w = Find(hwnd);
        cache_ = w;
      }
    }
    // 2. No object (yet).
    if (!w || !w->hwnd_) {
      char className[8] = {};
      GetClassNameA(hwnd, className, sizeof(className));
      if (std::strcmp(className, "#32770") == 0) return 0;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    return w->Dispatch(hwnd, msg, wParam, lParam);
  } catch (...) {
    // Nothing may unwind into the system's code.
    OutputDebugStringA("VWindow: a handler threw; the message is dropped\n");
    return 0;
  }
}

LRESULT VWindow::Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // 3. Dialogs answer through DWLP_MSGRESULT.
  const bool dialog = IsDialog();
  // 4. Route.
  LRESULT result = kNotHandled;
  bool chosen = false;  // the result came from a handler that decides it
  switch (msg) {
    case WM_DESTROY:
      OnDestroy();
      result = 0;
      break;
    case WM_SIZE:
      result = OnSize(static_cast<int>(wParam), LOWORD(lParam), HIWORD(lParam));
      chosen = true;
      break;
    case WM_PAINT:
      if (flags & kWindowPaintsItself) {
        auto paintWith = [&](VDC& dc) {
          const bool more = OnPaint(dc);
          if (more && !dialog && previousProc_ && previousProc_ != &WindowProc)
            CallWindowProcA(previousProc_, hwnd, WM_PAINT, reinterpret_cast<WPARAM>(dc.dc()), lParam);
          result = 0;
        };
        if (wParam == 0) {
          VPaintDC dc(hwnd);
          if (dc) paintWith(dc);
        } else {
          VDC dc(reinterpret_cast<HDC>(wParam));
          paintWith(dc);
        }
      }
      break;
    case WM_CLOSE:
      result = OnClose();
      chosen = true;
      break;
    case WM_NOTIFY: {
      auto* nmhdr = reinterpret_cast<NMHDR*>(lParam);
      VWindow* sender = nmhdr ? Find(nmhdr->hwndFrom) : nullptr;
      if (sender) {
        LRESULT claimed = 0;
        if (sender->OnReflectedNotify(nmhdr, &claimed) == -1)
          return dialog ? DialogAnswer(hwnd, claimed) : claimed;
      }
      result = OnNotify(static_cast<int>(wParam), nmhdr);
      chosen = true;
      break;
    }
    case WM_COMMAND:
      result = OnCommand(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam));
      chosen = true;
      break;
    default:
      break;
  }
  // 5. Default processing.
  if (result == kNotHandled) {
    chosen = false;
    if (hwnd_) result = DefaultProc(hwnd, msg, wParam, lParam);
    if (result == kNotHandled) result = 0;
  }
  // 6. After dispatch.
  if (msg == WM_INITDIALOG) {
    auto* d = dynamic_cast<VDialog*>(this);
    if (dialog && d && d->IsModal()) result = 1;
  } else if (msg == WM_NCDESTROY) {
    Detach();
    hwnd_ = nullptr;
    OnNcDestroy();
    cache_ = nullptr;
    return result;
  }
  // 7. Answer.
  if (dialog && chosen) return DialogAnswer(hwnd, result);
  return result;
}

}  // namespace ov
