// The stroke appliers: which applier a stroke gets, a stroke's coverage
// blended once at its opacity and mode, preserved transparency, undo and redo
// by tiles (a continued stroke takes back only its own dabs), a selection
// outside the image, a bitmap image without a selection, and painting on a
// floating selection; the sharpen and smudge painters on top of them.
#include <gtest/gtest.h>

#include <typeinfo>

#include "imagedata/document/FloatImage.h"
#include "painting/BrushPainters.h"
#include "painting/RetouchPainters.h"
#include "painting/StrokeApplier.h"
#include "tests/painting/PaintingFixture.h"

namespace {

// A paintbrush that lays its dabs straight into the channels, as the
// retouching painters do.
class TUnbufferedPainter : public TPaintbrushPainter {
 public:
  // The one difference from the paintbrush. Dabs and paint values stay the same, so a different
  // applier in the tests below comes from this answer alone.
  bool UsesStrokeBuffer() override { return false; }
};
// Gives the class the form of a PainterFactory, so it can stand in the same tables as the real
// painters.
TPainter* NewUnbufferedPainter(const PainterSetup& setup) { return MakePainter<TUnbufferedPainter>(setup); }

// Tests here go through Tool, then a view, then Applier, then Draw. Applier chooses without
// starting, so that a test can look at the choice itself or start the same applier twice.
class StrokeApplierTest : public PaintingTest {
 protected:
  // The appliers were built from tool_ and the views, so they go first, then the tool, and the
  // base class frees the views last.
  void TearDown() override {
    for (TStrokeApplier* applier : appliers_) applier->Free();
    appliers_.clear();
    tool_.reset();
    PaintingTest::TearDown();
  }
  TImageDocument* Grey(ImageMode mode, uint8_t level, int32_t size = 32) {
    TImageDocument* document = Document(size, size, false, mode);
    for (int16_t c = 0; c < ModeColorChannels(mode); ++c) document->GetChannelRef(c)->FillAll(level);
    return document;
  }
  // Opacity and mode are set before any applier exists, as both influence which one is chosen. The
  // reference returned lets a test add a strength label in the same statement.
  TBrushTool& Tool(int16_t diameter, int16_t hardness, int16_t opacity = 100, BlendMode mode = kBlendNormal) {
    tool_ = std::make_unique<TBrushTool>(ToolDescription{}, AddBrush(diameter, hardness));
    tool_->SetOpacity(opacity, false);
    tool_->SetMode(mode);
    return *tool_;
  }
  // A prepared applier (none when choosing it failed; the failure's code in
  // `error`).
  TStrokeApplier* Applier(TRasterView* view, PainterFactory factory, int* error = nullptr) {
    TStrokeApplier* applier = nullptr;
    const CaughtFailure caught = CatchAnyFailure([&] {
      PainterSetup setup{.command = 5010, .view = view, .tool = tool_.get()};
      applier = ChooseStrokeApplier(view, factory(setup), false);
    });
    // 1 stands for no failure, so that it differs from a failure raised with code 0, which a
    // selection outside the image produces.
    if (error != nullptr) *error = caught.raised ? caught.error : 1;
    // Null is acceptable only together with a failure; a silent null is reported here.
    EXPECT_TRUE(caught.raised || applier != nullptr);
    if (applier != nullptr) appliers_.push_back(applier);
    return applier;
  }
  // One stroke through the pixel points, start to release.
  static void Draw(TStrokeApplier* applier, std::initializer_list<LongPoint> path) {
    // ASSERT leaves only this function, so after a failed stroke the calling test goes on to its
    // own checks.
    ASSERT_FALSE(CatchAnyFailure([&] {
                   applier->StartStroke();
                   bool first = true;
                   for (LongPoint p : path) {
                     const LongPoint at{p.v << 5, p.h << 5};
                     // The first point lays the opening dab and each later one draws a line from
                     // where the stroke stands; a path of one point is a single dab.
                     if (first)
                       applier->BeginAt(at, 255, false);
                     else
                       applier->LineTo(at, 255);
                     first = false;
                   }
                   // Pending dabs are flushed before the stroke is finished, in the order of a
                   // real stroke, so pixels are read by the tests only after both.
                   applier->FlushDisplay();
                   applier->FinishStroke();
                 }).raised);
  }
  static uint8_t At(TImageDocument* d, int16_t c, int32_t v, int32_t h) { return d->GetChannelRef(c)->GetPixel(v, h); }

  std::vector<TStrokeApplier*> appliers_;
  std::unique_ptr<TBrushTool> tool_;
};

TEST_F(StrokeApplierTest, TheApplierFollowsThePainterTheSelectionAndTheFloat) {
  // One row per deciding circumstance. A painter using the stroke buffer gets the buffered applier
  // with or without a selection. An unbuffered one paints directly only at full opacity, in normal
  // mode and without a selection; any one of these missing leads to the composited applier. On a
  // float each kind has its own counterpart.
  struct Case {
    const char* what;
    PainterFactory factory;
    int16_t opacity;
    BlendMode mode;
    bool selection;
    bool onFloat;
    // A reference, because type_info cannot be copied; the object typeid yields lives until the
    // program ends.
    const std::type_info& kind;
    bool flat = false;  // an image without layers
  };
  const Case cases[] = {
      {"pencil", NewPencilPainter, 100, kBlendNormal, false, false, typeid(TBufferedStrokeApplier)},
      {"paintbrush in a selection", NewPaintbrushPainter, 100, kBlendNormal, true, false,
       typeid(TBufferedStrokeApplier)},
      {"unbuffered, normal, full opacity", NewUnbufferedPainter, 100, kBlendNormal, false, false,
       typeid(TDirectStrokeApplier)},
      {"unbuffered in a selection", NewUnbufferedPainter, 100, kBlendNormal, true, false,
       typeid(TCompositedStrokeApplier)},
      {"unbuffered at 50 %", NewUnbufferedPainter, 50, kBlendNormal, false, false,
       typeid(TCompositedStrokeApplier)},
      {"unbuffered multiply", NewUnbufferedPainter, 100, kBlendMultiply, false, false,
       typeid(TCompositedStrokeApplier)},
      {"paintbrush on the float", NewPaintbrushPainter, 100, kBlendNormal, true, true,
       typeid(TBufferedFloatStrokeApplier)},
      {"unbuffered on the float", NewUnbufferedPainter, 100, kBlendNormal, true, true,
       typeid(TDirectFloatStrokeApplier)},
      {"unbuffered multiply on the float", NewUnbufferedPainter, 100, kBlendMultiply, true, true,
       typeid(TCompositedFloatStrokeApplier)},
      {"sharpen on an image", NewSharpenPainter, 100, kBlendNormal, false, false, typeid(TDirectStrokeApplier), true},
      {"sharpen in a selection", NewSharpenPainter, 100, kBlendNormal, true, false,
       typeid(TCompositedStrokeApplier), true},
      {"sharpen on a transparent layer", NewSharpenPainter, 100, kBlendNormal, false, false,
       typeid(TCompositedStrokeApplier)},
  };
  for (const Case& c : cases) {
    // A new tool for each row, since opacity and mode vary with it.
    Tool(5, 50, c.opacity, c.mode);
    // `flat` decides between an image without layers and a layer with transparency; the last two
    // sharpen rows show that this alone can change the applier.
    TImageDocument* document = Document(32, 32, !c.flat);
    // The float rows carry the selection flag too, but for them no mask is set here.
    if (c.selection && !c.onFloat) {
      PlaneRef selection = Plane({4, 4, 20, 20});
      selection->FillAll(255);
      document->SetSelection(selection);
    }
    if (c.onFloat) {
      ASSERT_FALSE(CatchAnyFailure([&] {
                     // The float's planes cover only its rectangle, while the backup covers the
                     // whole document and includes the transparency.
                     ChannelPlanes planes, backup;
                     AllocateChannelPlanes(planes, FirstChannelsMask(3), {4, 4, 20, 20}, 8);
                     for (int16_t i = 0; i < 3; ++i) planes[i]->FillAll(200);
                     FloatImageRef floating;
                     NewFloatFromPlanes(floating, document, planes);
                     AllocateChannelPlanes(backup, FirstChannelsMask(3) | ChannelMask(kTransparencySlot),
                                           document->BoundsRef(), 8);
                     document->GetLayeredImage()->SetFloat(floating, backup);
                   }).raised);
    }
    TStrokeApplier* applier = Applier(ViewOn(document, 0b111), c.factory);
    ASSERT_NE(applier, nullptr) << c.what;
    // Compares the exact dynamic type; a dynamic_cast would also accept a class derived from the
    // expected one.
    EXPECT_EQ(typeid(*applier), c.kind) << c.what;
    EXPECT_EQ(applier->OnFloat(), c.onFloat) << c.what;
    EXPECT_EQ(applier->Defloated(), document->GetLayeredImage()->HasFloat() && !c.onFloat) << c.what;
  }
}

TEST_F(StrokeApplierTest, AHalfOpaqueStrokeThatCrossesItselfStaysAtHalfInTheOverlap) {
  // Full hardness keeps the middle of the line at full coverage, so opacity alone sets the level
  // expected there.
  Tool(5, 100, 50);
  TImageDocument* document = Grey(kModeGrayscale, 255);
  TRasterView* view = ViewOn(document, 0b1);
  const int fg = view->ForegroundFillValue(0);
  ASSERT_LT(fg, 200);
  TStrokeApplier* applier = Applier(view, NewPaintbrushPainter);
  ASSERT_NE(applier, nullptr);
  // Across, down through the first line, and back across it.
  Draw(applier, {{16, 2}, {16, 28}, {2, 14}, {28, 14}, {16, 2}});
  // With a foreground of 0 this is 255 - 32767 / 255 = 255 - 128 = 127. If every dab were blended
  // at 50 % by itself, a second pass would halve that again to about 64, which the tolerance of 1
  // cannot hide.
  const int half = 255 - ((255 - fg) * 128 + 127) / 255;  // one blend at 50 %
  EXPECT_NEAR(At(document, 0, 16, 8), half, 1);
  EXPECT_NEAR(At(document, 0, 16, 14), half, 1);  // crossed three times
  EXPECT_NEAR(At(document, 0, 20, 14), half, 1);
  EXPECT_EQ(At(document, 0, 30, 30), 255);
}

TEST_F(StrokeApplierTest, OpacityAndModeAreAppliedWhenTheCoverageIsComposited) {
  struct Case {
    const char* what;
    int16_t opacity;
    BlendMode mode;
    uint8_t base;
    // The formulas are lambdas without captures, which convert to a plain function pointer and let
    // each row carry its own.
    int (*expected)(int base, int fg);
  };
  // Adding 127 before the division rounds to nearest. For a foreground of 100 over 90, multiply
  // gives 9127 / 255 = 35 and screen gives 255 - 25702 / 255 = 255 - 100 = 155.
  const Case cases[] = {
      {"opacity 0 changes nothing", 0, kBlendNormal, 200, [](int base, int) { return base; }},
      {"full opacity lays the foreground", 100, kBlendNormal, 200, [](int, int fg) { return fg; }},
      {"multiply", 100, kBlendMultiply, 90, [](int base, int fg) { return (base * fg + 127) / 255; }},
      {"screen", 100, kBlendScreen, 90,
       [](int base, int fg) { return 255 - ((255 - base) * (255 - fg) + 127) / 255; }},
  };
  for (const Case& c : cases) {
    Tool(5, 100, c.opacity, c.mode);
    TImageDocument* document = Grey(kModeGrayscale, c.base);
    TRasterView* view = ViewOn(document, 0b1);
    TStrokeApplier* applier = Applier(view, NewPaintbrushPainter);
    ASSERT_NE(applier, nullptr) << c.what;
    Draw(applier, {{10, 10}});
    // Read at the centre of a hard dab, where coverage is full and only opacity and mode shape the
    // result; one level is allowed for rounding.
    EXPECT_NEAR(At(document, 0, 10, 10), c.expected(c.base, view->ForegroundFillValue(0)), 1) << c.what;
    EXPECT_EQ(At(document, 0, 10, 20), c.base) << c.what;
  }
}

TEST_F(StrokeApplierTest, TransparencyIsPaintedUnlessTheLayerPreservesIt) {
  for (bool preserve : {false, true}) {
    Tool(5, 100);
    TImageDocument* document = Document(32, 32, true);
    TLayeredImage* image = document->GetLayeredImage();
    image->GetCurrentSheet()->protectTransparency = preserve ? 1 : 0;
    const PlaneRef& transparency = image->GetChannelRef(kTransparencySlot);
    ASSERT_TRUE(transparency);
    // Starting fully transparent, any value above 0 must come from the stroke.
    transparency->FillAll(0);
    TRasterView* view = ViewOn(document, 0b111);
    TStrokeApplier* applier = Applier(view, NewPaintbrushPainter);
    ASSERT_NE(applier, nullptr);
    // The applier must have settled this before the stroke, from the layer's own flag.
    EXPECT_EQ(applier->UsableTransparency(), !preserve);
    Draw(applier, {{10, 10}, {10, 20}});
    // (10, 15) lies in the middle of the line between the two points; (25, 15) is fifteen rows
    // away from it.
    EXPECT_EQ(transparency->GetPixel(10, 15), preserve ? 0 : 255) << preserve;
    EXPECT_EQ(transparency->GetPixel(25, 15), 0) << preserve;
    // Preserving holds back the transparency only: the colour is laid in both cases, even under a
    // pixel that stays invisible.
    EXPECT_EQ(image->GetChannelRef(0)->GetPixel(10, 15), view->ForegroundFillValue(0)) << preserve;
  }
}

TEST_F(StrokeApplierTest, UndoAndRedoExchangeExactlyThePaintedTilesAndTakeBackOnlyTheNewestStroke) {
  // Both ways of painting are covered, through the stroke buffer and straight into the channels,
  // since each must keep what undo needs.
  for (PainterFactory factory : {NewPaintbrushPainter, NewUnbufferedPainter}) {
    Tool(7, 50);
    TImageDocument* document = Document(300, 300, false);
    // A different seed for each channel gives every area its own content, so a tile put back in
    // the wrong place or channel changes the digest.
    for (int16_t c = 0; c < 3; ++c) FillNoise(*document->GetChannelRef(c), uint32_t(c + 3));
    TRasterView* view = ViewOn(document, 0b111);
    const uint64_t before = Digest(document);
    TStrokeApplier* applier = Applier(view, factory);
    ASSERT_NE(applier, nullptr);
    // Row 20 here and row 200 for the second stroke: 180 rows apart, so the two do not overlap.
    Draw(applier, {{20, 20}, {20, 280}});
    ASSERT_FALSE(CatchAnyFailure([&] { applier->DoIt(); }).raised);
    const uint64_t first = Digest(document);
    EXPECT_NE(first, before);
    // A continued stroke: the same applier, started again.
    applier->SetFresh(false);
    // Painting again with the same applier must make this stroke the one that undo takes back.
    Draw(applier, {{200, 20}, {200, 280}});
    const uint64_t second = Digest(document);
    EXPECT_NE(second, first);
    Undo(applier);
    // Back to the first stroke's result, not to the empty start: the earlier dabs now belong to
    // the image.
    EXPECT_EQ(Digest(document), first);
    Redo(applier);
    EXPECT_EQ(Digest(document), second);
    // A second undo after the redo shows that the exchange can be repeated, each pass leaving
    // behind what the next one needs.
    Undo(applier);
    EXPECT_EQ(Digest(document), first);
  }
}

TEST_F(StrokeApplierTest, ASelectionOutsideTheImageMakesNoStrokeAndASelectionClipsIt) {
  Tool(9, 100);
  TImageDocument* document = Grey(kModeGrayscale, 255);
  // The mask begins at 100, while the image ends at 32, so no pixel can be painted.
  PlaneRef outside = Plane({100, 100, 120, 120});
  outside->FillAll(255);
  document->SetSelection(outside);
  int error = 1;
  EXPECT_EQ(Applier(ViewOn(document, 0b1), NewPaintbrushPainter, &error), nullptr);
  // Applier would report 1 had nothing been raised, so 0 means a failure was raised carrying code
  // 0.
  EXPECT_EQ(error, 0);

  // Covers columns 0 to 11 over the full height. The line in row 10 runs on to column 30, so
  // column 8 must take the paint and column 14 must not.
  PlaneRef inside = Plane({0, 0, 32, 12});
  inside->FillAll(255);
  document->SetSelection(inside);
  TRasterView* view = ViewOn(document, 0b1);
  TStrokeApplier* applier = Applier(view, NewPaintbrushPainter);
  ASSERT_NE(applier, nullptr);
  Draw(applier, {{10, 2}, {10, 30}});
  EXPECT_EQ(At(document, 0, 10, 8), view->ForegroundFillValue(0));
  EXPECT_EQ(At(document, 0, 10, 14), 255);
}

TEST_F(StrokeApplierTest, ABitmapImageWithoutASelectionPaintsThroughAFullMask) {
  Tool(5, 100);
  TImageDocument* document = BitmapDocument(32, 32);
  TRasterView* view = ViewOn(document, 0b1);
  // Every pixel the opposite of the foreground.
  document->GetChannelRef(0)->FillAll(view->ForegroundFillValue(0) != 0 ? 0 : 255);
  TStrokeApplier* applier = Applier(view, NewPencilPainter);
  ASSERT_NE(applier, nullptr);
  // The document has no selection, so a mask found here was made by the applier; the ASSERT guards
  // the use of it in the next line.
  ASSERT_TRUE(applier->SelectionMask());
  EXPECT_TRUE(applier->SelectionMask()->IsUniform(255, true));
  // Read before the stroke. All pixels are equal at this point, so the one value serves as the old
  // state of both pixels checked below.
  const uint8_t outside = At(document, 0, 10, 20);
  Draw(applier, {{10, 10}});
  EXPECT_NE(At(document, 0, 10, 10), outside);
  EXPECT_EQ(At(document, 0, 10, 20), outside);
}

TEST_F(StrokeApplierTest, PaintingOnTheFloatChangesOnlyTheFloatAndUndoBlendsItAgain) {
  Tool(5, 100);
  TImageDocument* document = Document(32, 32, true);
  TLayeredImage* image = document->GetLayeredImage();
  // Rows and columns 4 to 19. The stroke in row 10 runs from column 2 to 30 and so leaves the
  // float on both sides.
  const LongRect rect{4, 4, 20, 20};
  FloatImageRef floating;
  ASSERT_FALSE(CatchAnyFailure([&] {
                 ChannelPlanes planes, backup;
                 AllocateChannelPlanes(planes, FirstChannelsMask(3), rect, 8);
                 for (int16_t i = 0; i < 3; ++i) planes[i]->FillAll(200);
                 NewFloatFromPlanes(floating, document, planes);
                 AllocateChannelPlanes(backup, FirstChannelsMask(3) | ChannelMask(kTransparencySlot),
                                       document->BoundsRef(), 8);
                 // The order matters: the float is attached, then the layer's pixels under it are
                 // saved, and only then is the float blended over them. Blending first would save
                 // pixels already covered by it.
                 image->SetFloat(floating, backup);
                 image->SaveUnderFloat(rect);
                 image->RecompositeFloat(rect, false);
               }).raised);
  TRasterView* view = ViewOn(document, 0b111);
  const uint8_t fg = view->ForegroundFillValue(0);
  // A foreground equal to the float's 200 would make painted and unpainted pixels look alike.
  ASSERT_NE(fg, 200);
  // Read at (25, 25) but compared at (10, 25), which relies on the layer being uniform outside the
  // float.
  const uint8_t layerOutside = image->GetChannelRef(0)->GetPixel(25, 25);
  TStrokeApplier* applier = Applier(view, NewPencilPainter);
  ASSERT_NE(applier, nullptr);
  Draw(applier, {{10, 2}, {10, 30}});
  ASSERT_FALSE(CatchAnyFailure([&] { applier->DoIt(); }).raised);
  // The float's planes are addressed in image coordinates, so (10, 10) is the same place in float
  // and layer. (15, 10) is five rows off the line and keeps 200.
  EXPECT_EQ(floating->GetChannelRef(0)->GetPixel(10, 10), fg);
  EXPECT_EQ(floating->GetChannelRef(0)->GetPixel(15, 10), 200);
  // The float is blended into the layer; outside it nothing changed.
  EXPECT_EQ(image->GetChannelRef(0)->GetPixel(10, 10), fg);
  EXPECT_EQ(image->GetChannelRef(0)->GetPixel(10, 25), layerOutside);
  Undo(applier);
  // Undo has to restore both places: the float's own plane, and the layer in which the painted
  // float had already been blended.
  EXPECT_EQ(floating->GetChannelRef(0)->GetPixel(10, 10), 200);
  EXPECT_EQ(image->GetChannelRef(0)->GetPixel(10, 10), 200);
}

// ---- Retouching painters ----

TEST_F(StrokeApplierTest, SharpenSteepensEdgesRepeatsTheImageEdgeAndDoesNothingAtStrengthZero) {
  // An image of one level has no edges to steepen. The path follows the top and right borders
  // through three corners, so a neighbour read as anything but the repeated edge would show as a
  // change.
  Tool(5, 100);
  TImageDocument* flat = Grey(kModeGrayscale, 100);
  TStrokeApplier* corner = Applier(ViewOn(flat, 0b1), NewSharpenPainter);
  ASSERT_NE(corner, nullptr);
  Draw(corner, {{0, 0}, {0, 31}, {31, 31}});
  // The missing neighbours beyond the edge repeat the edge: nothing changes.
  EXPECT_TRUE(flat->GetChannelRef(0)->IsUniform(100, true));

  TImageDocument* step = Grey(kModeGrayscale, 60);
  // Makes a step from 60 to 180 between columns 15 and 16.
  step->GetChannelRef(0)->FillRect({0, 16, 32, 32}, 180);
  TStrokeApplier* applier = Applier(ViewOn(step, 0b1), NewSharpenPainter);
  ASSERT_NE(applier, nullptr);
  Draw(applier, {{16, 16}});
  // Sharpening overshoots on both sides of the step: the dark side gets darker than 60 and the
  // light side lighter than 180. Column 10 lies outside the dab of five pixels and stays as it
  // was.
  EXPECT_LT(At(step, 0, 16, 15), 60);
  EXPECT_GT(At(step, 0, 16, 16), 180);
  EXPECT_EQ(At(step, 0, 16, 10), 60);

  TImageDocument* untouched = Grey(kModeGrayscale, 60);
  untouched->GetChannelRef(0)->FillRect({0, 16, 32, 32}, 180);
  // The percentage is the strength under this label, so 0 must leave the image bit for bit as it
  // was, even across the step.
  Tool(5, 100, 0).SetStrengthLabel(kPressureStrengthLabel);
  const uint64_t before = Digest(untouched);
  TStrokeApplier* none = Applier(ViewOn(untouched, 0b1), NewSharpenPainter);
  ASSERT_NE(none, nullptr);
  Draw(none, {{16, 16}, {16, 20}});
  EXPECT_EQ(Digest(untouched), before);
}

TEST_F(StrokeApplierTest, SmudgePicksUpFirstDragsAtFullStrengthAndFingerPaintsTheForeground) {
  // Dark on the left, light on the right.
  auto halves = [&] {
    // A new document for each stroke, so that one smudge never starts from the result of another.
    TImageDocument* document = Grey(kModeGrayscale, 50);
    document->GetChannelRef(0)->FillRect({0, 16, 32, 32}, 200);
    return document;
  };
  // The smudge's percentage is its strength, not an opacity.
  SetSmudgeFingerPainting(false);
  Tool(5, 100, 100).SetStrengthLabel(kPressureStrengthLabel);
  TImageDocument* first = halves();
  const uint64_t before = Digest(first);
  TStrokeApplier* pick = Applier(ViewOn(first, 0b1), NewSmudgePainter);
  ASSERT_NE(pick, nullptr);
  // A single dab lying wholly in the dark half, with nothing dragged yet.
  Draw(pick, {{16, 8}});
  EXPECT_EQ(Digest(first), before) << "the first dab only picks up the image";

  TImageDocument* dragged = halves();
  TStrokeApplier* drag = Applier(ViewOn(dragged, 0b1), NewSmudgePainter);
  ASSERT_NE(drag, nullptr);
  Draw(drag, {{16, 8}, {16, 26}});
  // At full strength the dark picked up at column 8 is carried on undiminished. Columns 18, 24 and
  // 26 were 200 before; column 12 was dark already and must stay so.
  for (int32_t h : {12, 18, 24, 26}) EXPECT_EQ(At(dragged, 0, 16, h), 50) << h;
  // Row 4 is twelve rows above the line, out of reach of the brush.
  EXPECT_EQ(At(dragged, 0, 4, 24), 200);

  SetSmudgeFingerPainting(true);
  Tool(5, 100, 50).SetStrengthLabel(kPressureStrengthLabel);
  TImageDocument* finger = Grey(kModeGrayscale, 200);
  TRasterView* view = ViewOn(finger, 0b1);
  TStrokeApplier* paint = Applier(view, NewSmudgePainter);
  // Switched back as soon as the applier exists, so the stroke below finger paints only because
  // the choice was made by then. It also keeps the global option from reaching other tests.
  SetSmudgeFingerPainting(false);
  ASSERT_NE(paint, nullptr);
  Draw(paint, {{16, 16}});
  const int fg = view->ForegroundFillValue(0);
  // One dab at 50 % moves the image about half way to the foreground. For a foreground of 0 that
  // is 200 - 25600 / 255 = 200 - 100 = 100.
  EXPECT_NEAR(At(finger, 0, 16, 16), 200 + (fg - 200) * 128 / 255, 2);
}

TEST_F(StrokeApplierTest, SmudgeCarriesNoColourOutOfTransparentPixels) {
  // Opaque red on the left; on the right green that cannot be seen.
  TImageDocument* document = Document(32, 32, true);
  TLayeredImage* image = document->GetLayeredImage();
  const uint8_t left[] = {255, 0, 0}, right[] = {0, 255, 0};
  for (int16_t c = 0; c < 3; ++c) {
    image->GetChannelRef(c)->FillRect({0, 0, 32, 16}, left[c]);
    image->GetChannelRef(c)->FillRect({0, 16, 32, 32}, right[c]);
  }
  image->GetChannelRef(kTransparencySlot)->FillRect({0, 0, 32, 16}, 255);
  // Transparency 0 hides the green without removing it: the channels still hold 255 there, and a
  // smudge that mixed channels without regard to transparency would pick it up.
  image->GetChannelRef(kTransparencySlot)->FillRect({0, 16, 32, 32}, 0);
  SetSmudgeFingerPainting(false);
  // Half strength makes the dragged red mix with what lies beneath at each dab. At full strength
  // it would simply replace it, and the hidden green would have no chance to show.
  Tool(5, 100, 50).SetStrengthLabel(kPressureStrengthLabel);
  TStrokeApplier* applier = Applier(ViewOn(document, 0b111), NewSmudgePainter);
  ASSERT_NE(applier, nullptr);
  Draw(applier, {{16, 8}, {16, 26}});
  // The red is dragged in, thinner and thinner, and stays red: at most a
  // trace of green from rounding where little is left (mixed as they are
  // stored, the hidden green would make it half green).
  for (int32_t h : {17, 18, 19}) {
    // The colour of a pixel that is still fully transparent would say nothing, so some red must
    // have arrived before its colour is judged.
    ASSERT_GT(image->GetChannelRef(kTransparencySlot)->GetPixel(16, h), 0) << h;
    EXPECT_GE(image->GetChannelRef(0)->GetPixel(16, h), 200) << h;
    EXPECT_LE(image->GetChannelRef(1)->GetPixel(16, h), 32) << h;
  }
}

}  // namespace
