// The Windows program's entry point: brings up OLE, the application
// object, the splash window, the registry values, the shared HTTP session
// and the main window, runs the window, and takes it all down in reverse.
#include <windows.h>
#include <ole2.h>

#include <memory>
#include <string>

#include "app/win32/main_frame.h"
#include "app/win32/program_setup.h"
#include "app/win32/settings_place.h"
#include "framework/application.h"
#include "framework/menu.h"
#include "framework/splash_window.h"
#include "platform/http.h"
#include "resources/resource_ids.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  using namespace ov;
  // 1. OLE, for drag and drop.
  const HRESULT ole = OleInitialize(nullptr);
  // 2. The application object and the window class.
  VApplication::Instance()->Register(instance, showCommand, IDI_APP, GetSysColorBrush(COLOR_3DFACE), nullptr);
  // 3. The splash window (not with NOLOGO).
  auto splash = std::make_unique<VSplashWindow>();
  if (!splash->Show(IDB_SPLASH, nullptr, 0)) splash.reset();
  // 4. The home folder and the registry values.
  const std::string home = HomeFolderOf(__argc > 0 ? __argv[0] : "");
  WriteProgramRegistryValues(home);
  // 5. The shared session.
  std::unique_ptr<HttpSession> session = HttpSession::Open(HttpSessionOptions{});
  // 6. The application name, the main window's title.
  const std::string name = LoadResourceString(IDS_APP_NAME);
  VApplication::Instance()->SetAppName(name.empty() ? "Ottervane" : name.c_str());
  // 7. The main window object; it opens the settings file.
  MainFrameOptions options;
  options.settingsPath = ChooseSettingsPath();
  options.session = session.get();
  options.homeFolder = home;
  options.makerHomePage = MakerHomePage();
  options.tasksLoaded = [&splash] { splash.reset(); };
  auto frame = std::make_unique<MainFrame>(options);
  // 8. The window and its message loop.
  (void)frame->Run();
  // 9-12.
  splash.reset();
  session.reset();
  if (SUCCEEDED(ole)) OleUninitialize();
  frame.reset();
  return 0;
}
