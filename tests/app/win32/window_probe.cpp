// ov_window_probe: how soon the program's window handles a posted message.
// Posts the "OttervanePing" message to the window titled "Ottervane" every
// 20 ms and waits for it to come back, until the window is gone.  The first
// answer waits for the end of the window's start-up and is printed on its
// own; of the others it prints the count, the median, the 99th percentile
// and the largest delay in ms.  With a close file, the window is sent
// WM_CLOSE (as its title bar would) once that file exists, and the probe
// ends there.
//   ov_window_probe.exe [seconds to find the window] [close file]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  const int findSeconds = argc > 1 ? std::atoi(argv[1]) : 30;
  const char* closeFile = argc > 2 ? argv[2] : nullptr;
  const UINT ping = RegisterWindowMessageA("OttervanePing");
  HWND self = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  HWND target = nullptr;
  for (int i = 0; i < findSeconds * 10 && !target; ++i) {
    target = FindWindowA("VWindow", "Ottervane");
    if (!target) Sleep(100);
  }
  if (!target) {
    std::fprintf(stderr, "no window titled Ottervane\n");
    return 1;
  }
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> delays;
  bool closeSent = false;
  for (LPARAM cookie = 1; IsWindow(target); ++cookie) {
    if (closeFile && !closeSent && GetFileAttributesA(closeFile) != INVALID_FILE_ATTRIBUTES)
      closeSent = PostMessageA(target, WM_CLOSE, 0, 0) != 0;
    LARGE_INTEGER start, now;
    QueryPerformanceCounter(&start);
    if (!PostMessageA(target, ping, reinterpret_cast<WPARAM>(self), cookie)) break;
    bool answered = false;
    while (!answered && IsWindow(target)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLPOSTMESSAGE);
      MSG msg;
      while (PeekMessageA(&msg, self, 0, 0, PM_REMOVE))
        if (msg.message == ping && msg.lParam == cookie) answered = true;
    }
    if (!answered) break;
    QueryPerformanceCounter(&now);
    if (closeSent) break;  // what follows is the window's shutdown, not its run
    delays.push_back(static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart);
    Sleep(20);
  }
  if (delays.size() < 2) {
    std::fprintf(stderr, "no answer\n");
    return 1;
  }
  const double first = delays.front();
  std::vector<double> sorted(delays.begin() + 1, delays.end());
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  const double p99 = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
  std::printf("first %.2f ms, then pings %zu median %.2f ms p99 %.2f ms max %.2f ms\n", first, sorted.size(),
              median, p99, sorted.back());
  return 0;
}
