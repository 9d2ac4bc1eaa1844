// ov_window_probe: how soon the program's window handles a posted message.
// Posts the "OttervanePing" message to the window titled "Ottervane" every
// 20 ms and waits for it to come back, until the window is gone; prints
// the count, the median, the 99th percentile and the largest delay in ms.
//   ov_window_probe.exe [seconds to find the window]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  const int findSeconds = argc > 1 ? std::atoi(argv[1]) : 30;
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
  for (LPARAM cookie = 1; IsWindow(target); ++cookie) {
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
    delays.push_back(static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart);
    Sleep(20);
  }
  if (delays.empty()) {
    std::fprintf(stderr, "no answer\n");
    return 1;
  }
  std::vector<double> sorted = delays;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  const double p99 = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
  std::printf("pings %zu median %.2f ms p99 %.2f ms max %.2f ms\n", sorted.size(), median, p99, sorted.back());
  return 0;
}
