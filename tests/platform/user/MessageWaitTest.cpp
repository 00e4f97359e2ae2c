// The waiting message queue sleeps: a timer comes when it is due, a message
// posted from another thread or a watched descriptor wakes it, and the wait
// costs no processor time.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/kernel/Clock.h"
#include "platform/user/DescriptorWatch.h"
#include "platform/user/Message.h"
#include "platform/user/Timer.h"
#include "platform/user/WindowManager.h"

namespace {

using Clock = std::chrono::steady_clock;

// Processor time of this process, user and system.
double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class MessageWait : public testing::Test {
 protected:
  void SetUp() override {
    ResetWindowSystem();
    ClearMessageQueue();
    UseVirtualClock(false);
    WNDCLASS cls{};
    cls.lpfnWndProc = DefWindowProc;
    cls.lpszClassName = "MessageWaitTest";
    RegisterClass(&cls);
    window_ = CreateWindow("MessageWaitTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    ResetWindowSystem();
    ClearMessageQueue();
  }
  HWND window_ = nullptr;
};

TEST_F(MessageWait, TimersComeOnTimeWhileTheWaitCostsNoProcessorTime) {
  SetTimer(window_, 1, 100, nullptr);
  const double before = ProcessorSeconds();
  const Clock::time_point start = Clock::now();
  MSG m{};
  for (int ticks = 0; ticks < 5;) {
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    if (m.message == WM_TIMER) ++ticks;
  }
  const double waited = std::chrono::duration<double>(Clock::now() - start).count();
  const double used = ProcessorSeconds() - before;
  KillTimer(window_, 1);
  EXPECT_GE(waited, 0.5);
  EXPECT_LT(waited, 2.0);
  // A queue that polled would use about as much processor time as it waited.
  EXPECT_LT(used, waited * 0.2) << "used " << used << " s of processor time in " << waited << " s";
}

TEST_F(MessageWait, AMessageFromAnotherThreadOrAWatchedDescriptorWakesTheSleepingQueue) {
  MSG m{};
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    PostMessage(window_, WM_USER + 1, 7, 0);
  });
  Clock::time_point start = Clock::now();
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  poster.join();
  EXPECT_EQ(m.message, WM_USER + 1u);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int calls = 0;
  WatchDescriptor(fds[0], [&] {
    char byte;
    if (read(fds[0], &byte, 1) == 1) ++calls;
    PostMessage(window_, WM_USER + 2, 0, 0);
  });
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const char byte = 1;
    EXPECT_EQ(write(fds[1], &byte, 1), 1);
  });
  start = Clock::now();
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  writer.join();
  UnwatchDescriptor(fds[0]);
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(m.message, WM_USER + 2u);
  EXPECT_EQ(calls, 1);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

// A wait that only another thread could end is reported after the time set,
// and the wait goes on with whatever the report did; a thread's message still
// ends it before then.
TEST_F(MessageWait, AWaitNothingCanEndIsReported) {
  int reports = 0;
  const StuckWaitHandler previous = SetStuckWaitHandler({[&] {
                                                           ++reports;
                                                           PostMessage(window_, WM_USER + 3, 0, 0);
                                                         },
                                                         50});
  MSG m{};
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_USER + 3u);
  EXPECT_EQ(reports, 1);

  std::thread poster([&] { PostMessage(window_, WM_USER + 4, 0, 0); });
  SetStuckWaitHandler({[&] { ++reports; }, 10000});
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  poster.join();
  EXPECT_EQ(m.message, WM_USER + 4u);
  EXPECT_EQ(reports, 1);
  SetStuckWaitHandler(previous);
}

}  // namespace
