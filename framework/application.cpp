/*
 * Owns the process-wide application object and the pointer to its main window. Instance() builds
 * the object on first use. Register() has to run before windows of the library's class are
 * created, because it stores the module handles, starts OLE and registers that class; the
 * destructor undoes the last two at exit. The free App functions go through Instance(), so calling
 * one of them can itself create the object.
 */
#include "framework/application.h"

#include <cstdlib>

#include "framework/window.h"

namespace ov {
namespace {

VApplication* g_application = nullptr;
VWindow* g_mainWindow = nullptr;

void DeleteApplication() {
  delete g_application;
  g_application = nullptr;
}

}  // namespace

VApplication* VApplication::Instance() {
  if (!g_application) {
    g_application = new VApplication;
    std::atexit(DeleteApplication);
  }
  return g_application;
}

// instance_ is null until Register() runs, so an object that was only created skips the class.
VApplication::~VApplication() {
  if (instance_) UnregisterClassA(kWindowClassName, instance_);
  InitOle(false);
}

void VApplication::SetTitle(const char* documentName, bool untitled) {
  // Stored before the window check, so the title is kept even while there is no main window.
  documentTitle_ = documentName ? documentName : "";
  VWindow* main = MainWindow();
  if (!main || !main->hwnd()) return;
  std::string caption = appName_;
  // A non-empty name wins, then "Untitled" if asked for; otherwise the caption is the bare
  // application name. With the application name "Pad", the document "a.txt" gives "Pad - a.txt".
  const char* title = documentName && *documentName ? documentName : (untitled ? "Untitled" : nullptr);
  if (!appName_.empty() && title) {
    caption += " - ";
    caption += title;
  }
  SetWindowTextA(main->hwnd(), caption.c_str());
}

HINSTANCE VApplication::GetInstance() {
  return instance_;
}

HINSTANCE& VApplication::GetResourceInstance() {
  return resourceInstance_;
}

// oleState_ guards both directions: a start runs only from kOleNotStarted and a stop only from
// another value, so a stop without a start does nothing.
void VApplication::InitOle(bool start) {
  // OLE32.DLL is used only when the program has loaded it already.
  HMODULE ole = GetModuleHandleA("OLE32.DLL");
  if (!ole) return;
  if (start && oleState_ == kOleNotStarted) {
    using OleInitializeFn = HRESULT(WINAPI*)(void*);
    auto init =
        reinterpret_cast<OleInitializeFn>(reinterpret_cast<void*>(GetProcAddress(ole, "OleInitialize")));
    if (init) oleState_ = init(nullptr);
  } else if (!start && oleState_ != kOleNotStarted) {
    using OleUninitializeFn = void(WINAPI*)();
    auto uninit =
        reinterpret_cast<OleUninitializeFn>(reinterpret_cast<void*>(GetProcAddress(ole, "OleUninitialize")));
    if (!uninit) return;
    uninit();
    oleState_ = kOleNotStarted;
  }
}

bool VApplication::Register(HINSTANCE instance, int showCommand, int iconId, HBRUSH background,
                            WNDCLASSA* wc) {
  instance_ = instance;
  // A resource module set earlier through GetResourceInstance() is kept.
  if (!resourceInstance_) resourceInstance_ = instance;
  InitOle(true);
  showCommand_ = showCommand;

  WNDCLASSA own{};
  if (!wc) {
    own.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    own.hbrBackground = background;
    own.hIcon = iconId ? LoadIconA(instance, MAKEINTRESOURCEA(iconId)) : LoadIconA(nullptr, IDI_APPLICATION);
    wc = &own;
  }
  // A caller's structure is filled in place, so the caller sees the defaults afterwards. With icon
  // id 0, a given structure without an icon keeps none.
  if (!wc->hIcon && iconId) wc->hIcon = LoadIconA(instance, MAKEINTRESOURCEA(iconId));
  if (!wc->hInstance) wc->hInstance = instance;
  if (!wc->lpfnWndProc) wc->lpfnWndProc = VWindow::WindowProc;
  if (!wc->hCursor) wc->hCursor = LoadCursorA(nullptr, IDC_ARROW);
  if (!wc->lpszClassName) wc->lpszClassName = kWindowClassName;
  return RegisterClassA(wc) != 0;
}

const char* AppName() {
  return VApplication::Instance()->appName().c_str();
}
int AppShowCommand() {
  return VApplication::Instance()->showCommand();
}
HINSTANCE AppInstance() {
  return VApplication::Instance()->GetInstance();
}
HINSTANCE AppResourceInstance() {
  return VApplication::Instance()->GetResourceInstance();
}

VWindow* MainWindow() {
  return g_mainWindow;
}
void SetMainWindow(VWindow* window) {
  g_mainWindow = window;
}

}  // namespace ov
