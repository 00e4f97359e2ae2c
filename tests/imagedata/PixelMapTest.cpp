// Pixel maps: copies between planes and buffers, margins, interleaved and
// transposed layouts.
#include <gtest/gtest.h>

#include <thread>

#include "imagedata/PixelMap.h"
#include "tests/imagedata/PlaneTestSupport.h"

namespace {

class PixelMapTest : public PlaneTest {
 protected:
  static PixelMapRef Map(const LongRect& bounds, int16_t depth = 8, int32_t rowBytes = 0) {
    PixelMapRef map;
    EXPECT_FALSE(CatchAnyFailure([&] { NewPixelMap(map, bounds, rowBytes, depth); }).raised);
    return map;
  }
  // The byte at (v, h) of an 8-bit map.
  static uint8_t At(TPixelMap& map, int32_t v, int32_t h) {
    const uint8_t value = *(map.Lock(), map.PixelAddress(v, h));
    map.Unlock();
    return value;
  }
};

TEST_F(PixelMapTest, MarginModes) {
  PlaneRef plane = Plane({10, 10, 20, 20});
  const Samples noise = FillNoise(*plane, 7);
  auto sample = [&](int32_t v, int32_t h) { return noise[size_t((v - 10) * 10 + (h - 10))]; };
  const LongRect around{5, 0, 25, 30};

  PixelMapRef map = Map(around);
  map->SetMarginMode(kMarginRepeat);
  ASSERT_FALSE(CatchAnyFailure([&] { map->CopyFromChannel(plane); }).raised);
  // Each row is extended sideways, then the edge rows up and down: corners
  // take the corner pixel.
  for (int32_t v = around.top; v < around.bottom; ++v)
    for (int32_t h = around.left; h < around.right; ++h)
      ASSERT_EQ(At(*map, v, h), sample(std::clamp(v, 10, 19), std::clamp(h, 10, 19))) << v << "," << h;

  for (int16_t mode : {int16_t(0), int16_t(kMarginLeave)}) {
    map->Fill(77);
    map->SetMarginMode(mode);
    ASSERT_FALSE(CatchAnyFailure([&] { map->CopyFromChannel(plane); }).raised);
    const uint8_t outside = mode == 0 ? 0 : 77;
    for (int32_t v = around.top; v < around.bottom; ++v)
      for (int32_t h = around.left; h < around.right; ++h) {
        const bool inside = v >= 10 && v < 20 && h >= 10 && h < 20;
        ASSERT_EQ(At(*map, v, h), inside ? sample(v, h) : outside) << mode << ": " << v << "," << h;
      }
  }

  // Wholly to the right of the plane: the plane's last column everywhere.
  PixelMapRef right = Map({10, 40, 20, 46});
  right->SetMarginMode(kMarginRepeat);
  ASSERT_FALSE(CatchAnyFailure([&] { right->CopyFromPlane(*plane); }).raised);
  for (int32_t v = 10; v < 20; ++v)
    for (int32_t h = 40; h < 46; ++h) ASSERT_EQ(At(*right, v, h), sample(v, 19)) << v << "," << h;
}

TEST_F(PixelMapTest, InterleavedRoundTripAndDepths) {
  const LongRect bounds{0, 0, 140, 300};  // several tiles across and down
  PixelMapRef rgb = Map(bounds, 8, 3 * 300);
  {
    uint8_t* p = rgb->Lock();
    for (int32_t i = 0; i < 3 * 300 * 140; ++i) p[i] = uint8_t(i * 7 + i / 900);
    rgb->Unlock();
  }
  PlaneRef planes[3] = {Plane(bounds), Plane(bounds), Plane(bounds)};
  ASSERT_FALSE(CatchAnyFailure([&] {
    for (int c = 0; c < 3; ++c) rgb->CopyToChannelAt(planes[c], 3, c);
  }).raised);
  EXPECT_EQ(planes[1]->GetPixel(0, 0), uint8_t(1 * 7));
  EXPECT_EQ(planes[2]->GetPixel(1, 2), uint8_t((900 + 8) * 7 + 1));
  PixelMapRef back = Map(bounds, 8, 3 * 300);
  ASSERT_FALSE(CatchAnyFailure([&] {
    for (int c = 0; c < 3; ++c) back->CopyFromChannelAt(planes[c], 3, c);
  }).raised);
  const uint8_t* a = rgb->Lock();
  const uint8_t* b = back->Lock();
  EXPECT_TRUE(std::equal(a, a + 3 * 300 * 140, b));
  rgb->Unlock();
  back->Unlock();

  // A 16-bit plane gives its high-order bytes to an 8-bit map; a reversed
  // 16-bit buffer holds each sample low byte first.
  PlaneRef deep = Plane({0, 0, 4, 4}, 16);
  SetRows(*deep, {0, 0, 1, 4}, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
  PixelMapRef narrow = Map({0, 0, 1, 4});
  ASSERT_FALSE(CatchAnyFailure([&] { narrow->CopyFromChannel(deep); }).raised);
  EXPECT_EQ(At(*narrow, 0, 0), 0x12);
  EXPECT_EQ(At(*narrow, 0, 3), 0xDE);
  uint8_t reversed[8] = {};
  ASSERT_FALSE(CatchAnyFailure([&] {
    CopyPlaneToBuffer(*deep, {{0, 0, 1, 4}, reversed, 8, 16, true}, 1, kMarginLeave, false, false);
  }).raised);
  EXPECT_EQ(reversed[0], 0x34);
  EXPECT_EQ(reversed[1], 0x12);
  EXPECT_EQ(reversed[7], 0xDE);
  // An 8-bit buffer widens into a 16-bit plane (v x 257).
  uint8_t bytes[4] = {1, 2, 3, 0xFF};
  ASSERT_FALSE(CatchAnyFailure([&] { CopyBufferToPlane({{1, 0, 2, 4}, bytes, 4, 8, false}, *deep, 1, false, false); }).raised);
  EXPECT_EQ(Rows(*deep, {1, 0, 2, 4}), (Samples{1, 1, 2, 2, 3, 3, 0xFF, 0xFF}));
}

TEST_F(PixelMapTest, TransposedCopies) {
  PlaneRef plane = Plane({0, 0, 10, 10});
  plane->FillAll(0);
  // A 3 x 5 area of the plane: row r, column c holds 10 r + c.
  Samples area(15);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c) area[size_t(r * 5 + c)] = uint8_t(10 * r + c);
  SetRows(*plane, {2, 4, 5, 9}, area);
  // The buffer's rows are the plane's columns: 5 rows of 3.
  PixelMapRef map = Map({4, 2, 9, 5});
  ASSERT_FALSE(CatchAnyFailure([&] { map->CopyFromChannelTransposed(plane, true); }).raised);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(At(*map, 4 + c, 2 + r), 10 * r + c) << r << "," << c;
  // And back into another plane.
  PlaneRef other = Plane({0, 0, 10, 10});
  other->FillAll(0);
  ASSERT_FALSE(CatchAnyFailure([&] { map->CopyToChannelTransposed(other, true); }).raised);
  EXPECT_EQ(Rows(*other, {2, 4, 5, 9}), area);
  EXPECT_EQ(other->GetPixel(1, 4), 0);
}

TEST_F(PixelMapTest, UniformTilesArriveAsFills) {
  PlaneRef plane = Plane({0, 0, 300, 256});
  plane->FillAll(42);
  PixelMapRef map = Map({0, 0, 300, 256});
  Accessed().clear();
  ASSERT_FALSE(CatchAnyFailure([&] { map->CopyFromChannel(plane); }).raised);
  EXPECT_TRUE(Accessed().empty()) << "uniform tiles are never locked";
  EXPECT_EQ(At(*map, 299, 255), 42);
  EXPECT_EQ(At(*map, 0, 0), 42);
}

}  // namespace

// A band's tiles locked on this thread take rows stored from several threads
// at once, as CopyBufferToPlane would store them; rows outside the band stay.
// Locked for reading, they give rows as CopyPlaneToBuffer would.
TEST_F(PixelMapTest, LockedBandTakesRowsFromSeveralThreads) {
  for (int16_t depth : {int16_t(8), int16_t(16)}) {
    SCOPED_TRACE(depth);
    const LongRect bounds{3, 5, 303, 305};  // several tiles across and down
    const int32_t sampleBytes = depth / 8, rowBytes = 2 * 300 * sampleBytes;
    std::vector<uint8_t> pixels(size_t(rowBytes) * 300);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 13 + i / 777);
    PlaneRef expected = Plane(bounds, depth), stored = Plane(bounds, depth);
    const Samples before = FillNoise(*stored, 5);
    FillNoise(*expected, 5);
    const LongRect band{40, 0, 200, 400};  // reaches past the sides
    const PixelBuffer whole{bounds, pixels.data() + sampleBytes, rowBytes, depth, depth == 16};
    ASSERT_FALSE(CatchAnyFailure([&] {
      CopyBufferToPlane(PixelBuffer{{40, 5, 200, 305}, whole.base + 37 * rowBytes, rowBytes, depth, depth == 16},
                        *expected, 2, false, false);
      TPlaneBandLock lock(*stored, band, true);
      EXPECT_EQ(lock.Band(), (LongRect{40, 5, 200, 305}));
      std::vector<std::thread> threads;
      for (int32_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
          // Buffers of 7 rows each, some reaching outside the band.
          for (int32_t top = 30 + 7 * t; top < 210; top += 28) {
            const PixelBuffer rows{{top, 5, top + 7, 305}, whole.base + (top - 3) * rowBytes, rowBytes, depth,
                                   depth == 16};
            lock.Store(rows, 2);
          }
        });
      for (auto& thread : threads) thread.join();
    }).raised);
    EXPECT_EQ(Rows(*stored), Rows(*expected));
    EXPECT_EQ(Rows(*stored, {3, 5, 40, 305}), Samples(before.begin(), before.begin() + 37 * 300 * sampleBytes));
  
    // Fetched back by several threads, a uniform tile among them.
    const LongRect corner{3, 5, 120, 160};  // covers the first tile
    ASSERT_FALSE(CatchAnyFailure([&] { stored->FillRect(corner, 0x5A); }).raised);
    std::vector<uint8_t> fetched(pixels.size(), 1), copied(pixels.size(), 1);
    ASSERT_FALSE(CatchAnyFailure([&] {
      CopyPlaneToBuffer(*stored, PixelBuffer{bounds, copied.data() + sampleBytes, rowBytes, depth, depth == 16}, 2,
                        kMarginLeave, false, false);
      TPlaneBandLock lock(*stored, bounds, false);
      std::vector<std::thread> threads;
      for (int32_t t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
          for (int32_t top = 3 + 11 * t; top < 303; top += 33) {
            const int32_t bottom = std::min(top + 11, 303);
            lock.Fetch(PixelBuffer{{top, 5, bottom, 305}, fetched.data() + sampleBytes + (top - 3) * rowBytes,
                                   rowBytes, depth, depth == 16},
                       2);
          }
        });
      for (auto& thread : threads) thread.join();
    }).raised);
    EXPECT_EQ(fetched, copied);
  }
}
