// The Windows form of the launcher: a running browser over DDE, the ".htm"
// viewer program, then the shell.
#include <windows.h>
// ddeml.h and shellapi.h follow windows.h.
#include <ddeml.h>
#include <shellapi.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "app/browser_launcher.h"
#include "framework/registry_key.h"

namespace ov {

namespace {

constexpr char kIExplore[] = "IEXPLORE";
constexpr char kNetscape[] = "NETSCAPE";
constexpr char kOpenUrlTopic[] = "WWW_OpenURL";
constexpr DWORD kRequestTimeoutMs = 60000;

bool IsFile(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

BrowserLauncher::~BrowserLauncher() {
  if (ddeInstance_) DdeUninitialize(ddeInstance_);
}

int BrowserLauncher::Open(const char* target) {
  if (!target || !*target) return kNoBrowser;
  viewerRead_ = false;
  std::string viewer;
  const bool haveViewer = FindHtmlViewer(&viewer);
  std::string upper = viewer;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const char* service = haveViewer && upper.find(kNetscape) != std::string::npos ? kNetscape : kIExplore;
  if (OpenWithDde(target, service, true) == kConversed) return kHandedOver;
  if (FindHtmlViewer(&viewer)) return StartViewerProcess(target, viewer);
  // No browser of today speaks that DDE and no viewer is registered: the
  // shell opens the target with whatever the system has for it.
  const HINSTANCE shown = ShellExecuteA(nullptr, "open", target, nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(shown) > 32 ? kHandedOver : kNoBrowser;
}

int BrowserLauncher::OpenWithDde(const char* target, const char* service, bool tryOther) {
  if (!ddeInstance_) {
    DWORD instance = 0;
    if (DdeInitializeA(&instance, nullptr, APPCMD_CLIENTONLY | CBF_SKIP_ALLNOTIFICATIONS, 0) == DMLERR_NO_ERROR)
      ddeInstance_ = instance;
  }
  int result = kNoConversation;
  if (ddeInstance_) {
    HSZ serviceName = DdeCreateStringHandleA(ddeInstance_, service, CP_WINANSI);
    HSZ topic = DdeCreateStringHandleA(ddeInstance_, kOpenUrlTopic, CP_WINANSI);
    if (HCONV conversation = DdeConnect(ddeInstance_, serviceName, topic, nullptr)) {
      // The target as the request's first field, quoted so that its own
      // quotes and commas stay inside it; then no file, window -1, no
      // flags, form data or progress server.
      const std::string item = QuoteCommandArgument(target) + ",,-1,,,,";
      // A DDE name ends at 255 characters: a longer item cannot be sent,
      // and the viewer shows the page instead.
      if (HSZ itemName = DdeCreateStringHandleA(ddeInstance_, item.c_str(), CP_WINANSI)) {
        result = kConversed;
        DWORD status = 0;
        if (HDDEDATA answer = DdeClientTransaction(nullptr, 0, conversation, itemName, CF_TEXT, XTYP_REQUEST,
                                                   kRequestTimeoutMs, &status))
          DdeFreeDataHandle(answer);
        DdeFreeStringHandle(ddeInstance_, itemName);
      }
      DdeDisconnect(conversation);
    }
    DdeFreeStringHandle(ddeInstance_, topic);
    DdeFreeStringHandle(ddeInstance_, serviceName);
  }
  if (result == kNoConversation && tryOther) {
    if (std::strcmp(service, kIExplore) == 0) return OpenWithDde(target, kNetscape, false);
    if (std::strcmp(service, kNetscape) == 0) return OpenWithDde(target, kIExplore, false);
  }
  return result;
}

bool BrowserLauncher::FindHtmlViewer(std::string* path) {
  if (!viewerRead_) {
    viewerRead_ = true;
    viewer_.clear();
    RegistryKey extension;
    std::string fileClass, command;
    if (extension.Open(HKEY_CLASSES_ROOT, ".htm", KEY_READ) && extension.GetString(nullptr, &fileClass)) {
      extension.Close();
      RegistryKey open;
      if (open.Open(HKEY_CLASSES_ROOT, (fileClass + "\\shell\\open\\command").c_str(), KEY_READ) &&
          open.GetString(nullptr, &command))
        viewer_ = ViewerFromCommand(command, IsFile);
    }
  }
  *path = viewer_;
  return !viewer_.empty() && IsFile(viewer_);
}

int BrowserLauncher::StartViewerProcess(const char* target, const std::string& viewer) {
  // The target comes from URL text: quoted, it is always one argument, and
  // a name with spaces cannot hand the viewer options of a site's choosing.
  std::string command = QuoteCommandArgument(viewer) + " " + QuoteCommandArgument(target);
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS,
                      nullptr, nullptr, &startup, &process))
    return kStartFailed;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return kHandedOver;
}

}  // namespace ov
