/*
 * Checks block sums, averages and replication on small byte arrays, then gamma ramps on several
 * kinds of screen. The VideoSuite tests choose a screen depth first, since the answer of
 * FindGammaDevice depends on the device: 0 on deep screens, 1 on a palette screen, 3 once routines
 * for a gamma table are installed. Ramps hold 256 entries each for red, green and blue in turn.
 * Where a ramp is accepted, RestoreGamma follows and the device's table is compared with the one
 * found.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "pixels/RasterSuite.h"
#include "pixels/VideoSuite.h"
#include "platform/gdi/VirtualScreen.h"
#include "tests/pixels/PixelTestSupport.h"
#include "tests/toolbox/DrawingPortFixture.h"
#include "toolbox/PaletteRecord.h"

namespace {

class RasterSuite : public testing::Test {
 protected:
  static void SetUpTestSuite() { EnsurePixelRoutinesStarted(); }
};

TEST_F(RasterSuite, BlockSumsAndAverages) {
  // Two 2 x 2 blocks side by side: all 100, and 50, 100 with two whites.
  const uint8_t source[2][4] = {{100, 100, 50, 255}, {100, 100, 255, 100}};
  uint8_t out[2] = {};
  rast::SumBlocks::Call(&source[0][0], out, 1, 2, 4, 2, 2, 2);
  EXPECT_EQ(out[0], 144);  // 400 modulo 256
  // 50 + 255 + 255 + 100 = 660, which a byte keeps as 148.
  EXPECT_EQ(out[1], uint8_t(660));
  // One entry for each possible sum of four bytes, 0 to 1020, so the full sum is looked up before
  // it is cut to a byte; 660 / 4 = 165.
  std::vector<uint8_t> table(2 * 2 * 255 + 1);
  for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(i / 4);
  rast::SumBlocksThroughTable::Call(&source[0][0], out, 1, 2, 4, 2, 2, 2, table.data());
  EXPECT_EQ(out[0], 100);
  EXPECT_EQ(out[1], 165);
  const uint8_t counts[2] = {0, 2};
  out[0] = 7;
  // The count of 2 covers the samples that are not white: 660 less two whites is 150, and 150 / 2
  // = 75.
  rast::AverageBlocksOverWhite::Call(&source[0][0], out, counts, 1, 2, 4, 2, 2, 2, 2);
  EXPECT_EQ(out[0], 7);   // no count: left
  EXPECT_EQ(out[1], 75);  // the mean of 50 and 100
  // Each byte a 3 x 2 block.
  const uint8_t small[2] = {1, 2};
  uint8_t big[2][7];
  // Column 6 lies past the two blocks of three but inside the row stride of 7, so the 9 shows
  // whether the routine writes too far.
  for (auto& row : big) row[6] = 9;
  rast::ReplicateBlocks::Call(small, &big[0][0], 1, 2, 2, 7, 3, 2);
  for (const auto& row : big) {
    EXPECT_EQ(row[0], 1);
    EXPECT_EQ(row[2], 1);
    EXPECT_EQ(row[3], 2);
    EXPECT_EQ(row[5], 2);
    EXPECT_EQ(row[6], 9);
  }
}

class VideoSuite : public DrawingPortTest {
 protected:
  void SetUp() override {
    EnsurePixelRoutinesStarted();
    DrawingPortTest::SetUp();
  }
  void TearDown() override {
    DrawingPortTest::TearDown();
    // ScreenDepth may have left another depth behind, so the default screen is put back once the
    // drawing layer is down.
    VirtualScreen::Configure(VirtualScreen::kDefaultWidth, VirtualScreen::kDefaultHeight);
  }
  // The screen at another depth, with the drawing layer started over it.
  void ScreenDepth(int bits) {
    // The layer goes down before the screen changes under it.
    DrawingPortTest::TearDown();
    ASSERT_TRUE(VirtualScreen::Configure(VirtualScreen::kDefaultWidth, VirtualScreen::kDefaultHeight, bits));
    DrawingPortTest::SetUp();
  }
};

TEST_F(VideoSuite, NoAdjustableDeviceOnADeepScreen) {
  for (int bits : {16, 32}) {
    ScreenDepth(bits);
    // Starts at a value other than 0, so the check below proves that the routine wrote its answer.
    int16_t kind = 9;
    EXPECT_EQ(vide::FindGammaDevice::Call(nullptr, &kind), 0);
    EXPECT_EQ(kind, 0);
    std::array<uint8_t, 768> ramp{};
    EXPECT_FALSE(vide::ApplyRamp8::Call(ramp.data()));
    // With no device to ask, the ramp read back is the straight one, in which a level maps to
    // itself.
    vide::GetRamp8::Call(ramp.data());
    EXPECT_EQ(ramp[5], 5);
    EXPECT_EQ(ramp[256 + 200], 200);
    std::array<uint16_t, 768> table{};
    vide::GetGammaTable::Call(nullptr, table.data());
    EXPECT_EQ(table[512 + 255], 65535);
  }
}

TEST_F(VideoSuite, PaletteDeviceTakesRampsAndGetsItsPaletteBack) {
  ScreenDepth(8);
  std::array<uint16_t, 768> before{}, after{};
  VideoGetSystemPalette(nullptr, before.data());
  int16_t kind = 0;
  EXPECT_EQ(vide::FindGammaDevice::Call(nullptr, &kind), 1);
  std::array<uint8_t, 768> ramp{};
  vide::GetRamp8::Call(ramp.data());
  // An 8-bit ramp entry is the high byte of the 16-bit palette entry.
  for (int i = 0; i < 768; ++i) ASSERT_EQ(ramp[size_t(i)], before[size_t(i)] >> 8) << i;
  // A darkening ramp changes the palette; restoring gives it back.
  std::array<uint8_t, 768> dark{};
  for (int i = 0; i < 768; ++i) dark[size_t(i)] = uint8_t((i & 255) / 2);
  EXPECT_TRUE(vide::ApplyRamp8::Call(dark.data()));
  VideoGetSystemPalette(nullptr, after.data());
  // The dark ramp maps level 100 to 100 / 2 = 50.
  EXPECT_EQ(after[100] >> 8, 50);
  vide::RestoreGamma::Call();
  VideoGetSystemPalette(nullptr, after.data());
  EXPECT_EQ(after, before);
}

// A device with its own gamma table, as an extension module describes one:
// ramps are composed with the table found, and the table comes back.
TEST_F(VideoSuite, GammaTableDeviceComposesRampsWithTheTableFound) {
  ScreenDepth(32);
  // Static, so the lambdas below reach it without a capture.
  static std::array<uint16_t, 768> deviceTable;
  for (int i = 0; i < 768; ++i) deviceTable[size_t(i)] = uint16_t(65535 - (i & 255) * 257);  // inverted
  // The cells outlast this test, so the routines found in them are kept and put back at the end.
  const auto has = vide::HasGammaTable::Current();
  const auto get = vide::GetGammaTable::Current();
  const auto set = vide::SetGammaTable::Current();
  vide::HasGammaTable::Install([](void*) { return true; });
  vide::GetGammaTable::Install([](void*, uint16_t* table) { std::copy(deviceTable.begin(), deviceTable.end(), table); });
  vide::SetGammaTable::Install([](void*, const uint16_t* table) { std::copy(table, table + 768, deviceTable.begin()); });
  // A copy, because the SetGammaTable installed above overwrites deviceTable.
  const std::array<uint16_t, 768> found = deviceTable;
  int16_t kind = 0;
  EXPECT_EQ(vide::FindGammaDevice::Call(nullptr, &kind), 3);
  std::array<uint8_t, 768> ramp{};
  for (int i = 0; i < 768; ++i) ramp[size_t(i)] = uint8_t(i < 256 ? 255 - i : i & 255);  // red reversed
  EXPECT_TRUE(vide::ApplyRamp8::Call(ramp.data()));
  EXPECT_EQ(deviceTable[0], 0);                // red 0 -> level 255 of the found table
  // The green and blue ramps are straight, so their entries stay inverted as found.
  EXPECT_EQ(deviceTable[256 + 10], found[256 + 10]);
  EXPECT_EQ(deviceTable[512 + 200], 65535 - 200 * 257);
  vide::RestoreGamma::Call();
  EXPECT_EQ(deviceTable, found);
  vide::HasGammaTable::Install(has);
  vide::GetGammaTable::Install(get);
  vide::SetGammaTable::Install(set);
}

}  // namespace
