// VApplication: the one application object of the process.  It holds the
// module and resource instances, the OLE state, the show command and the
// application name, and registers the library's window class.
//
//   VApplication::Instance()->Register(instance, nCmdShow, 400, brush, nullptr);
#pragma once

#include <windows.h>

#include <string>

namespace ov {

class VWindow;

// The HRESULT kept while OLE is not started by the application object.
inline const HRESULT kOleNotStarted = static_cast<HRESULT>(0x8000FFFFu);

class VApplication {
 public:
  // Created on first use, deleted at process exit.
  static VApplication* Instance();

  // Slots, in order.
  virtual ~VApplication();  // 0: unregisters the class, stops OLE
  // Keeps the document title and sets the main window's caption to the
  // application name, " - " and the title ("Untitled" when no name is
  // given and `untitled` is set).
  virtual void SetTitle(const char* documentName, bool untitled);  // 1
  virtual HINSTANCE GetInstance();                                 // 2
  virtual HINSTANCE& GetResourceInstance();                        // 3
  virtual void InitOle(bool start);                                // 4

  // Stores the instance (and the resource instance if none is set), starts
  // OLE, stores the show command and registers the class "VWindow": from
  // `wc` when given, else CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS with the
  // brush and the icon (the system's application icon for id 0).  Empty
  // members are filled in either case.
  bool Register(HINSTANCE instance, int showCommand, int iconId, HBRUSH background, WNDCLASSA* wc);

  void SetAppName(const char* name) { appName_ = name ? name : ""; }
  const std::string& appName() const { return appName_; }
  const std::string& documentTitle() const { return documentTitle_; }
  int showCommand() const { return showCommand_; }
  HRESULT oleState() const { return oleState_; }

 private:
  VApplication() = default;

  HINSTANCE instance_ = nullptr;
  HINSTANCE resourceInstance_ = nullptr;
  HRESULT oleState_ = kOleNotStarted;
  int showCommand_ = SW_SHOWNORMAL;
  std::string appName_;
  std::string documentTitle_;
};

// Free accessors.
const char* AppName();
int AppShowCommand();
HINSTANCE AppInstance();          // through slot 2
HINSTANCE AppResourceInstance();  // through slot 3

// The application's main window: set by a frame's constructor, cleared by
// its destructor.
VWindow* MainWindow();
void SetMainWindow(VWindow* window);

}  // namespace ov
