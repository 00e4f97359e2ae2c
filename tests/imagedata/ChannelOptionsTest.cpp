// The channel option records of the preferences file and the quick mask's
// kind flipped.
#include <gtest/gtest.h>

#include "framework/prefs/PrefsUnit.h"
#include "imagedata/document/ChannelOptions.h"
#include "tests/color/StreamBytes.h"
#include "tests/imagedata/DocumentDigest.h"

namespace {

// The three default records outlive a single test, so they are reset after each one; otherwise the
// values one test leaves behind would become the starting values of the next.
class ChannelOptionsTest : public CommandTest {
 protected:
  void TearDown() override {
    ResetChannelDefaultRecords();
    CommandTest::TearDown();
  }
};

TEST_F(ChannelOptionsTest, DefaultRecordsRoundTripThroughThePreferencesBlock) {
  TPrefsUnit& unit = ChannelOptionsPrefsUnit();
  EXPECT_EQ(unit.Key(), FourCC("alph"));
  // No block: red at 50 % marking masked areas, all three.
  ASSERT_FALSE(CatchAnyFailure([&] { unit.ReadBlock(nullptr); }).raised);
  for (const ChannelInfo* record : {&ConversionDefaultRecord(), &QuickMaskDefaultRecord(), &ChannelDefaultRecord()}) {
    EXPECT_EQ(record->colour.k1, 65535);
    EXPECT_EQ(record->colour.k2, 0);
    EXPECT_EQ(record->opacity, 50);
    EXPECT_EQ(record->kind, 1);
  }
  // Written in the order conversion, quick mask, channel; names not kept.
  QuickMaskDefaultRecord().opacity = 70;
  // Each changed record gets a different change and the conversion record stays at its defaults,
  // so records read back in the wrong order would show.
  QuickMaskDefaultRecord().kind = 0;
  ChannelDefaultRecord().colour = TColorValue::RGB8(0, 0, 255);
  // The name is set only to be lost: the block stays at 3 x 14 = 42 bytes and the name is empty
  // after reading.
  ChannelDefaultRecord().SetName(CountedString("gone"));
  const std::vector<uint8_t> bytes = WrittenBytes([&](TStreamWriter& writer) { unit.WriteBlock(writer); });
  EXPECT_EQ(bytes.size(), size_t(3 * 14));
  // Without this reset the records would still hold the values just written, and the checks below
  // would pass even if reading did nothing.
  ResetChannelDefaultRecords();
  ASSERT_FALSE(ReadBytesWith(bytes, [&](TStreamReader& reader) { unit.ReadBlock(&reader); }).raised);
  EXPECT_EQ(QuickMaskDefaultRecord().opacity, 70);
  EXPECT_EQ(QuickMaskDefaultRecord().kind, 0);
  EXPECT_EQ(ChannelDefaultRecord().colour.k3, TColorValue::RGB8(0, 0, 255).k3);
  EXPECT_EQ(ChannelDefaultRecord().colour.k1, 0);
  EXPECT_TRUE(ChannelDefaultRecord().name.IsEmpty());
  EXPECT_EQ(ConversionDefaultRecord().opacity, 50);
}

// A block with an opacity no dialog gives or a kind that is neither:
// opacities are kept to 1..100 percent, unknown kinds mark masked areas.
TEST_F(ChannelOptionsTest, OutOfRangeOpacitiesAndKindsAreKeptToWhatTheDialogGives) {
  TPrefsUnit& unit = ChannelOptionsPrefsUnit();
  // The records take these values unchecked. There is no reset before reading, so the limits must
  // have been applied on the way through the block: -20 and 0 become 1, 32000 becomes 100, and
  // kinds 7 and -1 become 1, while the valid kind 0 stays.
  ConversionDefaultRecord().opacity = -20;
  ConversionDefaultRecord().kind = 7;
  QuickMaskDefaultRecord().opacity = 0;
  QuickMaskDefaultRecord().kind = 0;
  ChannelDefaultRecord().opacity = 32000;
  ChannelDefaultRecord().kind = -1;
  const std::vector<uint8_t> bytes = WrittenBytes([&](TStreamWriter& writer) { unit.WriteBlock(writer); });
  ASSERT_FALSE(ReadBytesWith(bytes, [&](TStreamReader& reader) { unit.ReadBlock(&reader); }).raised);
  EXPECT_EQ(ConversionDefaultRecord().opacity, 1);
  EXPECT_EQ(ConversionDefaultRecord().kind, 1);
  EXPECT_EQ(QuickMaskDefaultRecord().opacity, 1);
  EXPECT_EQ(QuickMaskDefaultRecord().kind, 0);
  EXPECT_EQ(ChannelDefaultRecord().opacity, 100);
  EXPECT_EQ(ChannelDefaultRecord().kind, 1);
}

TEST_F(ChannelOptionsTest, InvertingTheQuickMaskKindTwiceRestoresKindAndPlane) {
  TImageDocument* document = Document(30, 30, false);
  PlaneRef plane = Plane(document->BoundsRef());
  FillNoise(*plane, 4);
  // The test keeps its own reference to the plane it hands over. The later checks read through
  // that reference, so the inversion has to change this plane in place and not put another in the
  // document.
  ASSERT_FALSE(CatchAnyFailure([&] { document->EnterQuickMask(plane, QuickMaskDefaultRecord(), 1); }).raised);
  const int16_t index = document->QuickMaskChannelIndex();
  const Samples before = Rows(*plane);
  const int32_t kind = document->GetChannelInfo(index)->kind;
  ASSERT_FALSE(CatchAnyFailure([&] { InvertQuickMaskKind(*document); }).raised);
  EXPECT_NE(document->GetChannelInfo(index)->kind, kind);
  // The default record has to follow the document's channel, or the next quick mask would start
  // with the old kind.
  EXPECT_EQ(QuickMaskDefaultRecord().kind, document->GetChannelInfo(index)->kind);
  // The rows are 30 samples wide, so pixel (3, 3) is sample 93.
  EXPECT_EQ(plane->GetPixel(3, 3), 255 - before[3 * 30 + 3]);
  // 255 - (255 - x) is x for every byte, so the second inversion must restore the plane exactly.
  ASSERT_FALSE(CatchAnyFailure([&] { InvertQuickMaskKind(*document); }).raised);
  EXPECT_EQ(document->GetChannelInfo(index)->kind, kind);
  EXPECT_EQ(Rows(*plane), before);
}

}  // namespace
