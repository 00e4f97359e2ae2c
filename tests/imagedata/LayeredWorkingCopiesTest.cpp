// Sampling the composite's average colour, and working copies of an area
// of a layered document.
#include <gtest/gtest.h>

#include "color/ColorValue.h"
#include "imagedata/ChannelMasks.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/Sheet.h"
#include "tests/imagedata/DocumentDigest.h"

namespace {

using LayeredWorkingCopiesTest = CommandTest;

// Averages an area of the composite, weighting out pixels that do not show, and makes copies of an
// area with its own layers. The average comes back as a colour and an alpha beside a yes or no
// answer, and the cases here cover shown, hidden, empty and clipped areas. Later tests cover
// indexed colour, layered and flat area copies, and the blend modes a layer may have in each image
// mode.
TEST_F(LayeredWorkingCopiesTest, AverageColorCountsOnlyPixelsThatShow) {
  // Over a transparent layer, one that is transparent on the left half
  // (with a colour that must not count) and opaque on the right.
  TImageDocument* document = Document(200, 300, true);
  TLayeredImage* image = document->GetLayeredImage();
  SheetRef top = NoiseLayer(document, 1, 0);
  const uint8_t shown[3] = {10, 20, 30};
  for (int16_t c = 0; c < 3; ++c) {
    // The hidden half gets 200 in each channel. If it were counted, the first channel would
    // average (200 + 10) / 2 = 105 instead of 10.
    top->GetColorRef(c, kLivePlanes)->FillAll(200);
    top->GetColorRef(c, kLivePlanes)->FillRect({0, 150, 200, 300}, shown[c]);
  }
  top->GetTransparencyRef(kLivePlanes)->FillRect({0, 150, 200, 300}, 255);
  ASSERT_FALSE(CatchAnyFailure([&] { image->InsertLayer(1, top, 0); }).raised);

  struct Case {
    LongRect rect;
    ChannelMaskBits mask;
    bool answer;
    int16_t alpha;
    TColorValue colour;
  };
  // A marker colour that no averaging case yields, so a call that answers false can be seen to
  // leave the caller's colour alone.
  const TColorValue untouched = TColorValue::GrayLevel(77);
  // Over the whole image half the pixels are opaque, so alpha is 255 / 2 = 127.5, rounded to 128.
  // With one channel chosen, its average of 20 is given as a grey. A fully transparent area gives
  // alpha 0, while an empty one gives -1. The last rectangle is cut to rows 0 to 20 and columns
  // 250 to 300, which are all opaque.
  const Case cases[] = {
      {{0, 0, 200, 300}, FirstChannelsMask(3), true, 128, TColorValue::RGB8(10, 20, 30)},
      {{0, 0, 200, 300}, ChannelMask(1), true, 128, TColorValue::RGB8(20, 20, 20)},
      {{10, 10, 100, 140}, FirstChannelsMask(3), false, 0, untouched},  // fully transparent
      {{10, 10, 10, 140}, FirstChannelsMask(3), false, -1, untouched},  // empty
      {{-50, 250, 20, 900}, FirstChannelsMask(3), true, 255, TColorValue::RGB8(10, 20, 30)},  // clipped
  };
  for (const Case& c : cases) {
    TColorValue colour = untouched;
    // Set again for every case to 5, a value no case expects, so a result left over from the case
    // before cannot pass.
    int16_t alpha = 5;
    bool answer = false;
    ASSERT_FALSE(CatchAnyFailure([&] { answer = image->AverageColor(c.rect, c.mask, colour, alpha); }).raised);
    EXPECT_EQ(answer, c.answer) << c.rect.top << "," << c.rect.left;
    EXPECT_EQ(alpha, c.alpha) << c.rect.top << "," << c.rect.left;
    EXPECT_TRUE(colour.IsEqual(c.colour)) << c.rect.top << "," << c.rect.left;
  }
}

TEST_F(LayeredWorkingCopiesTest, AverageColorOfAnIndexedAreaAveragesItsTableColours) {
  TImageDocument* document = Document(64, 64, false, kModeIndexed);
  auto& table = document->ColorTable();
  // The table holds 256 reds, then 256 greens, then 256 blues, so entry 3 is found at 3, 259 and
  // 515.
  table[3] = 200, table[256 + 3] = 100, table[512 + 3] = 51;
  table[5] = 0, table[256 + 5] = 0, table[512 + 5] = 0;
  const PlaneRef& indices = document->GetLayeredImage()->GetChannelRef(0);
  indices->FillAll(3);
  indices->FillRect({0, 32, 64, 64}, 5);
  TColorValue colour;
  int16_t alpha = 0;
  // Half the pixels use entry 3 and half the black entry 5. Blue is (51 + 0) / 2 = 25.5, which
  // becomes 26. The indices themselves must not be averaged: 3 and 5 would give 4, an unrelated
  // entry.
  EXPECT_TRUE(document->GetLayeredImage()->AverageColor({0, 0, 64, 64}, ChannelMask(0), colour, alpha));
  // The answer is true here although alpha is -1, so alpha alone does not tell an empty area from
  // one without transparency.
  EXPECT_EQ(alpha, -1);
  EXPECT_TRUE(colour.IsEqual(TColorValue::RGB8(100, 50, 26)));  // halves round up
}

TEST_F(LayeredWorkingCopiesTest, AnAreaCopyHasTheChannelsAndATwinOfEveryLayer) {
  TImageDocument* document = Document(200, 300, true);
  TLayeredImage* image = document->GetLayeredImage();
  SheetRef top = NoiseLayer(document, 2, -1, kBlendScreen, 90);
  ASSERT_FALSE(CatchAnyFailure([&] {
                 image->InsertLayer(1, top, 1);
                 image->SetCurrentLayer(1, true);
               }).raised);
  const LongRect area{10, 20, 150, 290};
  LayeredImageRef copy;
  // The copy keeps the document's coordinates: its bounds start at 10, 20 instead of 0, 0, and
  // each plane checked below covers exactly the area.
  ASSERT_FALSE(CatchAnyFailure([&] { NewLayeredImageForArea(copy, document, area); }).raised);
  EXPECT_EQ(copy->Bounds(), area);
  EXPECT_EQ(copy->Document(), document);
  for (int16_t i : {int16_t(0), int16_t(1), int16_t(2), kTransparencySlot}) {
    ASSERT_TRUE(copy->GetCompositeChannelRef(i)) << i;
    EXPECT_EQ(copy->GetCompositeChannelRef(i)->Bounds(), area);
  }
  ASSERT_EQ(copy->CountLayers(), 2);
  EXPECT_EQ(copy->GetCurrentLayerIndex(), 1);
  for (int16_t i = 0; i < 2; ++i) {
    const SheetRef& twin = copy->GetSheet(i);
    // A twin is a separate sheet with equal options and list flag, so replacing planes in the
    // copy's sheet leaves the document's layer alone.
    EXPECT_NE(twin.Get(), image->GetSheet(i).Get());
    EXPECT_EQ(copy->GetLayerListFlag(i), image->GetLayerListFlag(i));
    EXPECT_TRUE(SheetOptionsEqual(twin->options, image->GetSheet(i)->options));
    EXPECT_EQ(twin->GetTransparencyRef(kLivePlanes)->Bounds(), area);
    EXPECT_EQ(twin->GetColorRef(2, kLivePlanes)->Bounds(), area);
  }
  // The document keeps its own layers.
  EXPECT_EQ(image->GetSheet(1).Get(), top.Get());

  // A flat document: its channels only.
  TImageDocument* flat = Document(50, 50, false);
  // The same reference is reused, so the layered copy from above is replaced and none of its
  // layers may show up here.
  ASSERT_FALSE(CatchAnyFailure([&] { NewLayeredImageForArea(copy, flat, {0, 0, 20, 20}); }).raised);
  EXPECT_TRUE(copy->HasNoLayers());
  ChannelPlanes own;
  copy->GetAllChannels(own);
  // Exactly the three colour channels are present, with no transparency channel added.
  EXPECT_EQ(ChannelPlanesMask(own), FirstChannelsMask(3));
}

// A mode's permission depends on the image mode: kBlendColor passes in RGB but not in grayscale,
// where there is a single channel to work on.
TEST_F(LayeredWorkingCopiesTest, LayerBlendModesAreCheckedForEveryColourChannel) {
  struct Case {
    ImageMode mode;
    BlendMode blend;
    bool allowed;
  } const cases[] = {
      {kModeRGB, kBlendClear, true},  // a layer targets all channels
      {kModeRGB, kBlendColor, true},      {kModeGrayscale, kBlendColor, false},
      {kModeIndexed, kBlendMultiply, false}, {kModeLab, kBlendDifference, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsBlendModeAllowedWithTransparency(c.mode, c.blend), c.allowed) << c.mode << " " << int(c.blend);
}

}  // namespace
