// The free-transform commands: a layer resized and undone, a selection
// turned as a float, refusals without layers, corners set twice, a box
// that leaves the image, and the switch from preview to final quality.
#include <gtest/gtest.h>

#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/FloatImage.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/TransformCommands.h"
#include "tests/imagedata/DocumentDigest.h"

namespace {

// Runs transform commands on small documents held in memory and checks the planes, the float and
// the applied state they leave. A test builds its document, lets Initialize answer the area to
// transform, sets corners or an angle, and then sends the command through Perform, Undo and Redo.
// SetUp points the target mask at the first three channels, which are the ones Square paints.
// Visible and Content reduce a layer to what can be compared: the pixels that show, and the bounds
// of its coverage. Each test frees its command at the end.
class TransformCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    GetImageViewServices().targetMask = [](TView*) { return FirstChannelsMask(3); };
  }

  // One layer: a red square on transparency.
  TImageDocument* Square(const LongRect& square) {
    TImageDocument* document = Layers({0});
    const SheetRef layer = document->GetLayeredImage()->GetSheet(0);
    for (int16_t c = 0; c < 3; ++c) layer->GetColorRef(c, kLivePlanes)->FillRect(square, c == 0 ? 220 : 10);
    layer->GetTransparencyRef(kLivePlanes)->FillRect(square, 255);
    return document;
  }

  // The layer as it shows: its transparency, and its colours where it is
  // not fully transparent (hidden colours may change).
  static Samples Visible(const TImageDocument* document) {
    const SheetRef layer = document->GetLayeredImage()->GetSheet(0);
    const Samples alpha = Rows(*layer->GetTransparencyRef(kLivePlanes));
    Samples all = alpha;
    for (int16_t c = 0; c < 3; ++c) {
      const Samples colour = Rows(*layer->GetColorRef(c, kLivePlanes));
      // Alpha and colour are paired by index, so both planes must have the same bounds. A colour
      // under alpha 0 counts as 0, which lets undo leave other hidden values without failing the
      // comparison.
      for (size_t i = 0; i < colour.size(); ++i) all.push_back(alpha[i] != 0 ? colour[i] : 0);
    }
    return all;
  }
  static LongRect Content(const PlaneRef& plane) {
    // Trimming starts from the full bounds and takes away edges that hold 0, so a plane of zeros
    // ends as an empty rectangle.
    LongRect r = plane->Bounds();
    plane->TrimToContent(r, 0);
    return r;
  }
};

TEST_F(TransformCommandTest, FreeResizeScalesTheLayerAndUndoes) {
  TImageDocument* document = Square({10, 10, 20, 20});
  auto* command = new TFreeResizeCommand;
  LongRect area;
  ASSERT_FALSE(CatchAnyFailure([&] { area = command->Initialize(ViewOf(document)); }).raised);
  EXPECT_EQ(area, (LongRect{10, 10, 20, 20}));
  EXPECT_FALSE(command->HasChanges());
  // The 10 x 10 square grows to 20 x 20, so rows and columns both scale by two.
  command->SetCorners(QuadOfRect({5, 10, 25, 30}));
  EXPECT_TRUE(command->HasChanges());
  const Samples before = Visible(document);
  ASSERT_EQ(Perform(command), 1);
  const SheetRef layer = document->GetLayeredImage()->GetSheet(0);
  EXPECT_EQ(Content(layer->GetTransparencyRef(kLivePlanes)), (LongRect{5, 10, 25, 30}));
  // Row 15, column 20 is the middle of the new box, away from edges where interpolation with
  // transparent pixels could alter the red.
  EXPECT_EQ(layer->GetColorRef(0, kLivePlanes)->GetPixel(15, 20), 220);
  Undo(command);
  EXPECT_EQ(Visible(document), before);
  Redo(command);
  EXPECT_EQ(Content(layer->GetTransparencyRef(kLivePlanes)), (LongRect{5, 10, 25, 30}));
  command->Free();
}

TEST_F(TransformCommandTest, CornersSetTwiceDoNotRunAgainAndTheStartClearsTheChange) {
  TImageDocument* document = Square({10, 10, 20, 20});
  auto* command = new TDistortCommand;
  ASSERT_FALSE(CatchAnyFailure([&] { command->Initialize(ViewOf(document)); }).raised);
  // Only corner 0 differs from the start: its column goes from 10 to 12.
  const QuadCorners moved{LongPoint{10, 12}, LongPoint{10, 20}, LongPoint{20, 20}, LongPoint{20, 10}};
  command->SetCorners(moved);
  ASSERT_EQ(Perform(command), 1);
  EXPECT_TRUE(command->IsApplied());
  command->SetCorners(moved);
  EXPECT_TRUE(command->IsApplied()) << "the same corners leave the run done";
  command->SetCorners(command->StartCorners());
  EXPECT_FALSE(command->IsApplied()) << "new corners undo the run";
  EXPECT_FALSE(command->HasChanges());
  command->Free();
}

TEST_F(TransformCommandTest, ABoxOutsideTheImageLeavesAnEmptyLayer) {
  TImageDocument* document = Square({10, 10, 20, 20});
  auto* command = new TFreeResizeCommand;
  ASSERT_FALSE(CatchAnyFailure([&] { command->Initialize(ViewOf(document)); }).raised);
  // The box shares no pixel with the layer, and the command must still succeed instead of raising
  // a failure.
  command->SetCorners(QuadOfRect({500, 500, 510, 510}));
  ASSERT_EQ(Perform(command), 1);
  const SheetRef layer = document->GetLayeredImage()->GetSheet(0);
  EXPECT_TRUE(Content(layer->GetTransparencyRef(kLivePlanes)).IsEmpty());
  command->Free();
}

TEST_F(TransformCommandTest, WithoutLayersOrAreaTheTransformIsRefused) {
  // This document has neither layers nor a selection, so Initialize finds nothing to transform.
  TImageDocument* flat = Document(30, 30, false);
  auto* refused = new TDistortCommand;
  const CaughtFailure caught = CatchAnyFailure([&] { refused->Initialize(ViewOf(flat)); });
  EXPECT_TRUE(caught.raised);
  EXPECT_EQ(caught.error, 0) << "silent, after a beep";
  refused->Free();
}

TEST_F(TransformCommandTest, ASelectionTurnsAsAFloatFromPreviewToFinalQuality) {
  TImageDocument* document = Document(40, 40, false);
  for (int16_t c = 0; c < 3; ++c) FillNoise(*document->GetChannelRef(c), uint32_t(c + 1));
  PlaneRef selection = Plane({0, 0, 40, 40});
  selection->FillAll(0);
  selection->FillRect({10, 5, 20, 35}, 255);
  document->SetSelection(selection);
  // Taken after the selection is set, so that undo has to bring back the selection as well as the
  // pixels.
  const uint64_t before = Digest(document);
  auto* command = new TFreeRotateCommand;
  LongRect area;
  ASSERT_FALSE(CatchAnyFailure([&] { area = command->Initialize(ViewOf(document)); }).raised);
  EXPECT_EQ(area, (LongRect{10, 5, 20, 35}));
  command->SetAngle(9000);
  command->SetPreviewQuality(true);
  ASSERT_EQ(Perform(command), 1);
  ASSERT_NE(document->GetFloat(), nullptr);
  // The area is 10 high and 30 wide about its centre (15, 20). A quarter turn swaps the sides:
  // rows 15 - 15 to 15 + 15, columns 20 - 5 to 20 + 5.
  EXPECT_EQ(document->GetFloat()->Bounds(), (LongRect{0, 15, 30, 25}));
  // Final quality runs again from the start.
  command->SetPreviewQuality(false);
  EXPECT_FALSE(command->IsApplied());
  // The change of quality has undone the preview, so the command is run again; the single Undo
  // below must then return to the digest from before the first run.
  ASSERT_FALSE(CatchAnyFailure([&] { command->DoIt(); }).raised);
  EXPECT_EQ(document->GetFloat()->Bounds(), (LongRect{0, 15, 30, 25}));
  Undo(command);
  EXPECT_EQ(Digest(document), before);
  command->Free();
}

}  // namespace
