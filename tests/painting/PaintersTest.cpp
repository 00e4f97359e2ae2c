// What each painter does to a small document: the pencil's hard dab and its
// auto-erase decision, the paintbrush's soft dab and opacity of the
// strength tools, dodge and burn values, a hard dab on an indexed image,
// the erase-to-saved checks and the block eraser's blocks.
#include <gtest/gtest.h>

#include "framework/documents/DocumentFileHandler.h"
#include "painting/BlockEraserPainter.h"
#include "painting/BrushPainters.h"
#include "painting/SavedImagePainters.h"
#include "painting/StrokeApplier.h"
#include "color/PaintColors.h"
#include "tests/painting/PaintingFixture.h"
#include "editing/MouseSample.h"

namespace {

// Paint colours whose channels all differ, so that a painter that mixes up
// channels shows it.
const TColorValue kForeground = TColorValue::RGB8(200, 60, 20);
const TColorValue kBackground = TColorValue::RGB8(30, 140, 250);

// Strokes are started through the painter factories and kept in appliers_ until TearDown, so a
// test may hold several at once. Tool must be called before Stroke, because the painter's setup
// takes the pointer in tool_.
class PaintersTest : public PaintingTest {
 protected:
  // The base set-up runs first and the paint colours are set on top of it, so fill values asked of
  // a view in a test come from the two constants above.
  void SetUp() override {
    PaintingTest::SetUp();
    SetPaintColors(kForeground, kBackground, false);
  }
  // Goes backwards through what depends on what: the appliers were built from tool_ and from the
  // views, so they are freed before the tool is destroyed and before the base class frees the
  // views. The paint colours are shared by all tests and therefore reset.
  void TearDown() override {
    ResetPaintColors(false);
    for (TStrokeApplier* applier : appliers_) applier->Free();
    appliers_.clear();
    tool_.reset();
    PaintingTest::TearDown();
  }
  // A grey document of the mode, every channel at the level.
  TImageDocument* Grey(ImageMode mode, uint8_t level) {
    TImageDocument* document = Document(24, 24, false, mode);
    // Only the mode's colour channels are filled, three for RGB and one for greyscale or indexed.
    for (int16_t c = 0; c < ModeColorChannels(mode); ++c) document->GetChannelRef(c)->FillAll(level);
    return document;
  }
  // The brush goes into the global list and the tool is given its id. Each call destroys the tool
  // of the previous one.
  TBrushTool& Tool(int16_t diameter, int16_t hardness) {
    tool_ = std::make_unique<TBrushTool>(ToolDescription{}, AddBrush(diameter, hardness));
    return *tool_;
  }
  // A stroke applier on the view with the factory's painter, started.
  TStrokeApplier* Stroke(TRasterView* view, PainterFactory factory, const MouseSample* first = nullptr) {
    TStrokeApplier* applier = nullptr;
    // EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void; the
    // caller has to check for null itself.
    EXPECT_FALSE(CatchAnyFailure([&] {
                   PainterSetup setup{.command = 5010, .view = view, .tool = tool_.get()};
                   applier = ChooseStrokeApplier(view, factory(setup), false);
                   // The hook sees the first sample before the stroke starts, which is where the
                   // pencil can settle its auto-erase colour.
                   if (first != nullptr) applier->StrokeStartHook(*first);
                   applier->StartStroke();
                 }).raised);
    // An applier whose start failed is already assigned, so it is recorded too and TearDown frees
    // it.
    if (applier != nullptr) appliers_.push_back(applier);
    return applier;
  }
  // Image points carry five fractional bits, so a pixel is 32 units: pixel 10 becomes 320 and
  // pixel -5 becomes -160.
  static MouseSample SampleAt(LongPoint pixel) {
    MouseSample s;
    s.imagePoint = {pixel.v << 5, pixel.h << 5};
    return s;
  }
  static uint8_t At(TImageDocument* d, int16_t c, int32_t v, int32_t h) { return d->GetChannelRef(c)->GetPixel(v, h); }

  std::vector<TStrokeApplier*> appliers_;
  std::unique_ptr<TBrushTool> tool_;
};

TEST_F(PaintersTest, ThePencilLaysAHardDabOfTheForegroundColour) {
  // Hardness 0 on purpose: the pencil must lay a hard edge even with the softest brush.
  Tool(5, 0);
  TImageDocument* document = Grey(kModeRGB, 128);
  TRasterView* view = ViewOn(document, 0b111);
  TStrokeApplier* applier = Stroke(view, NewPencilPainter);
  ASSERT_NE(applier, nullptr);
  applier->BeginAt({10 << 5, 10 << 5}, 255, false);
  applier->FlushDisplay();
  // Written out again instead of taken from the view, so that a wrong fill value cannot confirm
  // itself.
  const uint8_t colour[3] = {200, 60, 20};
  for (int16_t c = 0; c < 3; ++c) {
    const uint8_t fg = view->ForegroundFillValue(c);
    EXPECT_EQ(fg, colour[c]) << c;
    // A diameter of 5 reaches two pixels either side of the centre, 8 to 12; the pixels at
    // distance three, 13 and 7, must keep the grey.
    for (int32_t d = -2; d <= 2; ++d) {
      EXPECT_EQ(At(document, c, 10 + d, 10), fg) << d;
      EXPECT_EQ(At(document, c, 10, 10 + d), fg) << d;
    }
    EXPECT_EQ(At(document, c, 10, 13), 128);
    EXPECT_EQ(At(document, c, 7, 10), 128);
  }
}

TEST_F(PaintersTest, PencilAutoEraseDecidesFromTheFirstPixel) {
  Tool(3, 100);
  TImageDocument* document = Grey(kModeRGB, 128);
  TRasterView* view = ViewOn(document, 0b111);
  // Paints a 4 by 4 corner in the foreground colour, so that only a stroke starting there finds
  // its own colour under the first pixel.
  for (int16_t c = 0; c < 3; ++c) document->GetChannelRef(c)->FillRect({0, 0, 4, 4}, view->ForegroundFillValue(c));
  SetPencilAutoErase(true);
  struct Case {
    LongPoint start;
    // (1, 1) lies in the foreground corner and (10, 10) on plain grey. (-5, 3) is above the image
    // and (30, 30) beyond its 24 pixels, so there is no pixel to compare and the foreground must
    // be kept.
    bool background;
  } cases[] = {{{1, 1}, true}, {{10, 10}, false}, {{-5, 3}, false}, {{30, 30}, false}};
  for (const Case& c : cases) {
    const MouseSample first = SampleAt(c.start);
    TStrokeApplier* applier = Stroke(view, NewPencilPainter, &first);
    ASSERT_NE(applier, nullptr);
    EXPECT_EQ(applier->Painter()->UseBackground(), c.background) << c.start.v;
    // The value to lay is asked of the stroke painter, since the decision must reach the paint
    // itself and not just the flag.
    auto* painter = dynamic_cast<TStrokePainter*>(applier->Painter());
    EXPECT_EQ(painter->PaintValue(0), c.background ? view->BackgroundFillValue(0) : view->ForegroundFillValue(0));
  }
  // The option is global, so it is switched off again. No dab has been laid, so pixel (1, 1) still
  // holds the foreground and only the option differs from the first case.
  SetPencilAutoErase(false);
  const MouseSample first = SampleAt({1, 1});
  EXPECT_FALSE(Stroke(view, NewPencilPainter, &first)->Painter()->UseBackground());
}

TEST_F(PaintersTest, DodgePaintsWhiteAndBurnPaintsBlackWhateverTheColours) {
  Tool(5, 100);
  TRasterView* view = ViewOn(Grey(kModeRGB, 128), 0b111);
  // `value` is compared only for the modes with a fixed paint. In the normal row each channel is
  // held against its own foreground value, because the three differ.
  struct Case {
    BlendMode mode;
    uint8_t value;
  } cases[] = {{kBlendDodgeShadows, 255}, {kBlendDodgeHighlights, 255}, {kBlendSaturate, 255},
               {kBlendBurnMidtones, 0},   {kBlendBurnHighlights, 0},    {kBlendNormal, view->ForegroundFillValue(1)}};
  for (const Case& c : cases) {
    // Set before the stroke is created, so painter and applier are both chosen under the mode
    // being tested.
    tool_->SetMode(c.mode);
    TStrokeApplier* applier = Stroke(view, NewPaintbrushPainter);
    for (int16_t ch = 0; ch < 3; ++ch) EXPECT_EQ(applier->Painter()->PaintValueOf(ch), c.mode == kBlendNormal ? view->ForegroundFillValue(ch) : c.value) << c.mode;
  }
}

TEST_F(PaintersTest, AHardDabOnAnIndexedImageSetsTheIndex) {
  Tool(5, 0);
  TImageDocument* document = Grey(kModeIndexed, 77);
  TRasterView* view = ViewOn(document, 0b1);
  TStrokeApplier* applier = Stroke(view, NewPencilPainter);
  applier->BeginAt({12 << 5, 12 << 5}, 255, false);
  applier->FlushDisplay();
  const uint8_t index = view->ForegroundFillValue(0);
  // If the foreground's index were 77 as well, a dab that did nothing would pass.
  ASSERT_NE(index, 77);
  EXPECT_EQ(At(document, 0, 12, 12), index);
  // Two pixels from the centre is the last one inside a dab of diameter 5; the next keeps the old
  // index, with no blended index between them.
  EXPECT_EQ(At(document, 0, 12, 14), index);
  EXPECT_EQ(At(document, 0, 12, 15), 77);
}

TEST_F(PaintersTest, ASoftDabFallsOffFromItsCentreAndAStrengthToolScalesIt) {
  Tool(9, 0);
  TImageDocument* document = Grey(kModeGrayscale, 255);
  TRasterView* view = ViewOn(document, 0b1);
  const int fg = view->ForegroundFillValue(0);
  // Leaves at least 56 levels between paint and paper, enough for the falloff to show.
  ASSERT_LT(fg, 200);
  TStrokeApplier* applier = Stroke(view, NewPaintbrushPainter);
  applier->BeginAt({12 << 5, 12 << 5}, 255, false);
  applier->FlushDisplay();
  // Distance from the foreground value grows toward the rim.
  const int centre = At(document, 0, 12, 12) - fg, near = At(document, 0, 12, 14) - fg,
            far = At(document, 0, 12, 17) - fg;
  // A soft dab need not lay the full colour even at its centre, so a remainder of up to 12 levels
  // is accepted.
  EXPECT_LE(centre, 12);
  EXPECT_LT(centre, near);
  EXPECT_LT(near, far);
  // Ten pixels from the centre is well beyond a brush of diameter 9.
  EXPECT_EQ(At(document, 0, 12, 22), 255);
  // In colour each channel moves toward its own value of the colour.
  TImageDocument* rgb = Grey(kModeRGB, 255);
  TRasterView* colourView = ViewOn(rgb, 0b111);
  TStrokeApplier* colour = Stroke(colourView, NewPaintbrushPainter);
  colour->BeginAt({12 << 5, 12 << 5}, 255, false);
  colour->FlushDisplay();
  const int want[3] = {200, 60, 20};
  for (int16_t c = 0; c < 3; ++c) {
    EXPECT_EQ(colourView->ForegroundFillValue(c), want[c]) << c;
    EXPECT_NEAR(At(rgb, c, 12, 12), want[c], 12) << c;
    EXPECT_EQ(At(rgb, c, 12, 22), 255) << c;
  }
  // The airbrush eraser is a strength tool: at 50 % each dab moves half as far.
  TImageDocument* second = Grey(kModeGrayscale, 255);
  TRasterView* other = ViewOn(second, 0b1);
  // Under this label the tool's percentage is handed to the painter as strength.
  tool_->SetStrengthLabel(kPressureStrengthLabel);
  tool_->SetOpacity(50, false);
  TStrokeApplier* half = Stroke(other, NewAirbrushEraserPainter);
  half->BeginAt({12 << 5, 12 << 5}, 255, false);
  half->FlushDisplay();
  // The full paintbrush dab above is the reference. Had it taken the centre from 255 to 95, a move
  // of 160, the half-strength dab should move 80 and leave 175.
  EXPECT_NEAR(At(second, 0, 12, 12), 255 - (255 - At(document, 0, 12, 12)) / 2, 3);
}

TEST_F(PaintersTest, EraseToSavedNeedsASavedFileOfTheSameModeAndSize) {
  Tool(5, 100);
  TImageDocument* document = Grey(kModeRGB, 128);
  TRasterView* view = ViewOn(document, 0b111);
  // This document has no saved file yet, so the reload must stop at its first requirement.
  EXPECT_EQ(CatchAnyFailure([&] { ReloadSavedImage(view, true); }).error, kNeverSavedError);
  // Size and mode are varied one at a time, so each error can only come from its own comparison:
  // first the mode with equal bounds, then a width of 30 against 24.
  EXPECT_EQ(CatchAnyFailure([&] { CheckSavedImageMatches(*document, kModeGrayscale, document->BoundsRef()); }).error,
            kSavedModeDiffersError);
  EXPECT_EQ(CatchAnyFailure([&] { CheckSavedImageMatches(*document, kModeRGB, {0, 0, 24, 30}); }).error, kSavedSizeDiffersError);
  EXPECT_FALSE(CatchAnyFailure([&] { CheckSavedImageMatches(*document, kModeRGB, {0, 0, 24, 24}); }).raised);
  // A file its format cannot read back refuses the stroke before any read.
  document->GetFileHandler()->SetHasFile(true);
  // With a file now recorded, the never-saved check no longer answers first and the format's own
  // refusal is reached.
  document->SetFileUnreadable(true);
  EXPECT_EQ(CatchAnyFailure([&] { ReloadSavedImage(view, true); }).error, kSavedFileUnreadableError);
}

// The current layer's counterpart among the saved layers is the k-th saved
// layer equal to it, k counting the equal layers below it; equal means the
// same name, list flag and planes, colour channels included.
TEST_F(PaintersTest, EraseToSavedFindsTheCurrentLayersCounterpartByItsPlanesToo) {
  // Every layer of both images is called the same.
  const auto sameNames = [](TLayeredImage* image) {
    for (int16_t i = 0; i < image->CountLayers(); ++i) image->GetSheet(i)->options.SetName(CountedString("Sky"));
  };
  TImageDocument* document = Layers({-1, -1});
  sameNames(document->GetLayeredImage());
  TRasterView* view = ViewOn(document, 0b111);
  // The current layer is the second of two alike, so one equal layer lies below it and the second
  // equal saved layer is wanted. With all alike that is index 1; if index 0 lacks green, the equal
  // ones are 1 and 2 and the answer is 2; if only index 1 is alike, there is no second one.
  struct Case {
    const char* what;
    std::vector<bool> savedLacksGreen;  // per saved layer
    int16_t counterpart;                // -1: none (39776)
  };
  for (const Case& c : {Case{"all alike: the second", {false, false, false}, 1},
                        Case{"a layer without green does not count", {true, false, false}, 2},
                        Case{"only one alike", {true, false, true}, -1}}) {
    TImageDocument* saved = Layers(std::initializer_list<int>{-1, -1, -1});
    TLayeredImage* savedImage = saved->GetLayeredImage();
    sameNames(savedImage);
    // Taking away plane 1 leaves name and list flag equal, so only the comparison of planes can
    // tell the layers apart.
    for (int16_t i = 0; i < 3; ++i)
      if (c.savedLacksGreen[size_t(i)]) savedImage->GetSheet(i)->SetChannelRef(1, PlaneRef());
    document->SetSavedVersion(LayeredImageRef(savedImage));
    const CaughtFailure caught = CatchAnyFailure([&] { CheckSavedImageTarget(view); });
    if (c.counterpart < 0) {
      EXPECT_EQ(caught.error, kSavedLayersDifferError) << c.what;
    } else {
      EXPECT_FALSE(caught.raised) << c.what;
      // A successful check leaves its answer behind as the saved image's current layer.
      EXPECT_EQ(savedImage->GetCurrentLayerIndex(), c.counterpart) << c.what;
    }
    // Dropped again so that the next case starts without this one's saved image.
    document->SetSavedVersion(LayeredImageRef());
  }
}

TEST_F(PaintersTest, BlockEraserBlocksAndTheirNewStrips) {
  LongRect strips[4];
  // The second square is the first moved one pixel right, which leaves a strip one pixel wide at
  // the left edge.
  EXPECT_EQ(RectMinus({0, 0, 16, 16}, {0, 1, 16, 17}, strips), 1);
  EXPECT_EQ(strips[0], (LongRect{0, 0, 16, 1}));
  // Rectangles that do not meet leave the first one whole, as a single piece. A hole strictly
  // inside leaves four, above, below, left and right, which is why the array has four places.
  EXPECT_EQ(RectMinus({0, 0, 16, 16}, {40, 40, 56, 56}, strips), 1);
  EXPECT_EQ(RectMinus({0, 0, 16, 16}, {4, 4, 8, 8}, strips), 4);
  Tool(5, 100);
  TRasterView* view = ViewOn(Grey(kModeRGB, 128), 0b111);
  view->SetZoom(1, false);
  // No applier takes this painter over, so the test frees it itself at the end.
  auto* painter = MakePainter<TBlockEraserPainter>({.command = 5021, .view = view, .tool = tool_.get()});
  painter->PrepareStroke();
  // The block is 16 pixels around the point, 10 - 8 to 10 + 8, whatever the brush's diameter of 5.
  EXPECT_EQ(painter->BlockAt({10 << 5, 10 << 5}), (LongRect{2, 2, 18, 18}));
  // At 200 % a block of 16 view pixels is 8 image pixels.
  view->SetZoom(2, false);
  // Prepared again after the zoom changed, so that the block is measured at the new scale: 10 - 4
  // to 10 + 4.
  painter->PrepareStroke();
  EXPECT_EQ(painter->BlockAt({10 << 5, 10 << 5}), (LongRect{6, 6, 14, 14}));
  painter->Free();
}

}  // namespace
