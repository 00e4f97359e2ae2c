// The compositing engine's cases at the edges: empty and opaque
// destinations, partial transparency, neutral colours, channel subsets,
// blend-if tables, the edge curve and copies through a mask.
#include <gtest/gtest.h>

#include "pixels/BlendSuite.h"
#include "tests/imagedata/CompositeTestSupport.h"

namespace {

constexpr LongRect kTile{0, 0, 128, 128};  // one tile of the 300 x 256 planes
constexpr LongRect kBounds{0, 0, 300, 256};

int Mul(int a, int b) { return (a * b + 127) / 255; }

TEST_F(CompositeTest, EmptyAndOpaqueDestinations) {
  struct Case {
    BlendMode mode;
    uint8_t transparency;
    bool changed;
  };
  // Behind over an opaque destination changes nothing; Behind and Normal
  // over an empty one copy the source and make the mask the transparency.
  for (const Case& c : {Case{kBlendBehind, 255, false}, Case{kBlendBehind, 0, true}, Case{kBlendNormal, 0, true}}) {
    ChannelPlanes source, destination;
    Fill(source, kBounds, {10, 20, 30});
    Fill(destination, kBounds, {200, 201, 202});
    const Samples noise = FillNoise(*source[1], 3);
    PlaneRef mask = Plane(kBounds);
    const Samples coverage = FillNoise(*mask, 4);
    PlaneRef t = Plane(kBounds);
    t->FillAll(c.transparency);
    Run({source, destination, PlaneRef(), t, c.mode}, kTile, [&](TCompositeState& s) {
      return s.CombineMask(255) && s.MaskValueAt(mask, false);
    });
    if (!c.changed) {
      EXPECT_TRUE(destination[1]->TileIsUniformWith(0, 0, 201)) << c.mode;
      EXPECT_TRUE(t->TileIsUniformWith(0, 0, 255)) << c.mode;
      continue;
    }
    EXPECT_EQ(Rows(*destination[1], kTile), Rows(*source[1], kTile)) << c.mode;
    EXPECT_TRUE(destination[0]->TileIsUniformWith(0, 0, 10)) << "a uniform source tile is filled, not copied";
    EXPECT_EQ(Rows(*t, kTile), Rows(*mask, kTile)) << c.mode;
    EXPECT_EQ(destination[2]->GetPixel(200, 5), 202) << "outside the rectangle nothing moves";
  }
}

TEST_F(CompositeTest, NormalAndClearOverPartialTransparency) {
  ChannelPlanes source, destination;
  Fill(source, kBounds, {100, 100, 100});
  Fill(destination, kBounds, {200, 200, 200});
  PlaneRef t = Plane(kBounds);
  t->FillAll(255);
  SetRows(*t, {0, 0, 1, 2}, {0, 255});
  // Mask 128 over an empty pixel: coverage 128 and the pure source colour;
  // over an opaque one: coverage 255 and a half mix.
  Run({source, destination, PlaneRef(), t, kBlendNormal}, kTile, [](TCompositeState& s) { return s.CombineMask(128); });
  EXPECT_EQ(Rows(*t, {0, 0, 1, 2}), (Samples{128, 255}));
  EXPECT_EQ(Rows(*destination[0], {0, 0, 1, 2}), (Samples{100, uint8_t(200 - Mul(100, 128))}));

  // Clear with a full mask empties the transparency and takes the source.
  Fill(destination, kBounds, {200, 200, 200});
  Run({source, destination, PlaneRef(), t, kBlendClear}, kTile);
  EXPECT_TRUE(t->TileIsUniformWith(0, 0, 0));
  EXPECT_TRUE(destination[2]->TileIsUniformWith(0, 0, 100));
  // A uniform mask 128 over opaque pixels leaves 127 and the colour as it was.
  t->FillAll(255);
  Fill(destination, kBounds, {200, 200, 200});
  Run({source, destination, PlaneRef(), t, kBlendClear}, kTile, [](TCompositeState& s) { return s.CombineMask(128); });
  EXPECT_TRUE(t->TileIsUniformWith(0, 0, 127));
  EXPECT_TRUE(destination[0]->TileIsUniformWith(0, 0, 200));
  // Clear over an empty destination does nothing at all.
  t->FillAll(0);
  Run({source, destination, PlaneRef(), t, kBlendClear}, kTile);
  EXPECT_TRUE(destination[0]->TileIsUniformWith(0, 0, 200));
}

// Counts the calls of the multiply kernel.
int gMultiplyCalls = 0;
void CountingMultiply(const BlendParams* params) {
  ++gMultiplyCalls;
  MultiplyKernel(params);
}

TEST_F(CompositeTest, NeutralColoursUnderTransparency) {
  ChannelPlanes source, destination;
  Fill(source, kBounds, {60, 255, 255});
  Fill(destination, kBounds, {200, 200, 200});
  SetRows(*destination[0], {0, 0, 1, 2}, {7, 200});
  PlaneRef t = Plane(kBounds);
  t->FillAll(255);
  SetRows(*t, {0, 0, 1, 3}, {0, 100, 255});
  gMultiplyCalls = 0;
  blnd::MultiplyKernel::Install(&CountingMultiply);
  Run({source, destination, PlaneRef(), t, kBlendMultiply}, kTile);
  blnd::MultiplyKernel::Install(&MultiplyKernel);
  // An empty pixel is white before the multiply: it takes the source colour.
  EXPECT_EQ(destination[0]->GetPixel(0, 0), 60);
  // White sources skip the kernel, but the partly covered pixel is still
  // moved toward white by its coverage (and, now opaque, stays so).
  EXPECT_EQ(gMultiplyCalls, 1) << "only the red tile calls the kernel";
  EXPECT_EQ(destination[1]->GetPixel(0, 1), 255 - Mul(55, 100));
  EXPECT_EQ(destination[1]->GetPixel(0, 2), 200);
  EXPECT_EQ(Rows(*t, {0, 0, 1, 3}), (Samples{255, 255, 255}));
}

TEST_F(CompositeTest, ColourModesFollowTheChannelsPresent) {
  // Only red in both sets: Hue blends red as Normal.
  ChannelPlanes source, destination;
  source[0] = Plane(kBounds);
  source[0]->FillAll(90);
  Fill(destination, kBounds, {10, 20, 30});
  Run({source, destination, PlaneRef(), PlaneRef(), kBlendHue}, kTile, [](TCompositeState& s) { return s.CombineMask(255); });
  EXPECT_TRUE(destination[0]->TileIsUniformWith(0, 0, 90));
  EXPECT_TRUE(destination[1]->TileIsUniformWith(0, 0, 20));

  // Lab Multiply darkens L and blends a and b with Overlay around 128.
  ChannelPlanes lab, under;
  Fill(lab, kBounds, {128, 200, 60});
  Fill(under, kBounds, {200, 100, 150});
  ChannelKernelTable table;
  SetupChannelKernels(table, kBlendMultiply, kModeLab, 7);
  EXPECT_EQ(table.kernels[1], blnd::OverlayKernel::Current());
  EXPECT_EQ(table.skipValue[2], 128);
  Run({lab, under, PlaneRef(), PlaneRef(), kBlendMultiply, kModeLab}, kTile);
  EXPECT_EQ(under[0]->GetPixel(5, 5), Mul(128, 200));
  EXPECT_EQ(under[1]->GetPixel(5, 5), Mul(200, 2 * 100));                // d < 128
  EXPECT_EQ(under[2]->GetPixel(5, 5), 255 - Mul(255 - 60, 2 * (255 - 150)));  // d >= 128

  // Hue over all three RGB channels leaves the per-channel kernels out.
  SetupChannelKernels(table, kBlendHue, kModeRGB, 7);
  EXPECT_TRUE(table.multiChannel && table.colourModel);
  EXPECT_EQ(table.kernels[0], nullptr);
  SetupChannelKernels(table, kBlendLuminosity, kModeCMYK, 15);
  EXPECT_EQ(table.kernels[3], blnd::NormalKernel::Current()) << "Luminosity leaves black to Normal";
  SetupChannelKernels(table, kBlendMultiply, kModeIndexed, 1);
  EXPECT_EQ(table.kernels[0], blnd::DissolveKernel::Current());
}

TEST_F(CompositeTest, RevertWithoutDestinationTransparencyIsNormal) {
  ChannelPlanes source, destination, expected;
  Fill(source, kBounds, {50, 60, 70});
  FillNoise(*source[0], 9);
  Fill(destination, kBounds, {200, 200, 200});
  Fill(expected, kBounds, {200, 200, 200});
  PlaneRef saved = Plane(kBounds);
  FillNoise(*saved, 10);
  const Fold half = [](TCompositeState& s) { return s.CombineMask(140); };
  Run({source, destination, saved, PlaneRef(), kBlendRevert}, kTile, half);
  Run({source, expected, saved, PlaneRef(), kBlendNormal}, kTile, half);
  for (int16_t c = 0; c < 3; ++c) EXPECT_EQ(Rows(*destination[c], kTile), Rows(*expected[c], kTile)) << c;
}

TEST_F(CompositeTest, BlendIfRangesAndTheEdgeCurve) {
  const BlendIfRange full{0, 0, 255, 255};
  EXPECT_TRUE(IsFullBlendIfRange(full));
  const int32_t stamp = BlendIfStamp(0);
  ChannelPlanes planes;
  Fill(planes, kBounds, {30});
  TilePiece piece{kTile, 128, 128};
  {
    TCompositeState state(piece);
    EXPECT_TRUE(state.ApplyBlendIf(full, 0, planes[0], PlaneRef()));
    EXPECT_TRUE(state.IsFullyOpaque());
  }
  EXPECT_EQ(BlendIfStamp(0), stamp) << "a full range builds no table";

  const BlendIfRange rising{50, 100, 255, 255};
  EnsureBlendIfTable(rising, 0);
  const uint8_t* table = BlendIfTable(0);
  EXPECT_EQ(table[49], 0);
  EXPECT_EQ(table[50], 5);  // (50 - 50 + 1) x 255 / 51
  EXPECT_EQ(table[100], 255);
  const int32_t built = BlendIfStamp(0);
  EnsureBlendIfTable(rising, 0);
  EXPECT_EQ(BlendIfStamp(0), built) << "the same range is not rebuilt";
  EXPECT_EQ(BlendIfValue({0, 0, 150, 200}, 175), (201 - 175) * 255 / 51);
  // Crossed: black low above white high keeps the larger of the two ramps.
  const BlendIfRange crossed{200, 220, 20, 40};
  EXPECT_EQ(BlendIfValue(crossed, 10), 255);
  EXPECT_EQ(BlendIfValue(crossed, 100), 0);
  EXPECT_EQ(BlendIfValue(crossed, 230), 255);
  // A uniform plane tile folds its table value into the factor.
  {
    TCompositeState state(piece);
    EXPECT_FALSE(state.ApplyBlendIf(rising, 0, planes[0], PlaneRef())) << "30 is excluded";
  }

  // The option flag's curve: full coverage becomes 150, half 192.
  EXPECT_EQ(EdgeCurveTable()[255], 150);
  EXPECT_EQ(EdgeCurveTable()[128], 192);
  EXPECT_EQ(EdgeCurveTable()[2], 3);
  for (uint8_t value : {uint8_t(255), uint8_t(128)}) {
    TCompositeState state(piece);
    state.CombineMask(value);
    state.StepRow();
    EXPECT_EQ(state.Uniform(), value == 255 ? 150 : 192);
  }
  PlaneRef mask = Plane(kBounds);
  mask->FillAll(255);
  SetRows(*mask, {0, 0, 1, 2}, {128, 0});
  TCompositeState state(piece);
  state.MaskValueAt(mask, false);
  state.StepRow();
  ASSERT_TRUE(state.BufferActive());
  EXPECT_EQ(state.MaskBuffer()[0], 192);
  EXPECT_EQ(state.MaskBuffer()[1], 0);
  EXPECT_EQ(state.MaskBuffer()[2], 150);
}

TEST_F(CompositeTest, CopiesThroughAMask) {
  ChannelPlanes source, destination;
  Fill(source, kBounds, {100, 100});
  const Samples noise = FillNoise(*source[1], 5);
  Fill(destination, kBounds, {200, 200});
  PlaneRef mask = Plane(kBounds);
  mask->FillAll(255);
  mask->FillRect({0, 0, 128, 128}, 0);
  SetRows(*mask, {200, 0, 201, 2}, {64, 200});
  ASSERT_FALSE(CatchAnyFailure([&] { CopyChannelsThroughMask(source, destination, mask, kBounds); }).raised);
  EXPECT_TRUE(destination[0]->TileIsUniformWith(0, 0, 100)) << "mask 0: the source";
  EXPECT_EQ(Rows(*destination[1], kTile), Rows(*source[1], kTile));
  EXPECT_TRUE(destination[0]->TileIsUniformWith(0, 200, 200)) << "mask 255: the destination";
  // Between: the mask weights the destination.
  EXPECT_EQ(destination[0]->GetPixel(200, 0), 100 + Mul(64, 100));
  EXPECT_EQ(destination[0]->GetPixel(200, 1), 100 + Mul(200, 100));
  // Without a mask plane every pixel takes the source.
  ASSERT_FALSE(CatchAnyFailure([&] { CopyChannelsThroughMask(source, destination, PlaneRef(), kBounds); }).raised);
  EXPECT_EQ(Rows(*destination[1]), Rows(*source[1]));
}

TEST_F(CompositeTest, BitmapsCompositeBits) {
  ChannelPlanes source, destination;
  source[0] = Plane({0, 0, 8, 16}, 1);
  destination[0] = Plane({0, 0, 8, 16}, 1);
  source[0]->FillAll(0xF0);
  destination[0]->FillAll(0x3C);
  struct Case {
    BlendMode mode;
    uint8_t expected;
  };
  for (const Case& c : {Case{kBlendDarken, 0xFC}, Case{kBlendLighten, 0x30}, Case{kBlendNormal, 0xF0}}) {
    destination[0]->FillAll(0x3C);
    Run({source, destination, PlaneRef(), PlaneRef(), c.mode, kModeBitmap, 1}, {0, 0, 8, 16});
    EXPECT_EQ(Rows(*destination[0], {0, 0, 1, 8}), (Samples{c.expected})) << c.mode;
  }
}

}  // namespace
