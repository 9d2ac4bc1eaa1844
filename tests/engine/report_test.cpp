#include "engine/report.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "common/text_helpers.h"
#include "engine/task.h"
#include "platform/message_pump.h"
#include "platform/thread.h"
#include "tests/support/recording_receiver.h"

namespace ov {
namespace {

using testing::RecordingReceiver;

FetchRecord RecordFor(MessageTarget* target, const char* path, uint32_t bytes) {
  FetchRecord r;
  r.window = target;
  r.threadId = 77;
  CopyField(r.path, path);
  r.bytesReceived = bytes;
  return r;
}

TEST(Report, ZeroAnswerStopsOnlyRequestAndProgress) {
  RecordingReceiver rx;
  rx.answer = 0;
  MessagePump pump(&rx);
  const FetchRecord r = RecordFor(&pump, "/p", 1);
  EXPECT_FALSE(Report(WM_TASK_REQUEST, r));
  EXPECT_FALSE(Report(WM_TASK_PROGRESS, r));
  EXPECT_TRUE(Report(WM_TASK_STORED, r));
  EXPECT_TRUE(Report(WM_TASK_CONNECTED, r));
  rx.answer = 1;
  EXPECT_TRUE(Report(WM_TASK_PROGRESS, r));
  ASSERT_EQ(rx.Reports().size(), 5u);
  EXPECT_EQ(rx.Reports()[0].threadId, 77u);
}

TEST(Report, ReceiverThatNeverAnswersDoesNotStopTheThread) {
  // The receiver's thread is stuck in a message for longer than the time-out.
  RecordingReceiver rx;
  MessagePump pump(&rx);
  Event stuck(EventReset::Manual), release(EventReset::Manual);
  std::thread holder([&] {
    auto hold = pump.Lock();
    stuck.Set();
    release.Wait(kWaitInfinite);
  });
  ASSERT_TRUE(stuck.Wait(5000));
  const auto start = std::chrono::steady_clock::now();
  rx.answer = 0;  // would stop the thread, were it ever delivered in time
  EXPECT_TRUE(Report(WM_TASK_PROGRESS, RecordFor(&pump, "/slow", 3)));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(4900));
  release.Set();
  holder.join();
  // The report was not dropped: the receiver's thread handles it later.
  EXPECT_EQ(pump.PumpFor(0), 1);
  ASSERT_EQ(rx.Reports().size(), 1u);
  EXPECT_EQ(rx.Reports()[0].path, "/slow");
}

TEST(Report, LateReceiverSeesTheValuesThatWereSent) {
  RecordingReceiver rx;
  MessagePump pump(&rx);
  std::thread receiver([&] { pump.Run(); });
  // The first report keeps the receiver busy for 6 s.
  rx.onReport = [](uint32_t, const FetchRecord& record) -> intptr_t {
    if (std::string(record.path) == "/busy") SleepMs(6000);
    return 1;
  };
  FetchRecord busy = RecordFor(&pump, "/busy", 0);
  std::thread first([&] { Report(WM_TASK_STORED, busy, 20000); });
  SleepMs(200);
  // This one times out after 5 s, and the thread reuses its record at once.
  FetchRecord r = RecordFor(&pump, "/first.htm", 512);
  EXPECT_TRUE(Report(WM_TASK_STORED, r));
  CopyField(r.path, "/reused-for-the-next-url");
  r.bytesReceived = 9999;
  r = FetchRecord{};
  first.join();
  while (pump.Pending() > 0) SleepMs(5);
  pump.Quit();
  receiver.join();
  ASSERT_EQ(rx.Reports().size(), 2u);
  EXPECT_EQ(rx.Reports()[1].path, "/first.htm");
  EXPECT_EQ(rx.Reports()[1].bytesReceived, 512u);
}

TEST(Report, WorkerEndedCarriesTheRecordAndAReportToAGoneWindowIsDropped) {
  RecordingReceiver rx;
  MessagePump pump(&rx);
  Task task;
  ReportWorkerEnded(&pump, 5, &task);
  ASSERT_EQ(rx.Ended().size(), 1u);
  EXPECT_EQ(rx.Ended()[0], &task);
  pump.Quit();
  // Failed sends free their copy (ASan would see the leak) and go on.
  EXPECT_TRUE(Report(WM_TASK_PROGRESS, RecordFor(&pump, "/gone", 0)));
}

}  // namespace
}  // namespace ov
