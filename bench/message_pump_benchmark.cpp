// Round trip of one report to an idle receiver, as a download thread sends
// it after every 512 bytes: a heap copy of the record, the send, the
// handler taking and freeing the copy, and the answer.
#include <benchmark/benchmark.h>

#include <thread>

#include "engine/report.h"
#include "platform/message_pump.h"

namespace ov {
namespace {

class WindowLike : public MessageHandler {
 public:
  intptr_t HandleMessage(uint32_t message, uintptr_t, intptr_t lParam) override {
    if (IsRecordReport(message)) {
      auto rec = TakeReportRecord(lParam);
      bytes += rec->bytesReceived;
    }
    return 1;
  }
  uint64_t bytes = 0;
};

void BM_ReportRoundTrip(benchmark::State& state) {
  WindowLike handler;
  MessagePump pump(&handler);
  std::thread receiver([&] { pump.Run(); });  // idle, as the window between reports
  FetchRecord record;
  record.window = &pump;
  record.bytesReceived = 512;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Report(WM_TASK_PROGRESS, record));
  }
  pump.Quit();
  receiver.join();
}
BENCHMARK(BM_ReportRoundTrip);

// Four download threads reporting to one receiver, each waiting its turn.
WindowLike* g_handler = nullptr;
MessagePump* g_pump = nullptr;
std::thread* g_receiver = nullptr;

void StartShared(const benchmark::State&) {
  g_handler = new WindowLike;
  g_pump = new MessagePump(g_handler);
  g_receiver = new std::thread([] { g_pump->Run(); });
}
void StopShared(const benchmark::State&) {
  g_pump->Quit();
  g_receiver->join();
  delete g_receiver;
  delete g_pump;
  delete g_handler;
}

void BM_ReportRoundTripShared(benchmark::State& state) {
  FetchRecord record;
  record.window = g_pump;
  record.bytesReceived = 512;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Report(WM_TASK_PROGRESS, record));
  }
}
BENCHMARK(BM_ReportRoundTripShared)->Threads(4)->Setup(StartShared)->Teardown(StopShared)->UseRealTime();

}  // namespace
}  // namespace ov
