// The 'Finf' block of the built-in filters' settings: the defaults without
// a block, the order and size of the fields, clamping of values out of
// range and the reset of a damaged custom kernel.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "operations/filters/FilterSettings.h"
#include "toolbox/Memory.h"

namespace {

// The unit's block as it is written, and the unit read from bytes.
std::vector<uint8_t> Written(TFilterSettingsUnit& unit) {
  MemoryHandle handle = NewMemoryHandle(0);
  TStreamWriter* writer = NewHandleWriteStream(handle);
  unit.WriteBlock(*writer);
  writer->Free();
  const auto* data = static_cast<const uint8_t*>(HandleData(handle));
  std::vector<uint8_t> bytes(data, data + GetHandleLogicalSize(handle));
  DisposeMemoryHandle(handle);
  return bytes;
}

void Read(TFilterSettingsUnit& unit, const std::vector<uint8_t>& bytes) {
  MemoryHandle handle = NewMemoryHandle(int32_t(bytes.size()));
  std::memcpy(HandleData(handle), bytes.data(), bytes.size());
  TStreamReader* reader = NewHandleReadStream(handle);
  unit.ReadBlock(reader);
  reader->Free();
  DisposeMemoryHandle(handle);
}

TEST(FilterSettingsTest, NoBlockGivesTheDefaults) {
  TFilterSettingsUnit unit;
  unit.Settings().gaussianRadius = 77;
  unit.ReadBlock(nullptr);
  const FilterSettings& s = unit.Settings();
  EXPECT_EQ(s.gaussianRadius, 10) << "a radius of 1.0 pixel";
  EXPECT_EQ(s.embossAngle, 135);
  EXPECT_EQ(s.mosaicCell, 6);
  EXPECT_EQ(s.noiseAmount, 50);
  EXPECT_EQ(s.contourLevel, 128);
  EXPECT_EQ(s.customKernel.weights[12], 5);
  EXPECT_EQ(s.customKernel.weights[7], -1);
  EXPECT_EQ(s.preview[0], 1);
  EXPECT_EQ(s.positions[14].v, 0);
}

TEST(FilterSettingsTest, TheBlockRoundTripsAndValuesOutOfRangeAreClamped) {
  TFilterSettingsUnit unit;
  unit.ReadBlock(nullptr);
  // 26 fields before the flags, two of them 32-bit, three single bytes
  // and the 27 values of the kernel; 15 flags and 15 points.
  const std::vector<uint8_t> plain = Written(unit);
  EXPECT_EQ(plain.size(), size_t(2 * 21 + 4 * 2 + 2 + 2 * 27 + 15 + 15 * 4));
  unit.Settings().mosaicCell = 1;
  unit.Settings().gaussianRadius = 0;
  unit.Settings().diffuseMode = 9;
  unit.Settings().spareOffsetH = 40000;
  unit.Settings().positions[3] = {-12, 345};
  const std::vector<uint8_t> odd = Written(unit);
  Read(unit, odd);
  EXPECT_EQ(unit.Settings().mosaicCell, 2);
  EXPECT_EQ(unit.Settings().gaussianRadius, 1) << "read as 0.1 pixel";
  EXPECT_EQ(unit.Settings().diffuseMode, 3);
  EXPECT_EQ(unit.Settings().spareOffsetH, 30000);
  EXPECT_EQ(unit.Settings().positions[3].v, -12);
  EXPECT_EQ(unit.Settings().positions[3].h, 345);
}

TEST(FilterSettingsTest, ADamagedCustomKernelIsResetToTheDefault) {
  CustomKernelSettings kernel;
  kernel.weights[0] = 1000;
  EXPECT_EQ(ValidateCustomKernel(kernel), ErrorCode(uint16_t(39916)));
  EXPECT_EQ(kernel.weights, DefaultCustomKernel().weights);
  CustomKernelSettings good = DefaultCustomKernel();
  good.scale = 9999;
  good.offset = -9999;
  EXPECT_EQ(ValidateCustomKernel(good), 0);
}

}  // namespace
