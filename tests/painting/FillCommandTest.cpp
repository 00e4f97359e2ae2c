// Fill and Outline: the values of the constant sources per image mode, the
// factories' kinds, filling through the selection with the blend state,
// silent ends, undo and redo, fills into the floating selection, and the
// outline's band inside, across and outside the edge.
#include <gtest/gtest.h>

#include "imagedata/document/FloatImage.h"
#include "operations/filters/AreaFilters.h"
#include "painting/FillCommand.h"
#include "painting/OutlineCommand.h"
#include "painting/SavedImagePainters.h"
#include "tests/painting/PaintingFixture.h"

namespace {

// Drives fill and outline commands from their factories through Perform, Undo and Redo on small
// documents with known levels. Run is the common path: it makes the command, catches a failure,
// performs it and reduces the outcome to one number, handing the command out when a test wants to
// undo it. Results are read back as single pixels, and whole-document digests show that undo and
// redo restore the exact state. A selection has to be set before the command is made and
// performed, since it decides which pixels are painted.
class FillCommandTest : public PaintingTest {
 protected:
  void SetUp() override {
    PaintingTest::SetUp();
    // Gives the outline code its functions for growing and shrinking an area, which the bands
    // across and outside the edge depend on.
    SetOutlineAreaFilters(RunAreaFilterExpand, RunAreaFilterContract);
  }
  TImageDocument* Grey(ImageMode mode, uint8_t level, int32_t size = 40) {
    TImageDocument* document = Document(size, size, false, mode);
    // Only the colour channels are filled; the same level in all of them makes an RGB document a
    // neutral grey.
    for (int16_t c = 0; c < ModeColorChannels(mode); ++c) document->GetChannelRef(c)->FillAll(level);
    return document;
  }
  // A value below 255 makes a partly selected area, as a feathered edge would; the feather case
  // passes 128.
  static void Select(TImageDocument* document, const LongRect& rect, uint8_t value = 255) {
    PlaneRef plane = Plane(rect);
    plane->FillAll(value);
    document->SetSelection(plane);
  }
  static BlendState Blend(uint8_t opacity = 255, BlendMode mode = kBlendNormal) {
    return BlendState{.mode = mode, .protectTransparency = 0, .optionFlag = 0, .opacity = opacity};
  }
  // Makes the command and performs it; answers the failure's code (1: none).
  template <class Make>
  static int Run(Make&& make, TImageCommand** made = nullptr) {
    TImageCommand* command = nullptr;
    const CaughtFailure caught = CatchAnyFailure([&] { command = make(); });
    if (caught.raised) return caught.error;
    if (command == nullptr) return -1;
    const int result = Perform(command);
    // Only a performed command is handed out, and the caller must then free it; if nobody asked
    // for it, it is freed here. After any other result the caller gets null and must not touch the
    // command.
    if (made != nullptr) *made = result == 1 ? command : nullptr;
    else if (result == 1)
      command->Free();
    return result;
  }
  static uint8_t At(TImageDocument* d, int16_t c, int32_t v, int32_t h) { return d->GetChannelRef(c)->GetPixel(v, h); }
};

TEST_F(FillCommandTest, ConstantSourcesGiveTheirValuesInEachMode) {
  struct Case {
    ImageMode mode;
    int16_t kind;
    uint8_t values[3];
  };
  // Bitmap values are inverted, black being 255, and Lab keeps its second and third channels at
  // the neutral 128. Values left out of a row are zero but are not compared, since the loop stops
  // at the mode's channel count.
  const Case cases[] = {
      {kModeBitmap, kFillSourceBlack, {255}},          {kModeBitmap, kFillSourceWhite, {0}},
      {kModeGrayscale, kFillSourceBlack, {0}},         {kModeGrayscale, kFillSourceGray, {128}},
      {kModeRGB, kFillSourceBlack, {0, 0, 0}},         {kModeRGB, kFillSourceWhite, {255, 255, 255}},
      {kModeLab, kFillSourceBlack, {0, 128, 128}},     {kModeLab, kFillSourceWhite, {255, 128, 128}},
      {kModeRGB, kFillSourceGray, {128, 128, 128}},
  };
  for (const Case& c : cases) {
    TImageDocument* document = c.mode == kModeBitmap ? BitmapDocument(8, 8) : Document(8, 8, false, c.mode);
    TRasterView* view = ViewOn(document, FirstChannelsMask(ModeColorChannels(c.mode)));
    for (int16_t ch = 0; ch < ModeColorChannels(c.mode); ++ch)
      EXPECT_EQ(FillSourceValue(*view, c.kind, ch), c.values[ch]) << c.mode << " kind " << c.kind << " ch " << ch;
  }
  // Indexed: the colour-table entries nearest to black, white and grey.
  TImageDocument* indexed = Document(8, 8, false, kModeIndexed);
  auto& table = indexed->ColorTable();
  table.fill(60);
  // The table holds three runs of 256 bytes, one for each colour component, so an entry is set at
  // the same place in each run. Against the filler 60, entry 11 with 130 is the nearest to middle
  // grey.
  for (int i : {0, 256, 512}) {
    table[size_t(i + 7)] = 0;
    table[size_t(i + 9)] = 255;
    table[size_t(i + 11)] = 130;
  }
  TRasterView* view = ViewOn(indexed, 0b1);
  // In indexed mode the fill value is the position in the table, not a level, hence 7, 9 and 11.
  EXPECT_EQ(FillSourceValue(*view, kFillSourceBlack, 0), 7);
  EXPECT_EQ(FillSourceValue(*view, kFillSourceWhite, 0), 9);
  EXPECT_EQ(FillSourceValue(*view, kFillSourceGray, 0), 11);
}

TEST_F(FillCommandTest, TheFactoriesTurnThePatternIntoTheForegroundAndMakeNothingForKeptPlanes) {
  TImageDocument* document = Grey(kModeRGB, 100);
  TRasterView* view = ViewOn(document, 0b111);
  TFillCommand* pattern = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] {
                 pattern = NewFillCommandForSource(kSelectionFillCommand, view, Blend(), kFillSourcePattern,
                                                   MaskSourceRef(), 0);
               }).raised);
  ASSERT_NE(pattern, nullptr);
  // Compared in channel 1 without performing the command: what counts is that the factory settled
  // on the foreground value. The test still owns the command and frees it.
  EXPECT_EQ(pattern->FillValue(1), view->ForegroundFillValue(1));
  pattern->Free();
  // Here -1 means that the factory returned null without raising a failure, unlike the saved
  // source below, whose failure code Run passes on.
  EXPECT_EQ(Run([&] { return NewFillCommandNoMask(kSelectionFillCommand, view, Blend(), kFillSourceKeptPlanes); }),
            -1);
  // The saved version of a document never saved.
  EXPECT_EQ(Run([&] { return NewFillCommandNoMask(kSelectionFillCommand, view, Blend(), kFillSourceSaved); }),
            kNeverSavedError);
}

TEST_F(FillCommandTest, FillsThroughTheSelectionWithTheBlendStateAndUndoes) {
  struct Case {
    const char* what;
    uint8_t opacity;
    uint8_t selection;
    int inside;  // expected red inside the selection
  };
  // Half opacity and a half selection weigh alike: black at 128 of 255 over 200 leaves 200 * 127 /
  // 255, about 100. Opacity 0 still counts as a performed command, though no pixel changes.
  const Case cases[] = {
      {"opaque", 255, 255, 0},
      {"opacity 0 changes nothing", 0, 255, 200},
      {"half opacity", 128, 255, 100},
      {"feathered selection at half", 255, 128, 100},
  };
  for (const Case& c : cases) {
    TImageDocument* document = Grey(kModeRGB, 200);
    Select(document, {10, 10, 20, 30}, c.selection);
    TRasterView* view = ViewOn(document, 0b111);
    const uint64_t before = Digest(document);
    TImageCommand* command = nullptr;
    ASSERT_EQ(Run([&] { return NewFillCommandNoMask(kSelectionFillCommand, view, Blend(c.opacity), kFillSourceBlack); },
                  &command),
              1)
        << c.what;
    // The selection covers rows 10 to 19 and columns 10 to 29, so (15, 15) is inside while (5, 15)
    // lies above it and (15, 35) to its right. The tolerance of 1 allows for rounding in the
    // blend.
    EXPECT_NEAR(At(document, 0, 15, 15), c.inside, 1) << c.what;
    EXPECT_EQ(At(document, 0, 5, 15), 200) << c.what;
    EXPECT_EQ(At(document, 0, 15, 35), 200) << c.what;
    const uint64_t after = Digest(document);
    Undo(command);
    EXPECT_EQ(Digest(document), before) << c.what;
    Redo(command);
    EXPECT_EQ(Digest(document), after) << c.what;
    command->Free();
  }
}

TEST_F(FillCommandTest, WithoutASelectionTheWholeLayerIsFilledAndASelectionOutsideDoesNothing) {
  TImageDocument* document = Grey(kModeGrayscale, 200);
  TRasterView* view = ViewOn(document, 0b1);
  ASSERT_EQ(Run([&] { return NewFillCommandNoMask(kSelectionFillCommand, view, Blend(), kFillSourceWhite); }), 1);
  EXPECT_TRUE(document->GetChannelRef(0)->IsUniform(255, true));

  // The rectangle lies wholly beyond the 40 x 40 image, so a selection exists but meets no pixel.
  // Performing must then answer 0, and must not fall back to filling the whole layer.
  Select(document, {100, 100, 120, 120});
  const uint64_t before = Digest(document);
  EXPECT_EQ(Run([&] { return NewFillCommandNoMask(kSelectionFillCommand, view, Blend(), kFillSourceBlack); }), 0);
  EXPECT_EQ(Digest(document), before);
}

TEST_F(FillCommandTest, AFloatHoldingTheTargetChannelsIsFilledItself) {
  TImageDocument* document = Document(40, 40, true);
  TLayeredImage* image = document->GetLayeredImage();
  const LongRect rect{4, 4, 20, 20};
  FloatImageRef floating;
  ASSERT_FALSE(CatchAnyFailure([&] {
                 ChannelPlanes planes, backup;
                 AllocateChannelPlanes(planes, FirstChannelsMask(3), rect, 8);
                 for (int16_t i = 0; i < 3; ++i) planes[i]->FillAll(200);
                 NewFloatFromPlanes(floating, document, planes);
                 // The backup covers the whole document and includes transparency, because it has
                 // to hold whatever the float hides in the layer.
                 AllocateChannelPlanes(backup, FirstChannelsMask(3) | ChannelMask(kTransparencySlot),
                                       document->BoundsRef(), 8);
                 image->SetFloat(floating, backup);
                 // The pixels under the float are saved before it is blended in; the other way
                 // round, the backup would hold the blended result.
                 image->SaveUnderFloat(rect);
                 image->RecompositeFloat(rect, false);
               }).raised);
  TRasterView* view = ViewOn(document, 0b111);
  const uint8_t outside = image->GetChannelRef(0)->GetPixel(30, 30);
  TImageCommand* command = nullptr;
  ASSERT_EQ(Run([&] { return NewFillCommandNoMask(kSelectionFillCommand, view, Blend(), kFillSourceBlack); }, &command),
            1);
  EXPECT_TRUE(image->HasFloat());
  // Both places are checked: the float's own plane must take the fill, and the layer must show it
  // at once through the new blend. The pixel at (30, 30), outside the float, keeps its earlier
  // value.
  EXPECT_EQ(floating->GetChannelRef(1)->GetPixel(10, 10), 0);
  EXPECT_EQ(image->GetChannelRef(1)->GetPixel(10, 10), 0);
  EXPECT_EQ(image->GetChannelRef(0)->GetPixel(30, 30), outside);
  Undo(command);
  // Undo has to restore the float and the blended layer together, or the image would show a fill
  // that the float no longer has.
  EXPECT_EQ(floating->GetChannelRef(1)->GetPixel(10, 10), 200);
  EXPECT_EQ(image->GetChannelRef(1)->GetPixel(10, 10), 200);
  command->Free();
}

TEST_F(FillCommandTest, OutlineBandsFollowTheLocationAndWidth) {
  struct Case {
    const char* what;
    int16_t width;
    int16_t location;
    int32_t firstRow, innerTop, innerBottom, lastRow;  // filled: [firstRow, innerTop) and [innerBottom, lastRow)
  };
  // The selection's rows are 10..29.
  const Case cases[] = {
      {"centre 5 grows 2 and shrinks 3", 5, kOutlineCentre, 8, 13, 27, 32},
      {"inside 4", 4, kOutlineInside, 10, 14, 26, 30},
      {"outside 3", 3, kOutlineOutside, 7, 10, 30, 33},
      {"inside wider than the selection fills it", 16, kOutlineInside, 10, 30, 30, 30},
  };
  for (const Case& c : cases) {
    // A fresh document for each case keeps one band from showing up in the next.
    TImageDocument* document = Grey(kModeGrayscale, 200);
    Select(document, {10, 4, 30, 36});
    TRasterView* view = ViewOn(document, 0b1);
    ASSERT_EQ(Run([&] { return NewOutlineCommand(kOutlineCommand, view, c.width, c.location, Blend()); }), 1)
        << c.what;
    const uint8_t fg = view->ForegroundFillValue(0);
    for (int32_t row = 0; row < 40; ++row) {
      const bool filled = (row >= c.firstRow && row < c.innerTop) || (row >= c.innerBottom && row < c.lastRow);
      // Column 20 is far from the left and right edges, so the narrow bands are seen only where
      // they cross it at the top and bottom.
      EXPECT_EQ(At(document, 0, row, 20), filled ? fg : 200) << c.what << " row " << row;
    }
  }
}

TEST_F(FillCommandTest, OutlineWithoutASelectionFollowsTheOpaquePixelsAndEndsSilentlyWithoutAnEdge) {
  TImageDocument* layered = Document(40, 40, true);
  TLayeredImage* image = layered->GetLayeredImage();
  image->GetChannelRef(kTransparencySlot)->FillAll(0);
  // The opaque square covers rows 10 to 29 and stands in for a selection. An outside band of width
  // 2 then takes rows 8 and 9 above it, so row 7 must stay transparent.
  image->GetChannelRef(kTransparencySlot)->FillRect({10, 10, 30, 30}, 255);
  TRasterView* view = ViewOn(layered, 0b111);
  ASSERT_EQ(Run([&] { return NewOutlineCommand(kOutlineCommand, view, 2, kOutlineOutside, Blend()); }), 1);
  // The outline also makes the pixels it paints opaque; colour alone would remain invisible there.
  EXPECT_EQ(image->GetChannelRef(kTransparencySlot)->GetPixel(9, 20), 255);
  EXPECT_EQ(image->GetChannelRef(kTransparencySlot)->GetPixel(7, 20), 0);
  EXPECT_EQ(image->GetChannelRef(0)->GetPixel(8, 20), view->ForegroundFillValue(0));

  // A flat image has no transparency to follow; a bad location does nothing.
  TImageDocument* flat = Grey(kModeGrayscale, 200);
  TRasterView* flatView = ViewOn(flat, 0b1);
  EXPECT_EQ(Run([&] { return NewOutlineCommand(kOutlineCommand, flatView, 2, kOutlineCentre, Blend()); }), 0);
  // With a selection there is now an edge to follow, so the 0 below comes from the location 4 and
  // not from a missing edge.
  Select(flat, {10, 10, 20, 20});
  EXPECT_EQ(Run([&] { return NewOutlineCommand(kOutlineCommand, flatView, 2, 4, Blend()); }), 0);
  // One look at the end covers both silent runs, as either of them would have left another value
  // behind.
  EXPECT_TRUE(flat->GetChannelRef(0)->IsUniform(200, true));
}

}  // namespace
