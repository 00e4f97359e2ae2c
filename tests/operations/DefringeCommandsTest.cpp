// Defringe and the matte commands on a layer's transparency and on a
// floating selection: the matte arithmetic, the width of the fringe, a
// plain float, nothing to work on, and undo.
#include <gtest/gtest.h>

#include "imagedata/commands/FloatCommands.h"
#include "operations/selection/DefringeCommands.h"
#include "tests/imagedata/DocumentDigest.h"
#include "editing/Defringe.h"

namespace {

// Each test builds a document, runs one command through Run and reads pixels back through Layer.
// Run checks the result of Perform and hands the command on for Undo and Free only when that
// result is 1, so a test must assert that it is not null before going on.
class DefringeCommandsTest : public CommandTest {
 protected:
  // A 40 x 40 RGB document of one layer: every colour channel `colour`,
  // transparency 0 but 255 over the object.
  TImageDocument* LayerWithObject(const LongRect& object, uint8_t colour) {
    // The colour is laid over the whole layer, not just the object, so the pixels with
    // transparency 0 hold a known value too. An empty rectangle as object leaves the layer clear
    // throughout.
    TImageDocument* document = Document(40, 40, true);
    ChannelPlanes planes;
    document->GetLayeredImage()->GetTargetChannels(planes);
    for (int16_t c = 0; c < 3; ++c) planes[c]->FillAll(colour);
    planes[kTransparencySlot]->FillAll(0);
    planes[kTransparencySlot]->FillRect(object, 255);
    return document;
  }
  // Asks the document for its plane on each call, because a command may put another plane in place
  // of the one a test fetched earlier.
  static PlaneRef Layer(TImageDocument* document, int16_t slot) {
    ChannelPlanes planes;
    document->GetLayeredImage()->GetTargetChannels(planes);
    return planes[slot];
  }
  static void Set(const PlaneRef& plane, int32_t v, int32_t h, uint8_t value) {
    // Rectangles are half open, so v to v + 1 and h to h + 1 cover a single pixel.
    plane->FillRect({v, h, v + 1, h + 1}, value);
  }
  // Building and performing are judged apart. A failure raised while the command is built fails
  // the test here, while one met in performing is expected to arrive as the result of Perform,
  // which is compared with `expected`. A null return means no command was built or its result was
  // not 1.
  TImageCommand* Run(TImageDocument* document, const std::function<TImageCommand*(TView*)>& make, int expected) {
    TImageCommand* command = nullptr;
    const CaughtFailure caught = CatchAnyFailure([&] { command = make(ViewOf(document)); });
    EXPECT_FALSE(caught.raised) << caught.error;
    if (command == nullptr) return nullptr;
    const int result = Perform(command);
    EXPECT_EQ(result, expected);
    return result == 1 ? command : nullptr;
  }
};

TEST_F(DefringeCommandsTest, MattesDivideByTheCoverageAndUndo) {
  struct Case {
    CommandNumber command;
    // The expected results scale the distance from the matte colour by 255 / coverage. Black 64 at
    // 128 gives 64 x 255 / 128 = 127.5, rounded to 128. White 191 lies 64 below 255, so the same
    // 128 is taken from 255 and leaves 127. Grey keeps 128 at whatever coverage, and 20 at 100
    // gives 128 - 108 x 2.55, which is below 0 and is held at 0.
    uint8_t value, coverage, result;
  } cases[] = {
      {kRemoveBlackMatteCommand, 64, 128, 128},  {kRemoveWhiteMatteCommand, 191, 128, 127},
      {kRemoveGreyMatteCommand, 128, 128, 128},  {kRemoveGreyMatteCommand, 128, 7, 128},
      {kRemoveGreyMatteCommand, 128, 250, 128},  {kRemoveBlackMatteCommand, 200, 150, 255},
      {kRemoveBlackMatteCommand, 0, 100, 0},     {kRemoveGreyMatteCommand, 20, 100, 0},
      {kRemoveGreyMatteCommand, 200, 100, 255},  {kRemoveWhiteMatteCommand, 255, 3, 255},
  };
  for (const Case& c : cases) {
    // With no object the transparency is 0 throughout, so the pixel set below is the one with any
    // coverage.
    TImageDocument* document = LayerWithObject({0, 0, 0, 0}, 0);
    const PlaneRef red = Layer(document, 0);
    Set(red, 5, 5, c.value);
    Set(Layer(document, kTransparencySlot), 5, 5, c.coverage);
    TImageCommand* matte = Run(document, [&](TView* view) { return NewMatteCommand(c.command, view); }, 1);
    ASSERT_NE(matte, nullptr);
    EXPECT_EQ(Layer(document, 0)->GetPixel(5, 5), c.result) << c.command << " " << int(c.value) << "/"
                                                            << int(c.coverage);
    Undo(matte);
    // Compares the plane objects themselves: undo must put the original plane back, not an equal
    // copy. Holding `red` keeps that plane alive, so its address cannot be taken by a new one.
    EXPECT_EQ(Layer(document, 0).Get(), red.Get());
    EXPECT_EQ(Layer(document, 0)->GetPixel(5, 5), c.value);
    matte->Free();
  }
}

TEST_F(DefringeCommandsTest, WidthOneTakesTheOuterRingAndTheClearPixelsAround) {
  const LongRect object{10, 10, 20, 20};
  TImageDocument* document = LayerWithObject(object, 0);
  for (int16_t c = 0; c < 3; ++c) {
    const PlaneRef plane = Layer(document, c);
    // After the two fills the rows and columns 10 and 19 form a ring one pixel wide at 50, which
    // is the width given to the command below.
    plane->FillRect(object, 50);                   // the old background's fringe
    plane->FillRect({11, 11, 19, 19}, 200);        // the object
    Set(plane, 14, 14, 90);                        // a detail of the object
  }
  TImageCommand* defringe =
      Run(document, [](TView* view) { return NewDefringeLayerCommand(1037, view, 1, kNothingCoveredError); }, 1);
  ASSERT_NE(defringe, nullptr);
  const PlaneRef red = Layer(document, 0);
  // The first three points lie in the ring and change from 50 to 200. The next three are interior
  // and keep their values, the detail of 90 included. The last two were clear pixels of colour 0
  // and take 200 from the object.
  for (const auto& [v, h, value] : {std::tuple{10, 15, 200}, {19, 12, 200}, {15, 10, 200}, {11, 11, 200},
                                    {14, 14, 90}, {14, 11, 200}, {5, 15, 200}, {15, 35, 200}}) {
    EXPECT_EQ(red->GetPixel(v, h), value) << v << "," << h;
  }
  // Colour spreads into the clear pixels but their transparency stays 0, so the object does not
  // grow.
  EXPECT_EQ(Layer(document, kTransparencySlot)->GetPixel(5, 15), 0);
  Undo(defringe);
  EXPECT_EQ(Layer(document, 0)->GetPixel(10, 15), 50);
  defringe->Free();
}

TEST_F(DefringeCommandsTest, NothingCoveredRaisesItsCode) {
  TImageDocument* document = LayerWithObject({0, 0, 0, 0}, 7);
  // Building the command succeeds although nothing is covered; the code comes out of Perform, and
  // Run then returns null, so there is nothing to undo or free.
  Run(document, [](TView* view) { return NewDefringeLayerCommand(1037, view, 2, kNothingCoveredError); },
      kNothingCoveredError);
  EXPECT_EQ(Layer(document, 0)->GetPixel(3, 3), 7);

  // The spread into clear pixels says nothing without a code of its own.
  ChannelPlanes planes;
  // The planes still have transparency 0 everywhere, so the two calls below differ in nothing but
  // the code passed in.
  document->GetLayeredImage()->GetTargetChannels(planes);
  EXPECT_FALSE(CatchAnyFailure([&] { DefringeSelection(planes, 0); }).raised);
  EXPECT_EQ(CatchAnyFailure([&] { DefringeSelection(planes, kNothingCoveredError); }).error, kNothingCoveredError);
}

TEST_F(DefringeCommandsTest, APlainFloatLosesItsOuterRingsOfFringe) {
  TImageDocument* document = Document(40, 40, false);
  PlaneRef selection = Plane({10, 10, 30, 30});
  // A full rectangle at 255 has no partly selected pixels, so the rings of the float are counted
  // from its rectangle.
  selection->FillAll(255);
  document->SetSelection(selection);
  TView* view = ViewOf(document);
  FloatImageRef floating;
  TFloatSelectionCommand* lift = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] { lift = NewFloatSelectionCommand(1, view, true, floating); }).raised);
  ASSERT_EQ(Perform(lift), 1);
  // The lift is finished before the channels are painted. The float stays in the document, and the
  // undo further down concerns the defringe alone.
  lift->Commit();
  lift->Free();
  TFloatImage* pasted = document->GetFloat();
  ASSERT_NE(pasted, nullptr);
  for (int16_t c = 0; c < 3; ++c) {
    pasted->GetChannelRef(c)->FillAll(30);
    // Leaves a ring two pixels wide at 30 inside the float's 10 to 30, matching the width of 2
    // below. The float's planes use document coordinates.
    pasted->GetChannelRef(c)->FillRect({12, 12, 28, 28}, 160);
  }
  TImageCommand* defringe =
      Run(document, [](TView* each) { return NewDefringeFloatCommand(1037, each, 2, kNothingCoveredError); }, 1);
  ASSERT_NE(defringe, nullptr);
  const PlaneRef green = document->GetFloat()->GetChannelRef(1);
  // The first three points are in the ring, at its corners and in its second row; the last two are
  // interior and were 160 already.
  for (const auto& [v, h] : {std::pair{10, 10}, {11, 20}, {29, 29}, {20, 12}, {15, 15}})
    EXPECT_EQ(green->GetPixel(v, h), 160) << v << "," << h;
  Undo(defringe);
  EXPECT_EQ(document->GetFloat()->GetChannelRef(1)->GetPixel(10, 10), 30);
  defringe->Free();
}

TEST_F(DefringeCommandsTest, WeightsKeepOnlyTheInteriorBeyondTheWidth) {
  // A plain selection and the same selection as a mask of 255 give the same
  // weights; an empty selection counts every non-zero pixel.
  const LongRect rect{0, 0, 9, 9};
  PlaneRef mask = Plane(rect);
  mask->FillAll(255);
  for (bool plain : {true, false}) {
    PlaneRef weights;
    // A width of 3 takes three pixels off each side of the 9 x 9 square, so rows and columns 3, 4
    // and 5 remain: the half open rectangle 3 to 6.
    ASSERT_FALSE(CatchAnyFailure([&] { BuildDefringeMask(weights, mask, rect, plain, false, 3); }).raised);
    LongRect interior;
    weights->GetContentBounds(interior, 0);
    EXPECT_EQ(interior, (LongRect{3, 3, 6, 6})) << plain;
  }
  PlaneRef faint = Plane(rect);
  faint->FillAll(1);
  PlaneRef weights;
  // The pixel at 4, 4 lies four pixels from each edge, so a width of 1 cannot decide it. A mask
  // value of 1 counts as covered when the fifth argument is true and not when it is false.
  ASSERT_FALSE(CatchAnyFailure([&] { BuildDefringeMask(weights, faint, rect, false, true, 1); }).raised);
  EXPECT_EQ(weights->GetPixel(4, 4), 255);
  ASSERT_FALSE(CatchAnyFailure([&] { BuildDefringeMask(weights, faint, rect, false, false, 1); }).raised);
  EXPECT_EQ(weights->GetPixel(4, 4), 0);
}

}  // namespace
