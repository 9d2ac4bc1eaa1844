// A stand-in browser for the launcher's tests, in two roles.
//
//   dde_browser_stub.exe --serve SERVICE RECORD READY STOP
//     A DDE server for SERVICE that takes conversations on "WWW_OpenURL",
//     answers each request as a browser does (the id of the window that
//     shows the page) and writes what it was asked to RECORD.  It creates
//     READY once its name is registered and ends when the event STOP is
//     set (or after two minutes, should the test be gone).
//
//   dde_browser_stub.exe ARGS...
//     A viewer program started with a page: writes its command line and
//     the arguments the C runtime reads from it to the file that the
//     environment variable OV_STUB_RECORD names, then ends.
//
// Each record is written beside its final name and moved there, so a test
// that waits for the file reads it whole.
#include <windows.h>
// ddeml.h and shellapi.h follow windows.h.
#include <ddeml.h>
#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kTopic[] = "WWW_OpenURL";
constexpr DWORD kWindowId = 0x2A;  // the "window" this browser opens pages in
constexpr DWORD kLifetimeMs = 120000;

bool WriteRecord(const std::string& path, const std::string& text) {
  const std::string partial = path + ".partial";
  HANDLE file =
      CreateFileA(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size();
  CloseHandle(file);
  return ok && MoveFileExA(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// The fields of a WWW_OpenURL item as a browser reads them: separated by
// commas outside quotes; in a quoted field \" is a quote, and backslashes
// stand for themselves except before a quote, where each pair is one.
// Quoted fields are recorded without their quotes.  `whole` is false when
// a quote is left open.
std::vector<std::string> ReadItemFields(const std::string& item, bool* whole) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < item.size(); ++i) {
    size_t backslashes = 0;
    while (quoted && i < item.size() && item[i] == '\\') ++backslashes, ++i;
    if (backslashes) {
      if (i < item.size() && item[i] == '"') {
        fields.back().append(backslashes / 2, '\\');
        if (backslashes % 2) {
          fields.back() += '"';
          continue;
        }
      } else {
        fields.back().append(backslashes, '\\');
        if (i == item.size()) break;
      }
    }
    const char c = item[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  *whole = !quoted;
  return fields;
}

struct Server {
  DWORD instance = 0;
  std::string service;
  std::string recordPath;
  int requests = 0;
};
Server g_server;

std::string QueryString(HSZ handle) {
  char text[1024] = {};
  DdeQueryStringA(g_server.instance, handle, text, sizeof text, CP_WINANSI);
  return text;
}

HDDEDATA CALLBACK OnDde(UINT type, UINT format, HCONV, HSZ topic, HSZ item, HDDEDATA, ULONG_PTR,
                        ULONG_PTR) noexcept {
  switch (type) {
    case XTYP_CONNECT:
      return reinterpret_cast<HDDEDATA>(
          static_cast<INT_PTR>(lstrcmpiA(QueryString(topic).c_str(), kTopic) == 0));
    case XTYP_REQUEST: {
      if (lstrcmpiA(QueryString(topic).c_str(), kTopic) != 0) return nullptr;
      const std::string text = QueryString(item);
      bool whole = false;
      const std::vector<std::string> fields = ReadItemFields(text, &whole);
      std::string record = "service=" + g_server.service +
                           "\nrequest=" + std::to_string(++g_server.requests) +
                           "\nformat=" + std::to_string(format) + "\nitem=" + text +
                           "\nquotes=" + (whole ? "closed" : "open") + "\n";
      for (size_t i = 0; i < fields.size(); ++i)
        record += "field" + std::to_string(i) + "=" + fields[i] + "\n";
      WriteRecord(g_server.recordPath, record);
      DWORD window = kWindowId;
      return DdeCreateDataHandle(g_server.instance, reinterpret_cast<LPBYTE>(&window), sizeof window, 0, item,
                                 format, 0);
    }
    default:
      return nullptr;
  }
}

int Serve(const char* service, const char* record, const char* ready, const char* stop) {
  HANDLE stopEvent = OpenEventA(SYNCHRONIZE, FALSE, stop);
  if (!stopEvent) return 2;
  g_server.service = service;
  g_server.recordPath = record;
  if (DdeInitializeA(&g_server.instance, OnDde,
                     APPCLASS_STANDARD | CBF_FAIL_EXECUTES | CBF_FAIL_POKES | CBF_FAIL_ADVISES |
                         CBF_SKIP_ALLNOTIFICATIONS,
                     0) != DMLERR_NO_ERROR)
    return 3;
  HSZ name = DdeCreateStringHandleA(g_server.instance, service, CP_WINANSI);
  if (!DdeNameService(g_server.instance, name, nullptr, DNS_REGISTER) || !WriteRecord(ready, "ready\n"))
    return 4;
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD waited = GetTickCount() - start;
    if (waited >= kLifetimeMs) break;
    const DWORD woke = MsgWaitForMultipleObjects(1, &stopEvent, FALSE, kLifetimeMs - waited, QS_ALLINPUT);
    if (woke != WAIT_OBJECT_0 + 1) break;  // stopped, or out of time
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  DdeNameService(g_server.instance, name, nullptr, DNS_UNREGISTER);
  DdeFreeStringHandle(g_server.instance, name);
  DdeUninitialize(g_server.instance);
  CloseHandle(stopEvent);
  return 0;
}

std::string Narrow(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

int RecordStart() {
  char path[MAX_PATH] = {};
  if (!GetEnvironmentVariableA("OV_STUB_RECORD", path, sizeof path)) return 2;
  std::string record = std::string("line=") + GetCommandLineA() + "\n";
  int count = 0;
  if (LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count)) {
    record += "args=" + std::to_string(count) + "\n";
    for (int i = 0; i < count; ++i) record += "arg" + std::to_string(i) + "=" + Narrow(args[i]) + "\n";
    LocalFree(args);
  }
  return WriteRecord(path, record) ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "--serve") == 0) return Serve(argv[2], argv[3], argv[4], argv[5]);
  return RecordStart();
}
