// Image-resource sections: reading blocks into the pending list, the checks
// that refuse damaged sections before anything is allocated, blocks built for
// a write, the size estimates and the resource links.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/FormatErrors.h"
#include "tests/color/StreamBytes.h"
#include "tests/formats/ResourceBytes.h"
#include "tests/formats/TestFormats.h"
#include "toolbox/EngineServices.h"
#include "toolbox/PageStoreInterface.h"

namespace {

std::vector<uint8_t> Bytes(const ResourceData& data) {
  std::span<const uint8_t> bytes = ResourceBytes(data);
  return {bytes.begin(), bytes.end()};
}

CaughtFailure ReadSection(TTestFormat& format, const std::vector<uint8_t>& bytes, int32_t length) {
  return ReadBytesWith(bytes, [&](TStreamReader& reader) { format.ReadImageResources(reader, length); },
                       kLittleEndian);
}

TEST(ImageResourceSectionTest, ASectionOfExactlyItsBlocksReadsEveryBlock) {
  const auto section = Joined({ResourceBlock(1005, {1, 2, 3}, "abc"), ResourceBlock(1006, {4, 5}, "ab"),
                               ResourceBlock(4000, {}, "", 0x41424344)});
  // A three-character name needs no padding, a two-character one a zero byte.
  EXPECT_EQ(section[6], 3);
  EXPECT_EQ(section[10], 0);  // the length follows the name at once
  EXPECT_EQ(section[6 + 14 + 6 + 3], 0);
  TTestFormat format;
  // The reader is left in the byte order it had.
  uint8_t orderAfter = 0;
  CaughtFailure caught = ReadBytesWith(section, [&](TStreamReader& reader) {
    format.ReadImageResources(reader, int32_t(section.size()));
    orderAfter = reader.SetByteOrder(kBigEndian);
  }, kLittleEndian);
  ASSERT_FALSE(caught.raised);
  EXPECT_EQ(orderAfter, kLittleEndian);
  ASSERT_EQ(format.CountPendingResources(), 3u);
  CountedString name;
  EXPECT_EQ(Bytes(format.TakeResource(FourCC("8RUZ"), 1005, &name)), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(name, "abc");
  EXPECT_EQ(Bytes(format.TakeResource(FourCC("8RUZ"), 1006, &name)), (std::vector<uint8_t>{4, 5}));
  EXPECT_EQ(name, "ab");
  EXPECT_EQ(format.TakeResource(FourCC("8RUZ"), 1006), nullptr);  // taken once
  // Any signature is accepted; the block keeps it as its type.
  EXPECT_NE(format.TakeResource(FourCC("ABCD"), 4000), nullptr);
  EXPECT_EQ(format.CountPendingResources(), 0u);
}

TEST(ImageResourceSectionTest, DamagedSectionsFailWith40486BeforeAllocating) {
  const auto block = ResourceBlock(1005, {1, 2, 3, 4});
  auto negative = block;
  negative[8] = 0xFF;  // the length's high byte: negative
  auto beyond = block;
  beyond[10] = 0x03;  // 1,000 bytes of data in a section that says it has them
  beyond[11] = 0xE8;
  auto huge = block;
  huge[8] = 0x7F;  // close to 2^31: the sum of length and name must not wrap
  huge[9] = huge[10] = huge[11] = 0xFF;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t length;
  } cases[] = {
      {"fewer than 12 bytes left after a block", Joined({block, {0, 0, 0, 0}}), int32_t(block.size() + 4)},
      {"a negative data length", negative, int32_t(negative.size())},
      {"a data length near 2^31", huge, int32_t(huge.size())},
      {"a block running past the section", block, int32_t(block.size() - 2)},
      {"data beyond the end of the stream", beyond, 1012},
      {"the last block's padding outside the section", ResourceBlock(1005, {1, 2, 3}), 15},
  };
  for (const Case& c : cases) {
    TTestFormat format;
    const int64_t reserveBefore = StandInPageStoreReserve();
    CaughtFailure caught = ReadSection(format, c.bytes, c.length);
    EXPECT_TRUE(caught.raised) << c.what;
    EXPECT_EQ(caught.error, kDamagedFileError) << c.what;
    EXPECT_EQ(StandInPageStoreReserve(), reserveBefore) << c.what;
  }
}

TEST(ImageResourceSectionTest, InlineBlocksAreBuiltAsTheyAreRead) {
  TTestFormat format;
  format.SetResourcesInline(true);
  const int64_t reserveBefore = StandInPageStoreReserve();
  format.WriteResourceBlock(ResourceDataFromBytes(std::vector<uint8_t>{9, 8, 7}), FourCC("8RUZ"), 1005,
                            CountedString("abc"));
  format.WriteResourceBlock(ResourceDataFromBytes(std::vector<uint8_t>{6, 5}), FourCC("8RUZ"), 1006,
                            CountedString());
  const auto expected = Joined({ResourceBlock(1005, {9, 8, 7}, "abc"), ResourceBlock(1006, {6, 5})});
  ASSERT_EQ(format.ResourceBufferSize(), int32_t(expected.size()));
  const uint8_t* buffer = HandleData(format.ResourceBuffer());
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + expected.size()), expected);
  // The buffer is charged to the image-cache budget until the work data goes.
  EXPECT_EQ(StandInPageStoreReserve(), reserveBefore + int64_t(expected.size()));
  format.ReleaseWorkData();
  EXPECT_EQ(format.ResourceBuffer(), nullptr);
  EXPECT_EQ(StandInPageStoreReserve(), reserveBefore);

  // Without inline resources the blocks go to the file's resource side,
  // which keeps nothing here.
  TTestFormat sideways;
  sideways.WriteResourceBlock(ResourceDataFromBytes(std::vector<uint8_t>{1}), FourCC("8RUZ"), 1005,
                              CountedString());
  EXPECT_EQ(sideways.ResourceBufferSize(), 0);
}

TEST(ImageResourceSectionTest, EstimatesCountBlocksAndEachResourceTypeOnce) {
  TTestFormat inlined;
  inlined.SetResourcesInline(true);
  inlined.AddBlockEstimate(FourCC("8RUZ"), 16, 0);  // 16 + 12
  inlined.AddBlockEstimate(FourCC("8RUZ"), 3, 3);   // 4 + 2 + 4 + 4 + 4
  EXPECT_EQ(inlined.InlineResourceSize(), 28 + 18);

  TTestFormat side;
  side.AddBlockEstimate(FourCC("8RUZ"), 100, 0);
  EXPECT_EQ(side.ResourceMinimum(), 100 + 16 + 8);
  side.AddBlockEstimate(FourCC("8RUZ"), 10, 2);  // a type already counted adds no 8
  EXPECT_EQ(side.ResourceMinimum(), 124 + 10 + 2 + 16);
  side.AddResourceEstimate(FourCC("PICT"), 1, INT32_MAX, 0);
  EXPECT_EQ(side.ResourceMinimum(), 152 + 1 + 16 + 8);
  EXPECT_EQ(side.ResourceMaximum(), INT32_MAX);  // capped, never wrapping
}

TEST(ImageResourceSectionTest, ResourcesTheFileCannotKeepAreConfirmedFirst) {
  auto& hooks = GetEngineServiceHooks();
  std::vector<int16_t> asked;
  int answer = 2;
  hooks.showAlertChecked = [&](int16_t alert) {
    asked.push_back(alert);
    return answer;
  };
  TTestFormat format;
  struct Block : TFormatResourceLink {
    void Apply(TBaseDocument*, TFileFormat&) override {}
    void Estimate(TBaseDocument*, TFileFormat& f) override {
      SetFormat(&f);
      AddBlockSize(FourCC("8RUZ"), 10, 0);
    }
    void Write(TBaseDocument*, TFileFormat&) override {}
  } link;
  EXPECT_FAILURE(0, format.EstimateWriteSize(nullptr));
  EXPECT_EQ(asked, std::vector<int16_t>{kResourcesLostAlert});
  answer = 1;
  format.EstimateWriteSize(nullptr);
  EXPECT_EQ(format.ResourceMinimum(), 0);
  EXPECT_EQ(format.ResourceMaximum(), 0);
  // An inline format estimates the same blocks without asking.
  asked.clear();
  format.SetResourcesInline(true);
  format.EstimateWriteSize(nullptr);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(format.InlineResourceSize(), 22);
  hooks.showAlertChecked = nullptr;
}

TEST(ImageResourceSectionTest, LinksAreAskedNewestFirstAndCarryTheirOwnBlocks) {
  std::vector<std::string> calls;
  struct Link : TFormatResourceLink {
    Link(std::vector<std::string>& c, std::string n, int16_t i) : calls(c), name(std::move(n)), id(i) {}
    void Apply(TBaseDocument*, TFileFormat& f) override {
      SetFormat(&f);
      ResourceData data = ImportResources(FourCC("8RUZ"), id, nullptr);
      calls.push_back("apply " + name + (data != nullptr ? " found" : " none"));
    }
    void Estimate(TBaseDocument*, TFileFormat& f) override {
      SetFormat(&f);
      AddBlockSize(FourCC("8RUZ"), 2, 0);
      calls.push_back("estimate " + name);
    }
    void Write(TBaseDocument*, TFileFormat& f) override {
      SetFormat(&f);
      WriteBlock(ResourceDataFromBytes(std::vector<uint8_t>{1, 2}), FourCC("8RUZ"), id, CountedString());
      calls.push_back("write " + name);
    }
    std::vector<std::string>& calls;
    std::string name;
    int16_t id;
  };
  Link older(calls, "older", 4001);
  Link newer(calls, "newer", 4002);
  TTestFormat format;
  format.SetResourcesInline(true);
  format.EstimateImageResources();
  format.PrepareImageResources();
  EXPECT_EQ(format.InlineResourceSize(), 2 * 14);
  EXPECT_EQ(format.ResourceBufferSize(), 2 * 14);
  // What was written reads back into the pending list and goes to its link.
  std::vector<uint8_t> written(HandleData(format.ResourceBuffer()),
                               HandleData(format.ResourceBuffer()) + format.ResourceBufferSize());
  TTestFormat reading;
  ASSERT_FALSE(ReadSection(reading, Joined({written, ResourceBlock(1, {})}), int32_t(written.size())).raised);
  reading.ApplyImageResourcesOnce();
  reading.ApplyImageResourcesOnce();  // once only
  EXPECT_EQ(calls, (std::vector<std::string>{"estimate newer", "estimate older", "write newer", "write older",
                                             "apply newer found", "apply older found"}));
  EXPECT_TRUE(reading.ResourcesApplied());
}

}  // namespace
