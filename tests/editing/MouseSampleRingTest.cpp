// The sample ring and its readers: a full ring drops its oldest entry, the
// press's time search skips what came before it and in its tick, nothing
// recorded after the release is handed out, pen positions are smoothed by
// speed; and the sampler thread fills the ring while it runs and ends when
// asked.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/kernel/Thread.h"
#include "platform/user/Input.h"
#include "editing/MouseSample.h"
#include "editing/MouseSampleRing.h"
#include "editing/MouseSampler.h"
#include "editing/MouseTracker.h"

namespace {

class MouseSampleRingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ring_.SetUp();
    TheMouseReaderState() = MouseReaderState{};
  }
  void TearDown() override { TheMouseReaderState() = MouseReaderState{}; }

  void Record(std::initializer_list<uint32_t> times) {
    int16_t h = 0;
    for (uint32_t t : times) ring_.Record(t, 100, h++, int16_t(t & 0xFF));
  }

  MouseSampleRing ring_;
  MouseSample sample_;
};

TEST_F(MouseSampleRingTest, AFullRingDropsItsOldestEntry) {
  for (uint32_t t = 0; t < 2048; ++t) ring_.Record(t, 0, 0, 0);
  EXPECT_EQ(ring_.Unread(), 2047);
  EXPECT_EQ(ring_.entries[size_t(ring_.readIndex)].time, 1u);
}

// An entry of the press's own tick may have been taken before the press
// moved the pointer there (a quick move to the press): a stroke that started
// with it went back to where the pointer came from and painted a V.
TEST_F(MouseSampleRingTest, ThePressSearchKeepsOnlyWhatCameAfterIt) {
  constexpr uint32_t kPress = 5000;
  const struct {
    std::initializer_list<uint32_t> times;
    int unread;
    uint32_t first;
    const char* what;
  } cases[] = {
      {{4990, 5010}, 1, 5010, "earlier entries are skipped"},
      {{4990, 5000, 5000, 5001}, 1, 5001, "entries of the press's tick are skipped"},
      {{4990, 6800}, 1, 6800, "1,800 ticks after the press still counts"},
      {{4990, 6801}, 0, 0, "more than 1,800 ticks after counts as earlier"},
      {{}, 0, 0, "an empty ring"},
  };
  for (const auto& c : cases) {
    ring_.SetUp();
    Record(c.times);
    sample_.pressure = 0;
    ring_.FindSince(sample_, kPress);
    EXPECT_EQ(ring_.Unread(), c.unread) << c.what;
    EXPECT_EQ(TheMouseReaderState().ringWasLive, c.unread > 0) << c.what;
    if (c.unread > 0) {
      EXPECT_EQ(ring_.entries[size_t(ring_.readIndex)].time, c.first) << c.what;
      EXPECT_EQ(sample_.pressure, int16_t(c.first & 0xFF)) << c.what;
    } else {
      EXPECT_EQ(sample_.pressure, 255) << c.what << ": full pressure without a tablet";
    }
    EXPECT_EQ(ring_.recording, 1) << c.what;
  }
}

TEST_F(MouseSampleRingTest, NothingRecordedAfterTheReleaseIsHandedOut) {
  Record({5000, 5001, 5003});
  ShortPoint point;
  int16_t pressure = 0;
  ASSERT_TRUE(ring_.TakeNext(sample_, point, pressure));
  EXPECT_EQ(point.h, 0);
  EXPECT_EQ(sample_.isCurrent, 0);  // two more wait
  TheMouseReaderState().releaseCutoffTime = 5001;
  ASSERT_TRUE(ring_.TakeNext(sample_, point, pressure));
  EXPECT_EQ(point.h, 1);
  EXPECT_EQ(sample_.isCurrent, 0);  // never current after the release
  EXPECT_FALSE(ring_.TakeNext(sample_, point, pressure));
  EXPECT_EQ(ring_.Unread(), 1);
}

TEST_F(MouseSampleRingTest, WithoutACutOffTheLastEntryIsCurrentAndAnEmptyRingRepeatsIt) {
  Record({5000});
  TheMouseReaderState().ringWasLive = true;
  ShortPoint point;
  int16_t pressure = 0;
  ASSERT_TRUE(ring_.TakeNext(sample_, point, pressure));
  EXPECT_EQ(sample_.isCurrent, 1);
  ASSERT_TRUE(ring_.TakeNext(sample_, point, pressure));
  EXPECT_EQ(point, (ShortPoint{100, 0}));
  EXPECT_EQ(sample_.isCurrent, 1);
}

TEST_F(MouseSampleRingTest, SmoothedPenPositionsMoveBySpeed) {
  const struct {
    int16_t gap;
    int32_t moved;  // 1/256 pixel
  } cases[] = {{10, 1280}, {1, 16}, {-10, -1280}};
  for (const auto& c : cases) {
    ring_.SetUp();
    MouseReaderState& state = TheMouseReaderState();
    state = MouseReaderState{};
    state.releaseCutoffTime = 9000;  // released later: the entry below is handed out
    ring_.Record(100, 0, c.gap, 255);
    LongPoint position;
    int16_t pressure = 0;
    ASSERT_TRUE(ring_.NextSmoothed(sample_, position, pressure)) << c.gap;
    EXPECT_EQ(position, (LongPoint{0, c.moved})) << c.gap;
    EXPECT_EQ(state.smoothedPenPosition, position) << c.gap;
  }
}

TEST(MouseSampleTest, PenPositionsRoundToWholePixels) {
  const struct {
    int32_t pen;
    int16_t pixel;
  } cases[] = {{128, 0}, {129, 1}, {-128, -1}, {-127, 0}, {256 * 7 + 200, 8}};
  for (const auto& c : cases) EXPECT_EQ(PenToScreenPixel(c.pen), c.pixel) << c.pen;
}

TEST(MouseTrackerTest, ShiftKeepsAMoveOnAnAxisOrADiagonal) {
  const struct {
    LongPoint in, out;
  } cases[] = {{{3, 10}, {0, 10}}, {{10, 3}, {10, 0}}, {{7, 5}, {5, 5}}, {{-7, 5}, {-5, 5}},
               {{5, -7}, {5, -5}}, {{0, 0}, {0, 0}}};
  for (const auto& c : cases)
    EXPECT_EQ(ConstrainToAxisOrDiagonal(c.in), c.out) << "(" << c.in.v << ", " << c.in.h << ")";
}

TEST(MouseSamplerTest, TheThreadRecordsWhileResumedAndEndsWhenStopped) {
  MouseSampleRing ring;
  ring.SetUp();
  const int threadsBefore = RunningThreadCount();
  ASSERT_EQ(MouseSampler::Start(&ring), 0);
  ASSERT_TRUE(MouseSampler::IsRunning());
  EXPECT_EQ(ring.Unread(), 0);  // paused until a drag resumes it
  SetCursorPos(7, 9);
  MouseSampler::Resume();
  int unread = 0;
  for (int i = 0; i < 200 && unread == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    MouseSampler::Pause();
    unread = ring.Unread();
    MouseSampler::Resume();
  }
  MouseSampler::Pause();
  ASSERT_GT(unread, 0);
  EXPECT_EQ(ring.entries[size_t(ring.readIndex)].v, 9);
  EXPECT_EQ(ring.entries[size_t(ring.readIndex)].h, 7);
  // A paused sampler records nothing more.
  const int paused = ring.Unread();
  MouseSampler::Resume();
  MouseSampler::Pause();
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_LE(ring.Unread(), paused + 1);
  MouseSampler::Stop(&ring);
  EXPECT_FALSE(MouseSampler::IsRunning());
  EXPECT_EQ(RunningThreadCount(), threadsBefore);
  SetCursorPos(0, 0);
}

}  // namespace
