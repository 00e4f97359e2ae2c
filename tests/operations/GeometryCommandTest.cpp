// Whole-document size changes: Canvas Size places the old pixels at the
// anchor and fills the new area; Image Size resamples every plane of every
// layer, keeps indexed colours and exchanges the resolution; undo and redo
// exchange the whole image.
#include <gtest/gtest.h>

#include <set>

#include "framework/prefs/GeneralPreferences.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/FloatImage.h"
#include "operations/GeometricTransforms.h"
#include "operations/GeometryCommand.h"
#include "operations/RotateCommands.h"
#include "tests/imagedata/DocumentDigest.h"

namespace {

// Most tests build a command, send it through RoundTrip and then inspect the document. RoundTrip
// compares digests of the document around undo and redo and leaves the command done, so the checks
// that follow see the result and a test that wants the old state must call Undo again.
class GeometryCommandTest : public CommandTest {
 protected:

  // A flat RGB picture of noise.
  TImageDocument* Picture(int32_t height, int32_t width) {
    TImageDocument* document = Document(height, width, false);
    // Each channel gets its own seed, so planes exchanged by mistake would not compare equal.
    for (int16_t c = 0; c < 3; ++c) FillNoise(*document->GetChannelRef(c), uint32_t(c + 3));
    return document;
  }

  // Performs, undoes and redoes: undo gives the document back exactly, redo
  // the result. The command stays done.
  void RoundTrip(TImageDocument* document, TImageCommand* command) {
    const uint64_t before = Digest(document);
    ASSERT_EQ(Perform(command), 1);
    const uint64_t done = Digest(document);
    Undo(command);
    EXPECT_EQ(Digest(document), before) << "undo";
    Redo(command);
    EXPECT_EQ(Digest(document), done) << "redo";
  }
};

TEST_F(GeometryCommandTest, LargerCanvasKeepsThePixelsAtTheAnchor) {
  struct Case {
    int16_t vertical, horizontal;
    LongPoint offset;
  };
  // The canvas grows by 50 rows and 100 columns. Anchor 1 puts the old picture at the start, 2 in
  // the middle and 3 at the end, so the offsets are none, half or all of the growth: 25, 50 for
  // the middle.
  for (const Case& c : {Case{2, 2, {25, 50}}, Case{1, 1, {0, 0}}, Case{3, 3, {50, 100}}}) {
    SCOPED_TRACE(testing::Message() << c.vertical << ", " << c.horizontal);
    TImageDocument* document = Picture(100, 100);
    const Samples red = Rows(*document->GetChannelRef(0));
    TCanvasSizeCommand* command = nullptr;
    // The size is given width first, so 200, 150 yields bounds of 150 rows and 200 columns.
    ASSERT_FALSE(CatchAnyFailure([&] { command = NewCanvasSizeCommand(ViewOf(document), {200, 150, c.vertical, c.horizontal}); }).raised);
    EXPECT_EQ(command->Offset(), c.offset);
    RoundTrip(document, command);
    ASSERT_EQ(document->BoundsRef(), (LongRect{0, 0, 150, 200}));
    const PlaneRef& plane = document->GetChannelRef(0);
    EXPECT_EQ(Rows(*plane, {c.offset.v, c.offset.h, c.offset.v + 100, c.offset.h + 100}), red);
    // The new area takes the background colour (white).
    const LongRect old{c.offset.v, c.offset.h, c.offset.v + 100, c.offset.h + 100};
    int unfilled = 0;
    // Looks at every seventh pixel of every seventh row, which is enough to meet each side of the
    // new area without reading the whole plane.
    for (int32_t y = 0; y < 150; y += 7)
      for (int32_t x = 0; x < 200; x += 7)
        if (!old.ContainsPoint({y, x}) && plane->GetPixel(y, x) != 255) ++unfilled;
    EXPECT_EQ(unfilled, 0);
    command->Free();
  }
}

TEST_F(GeometryCommandTest, LayersGetTransparentCanvas) {
  TImageDocument* document = Layers({255, -1});
  TCanvasSizeCommand* command = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] { command = NewCanvasSizeCommand(ViewOf(document), {60, 50, 2, 2}); }).raised);
  RoundTrip(document, command);
  const TLayeredImage& image = *document->GetLayeredImage();
  for (int16_t j = 0; j < 2; ++j) {
    const SheetRef& layer = image.GetSheet(j);
    // The corner belongs to the added area, so it must be clear even on the layer whose own
    // transparency is 255. The middle of that layer, checked after the loop, must still be 255.
    EXPECT_EQ(layer->GetTransparencyRef(kLivePlanes)->GetPixel(0, 0), 0) << j;
    EXPECT_EQ(layer->GetTransparencyRef(kLivePlanes)->Bounds(), (LongRect{0, 0, 50, 60}));
  }
  EXPECT_EQ(image.GetSheet(0)->GetTransparencyRef(kLivePlanes)->GetPixel(25, 30), 255);
  command->Free();
}

TEST_F(GeometryCommandTest, SmallerCanvasDropsTheRest) {
  TImageDocument* document = Picture(40, 50);
  // Width 20 and height 30 at anchor 1 keep the top left part, so this is the rectangle that must
  // survive. The pixels cut away come back on undo, which RoundTrip checks through the digest.
  const Samples red = Rows(*document->GetChannelRef(0), {0, 0, 30, 20});
  TCanvasSizeCommand* command = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] { command = NewCanvasSizeCommand(ViewOf(document), {20, 30, 1, 1}); }).raised);
  RoundTrip(document, command);
  EXPECT_EQ(Rows(*document->GetChannelRef(0)), red);
  command->Free();
}

TEST_F(GeometryCommandTest, ResolutionAloneChangesNoPixels) {
  TImageDocument* document = Picture(30, 40);
  const PlaneRef red = document->GetChannelRef(0);
  TResizeImageCommand* command = nullptr;
  // Width and height equal the present ones, so just the resolution, held with 16 bits of
  // fraction, and its unit differ.
  ASSERT_FALSE(CatchAnyFailure([&] { command = NewResizeImageCommand(document, {40, 30, 300 << 16, 2}); }).raised);
  RoundTrip(document, command);
  // Compares plane objects, not pixels: with the size unchanged the command must leave the planes
  // in place instead of exchanging them for equal copies.
  EXPECT_EQ(document->GetChannelRef(0).Get(), red.Get());
  EXPECT_EQ(document->Resolution(), 300 << 16);
  EXPECT_EQ(document->ResolutionUnit(), 2);
  // RoundTrip left the command done, so this undo is what brings back the document's first
  // resolution and unit.
  Undo(command);
  EXPECT_EQ(document->Resolution(), 72 << 16);
  EXPECT_EQ(document->ResolutionUnit(), 1);
  command->Free();
}

TEST_F(GeometryCommandTest, ImageSizeResamplesEveryLayerAndExchangesTheResolution) {
  TImageDocument* document = Layers({128, 255});
  TResizeImageCommand* command = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] { command = NewResizeImageCommand(document, {30, 20, 150 << 16, 1}); }).raised);
  RoundTrip(document, command);
  const TLayeredImage& image = *document->GetLayeredImage();
  ASSERT_EQ(image.CountLayers(), 2);
  // Goes through the transparency and the three colours of each layer; a plane left at its old
  // size would no longer match the others.
  for (int16_t j = 0; j < 2; ++j)
    for (int16_t k = kSheetTransparencyIndex; k < 3; ++k)
      EXPECT_EQ(image.GetSheet(j)->GetChannelRef(k, kLivePlanes)->Bounds(), (LongRect{0, 0, 20, 30})) << j << ", " << k;
  // Full coverage must stay at 255 after resampling; a slight loss would make an opaque layer let
  // the one below show through.
  EXPECT_EQ(image.GetSheet(1)->GetTransparencyRef(kLivePlanes)->GetPixel(10, 15), 255);
  EXPECT_EQ(document->Resolution(), 150 << 16);
  command->Free();
}

TEST_F(GeometryCommandTest, ResizedLayersDoNotPullInTheColourAroundThem) {
  // A red square on a layer that is transparent (and white) around it.
  TImageDocument* document = Layers({0});
  const SheetRef layer = document->GetLayeredImage()->GetSheet(0);
  const LongRect square{10, 10, 30, 30};
  for (int16_t c = 0; c < 3; ++c) {
    layer->GetColorRef(c, kLivePlanes)->FillAll(255);
    // Green is 0 in the square and 255 around it, so any share of the surroundings mixed into a
    // visible pixel shows as green above 0.
    layer->GetColorRef(c, kLivePlanes)->FillRect(square, c == 0 ? 200 : 0);
  }
  layer->GetTransparencyRef(kLivePlanes)->FillRect(square, 255);
  TResizeImageCommand* command = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] { command = NewResizeImageCommand(document, {60, 60, 72 << 16, 1}); }).raised);
  ASSERT_EQ(Perform(command), 1);
  const SheetRef resized = document->GetLayeredImage()->GetSheet(0);
  int edges = 0;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 60; ++x) {
      const uint8_t alpha = resized->GetTransparencyRef(kLivePlanes)->GetPixel(y, x);
      // The colour of fully clear pixels does not show and may be anything. Partly covered edge
      // pixels are the ones at risk, and they are checked.
      if (alpha == 0) continue;
      ++edges;
      EXPECT_EQ(resized->GetColorRef(1, kLivePlanes)->GetPixel(y, x), 0) << y << ", " << x << " alpha " << int(alpha);
    }
  // Makes sure that the loop has met visible pixels, since a layer that came out clear would pass
  // the green check untested.
  EXPECT_GT(edges, 30 * 30);
  command->Free();
}

TEST_F(GeometryCommandTest, IndexedColoursAreNotInterpolated) {
  TImageDocument* document = Document(30, 30, false, kModeIndexed);
  Samples pattern(900);
  // The pattern uses the indices 0, 7 and 200 alone. These are places in a colour table, so a mean
  // such as 100 between 0 and 200 would name an unrelated colour; a new value in the result
  // betrays interpolation.
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = uint8_t((i / 7 + i / 30) % 3 == 0 ? 7 : (i % 5 == 0 ? 200 : 0));
  SetRows(*document->GetChannelRef(0), {0, 0, 30, 30}, pattern);
  TResizeImageCommand* command = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] { command = NewResizeImageCommand(document, {50, 45, 72 << 16, 1}); }).raised);
  ASSERT_EQ(Perform(command), 1);
  const Samples resized = Rows(*document->GetChannelRef(0));
  EXPECT_EQ(std::set<uint8_t>(resized.begin(), resized.end()), (std::set<uint8_t>{0, 7, 200}));
  command->Free();
}

TEST_F(GeometryCommandTest, QuarterTurnsAndFlipsOfTheWholeImage) {
  TImageDocument* document = Picture(40, 60);
  const Samples red = Rows(*document->GetChannelRef(0));
  const uint64_t original = Digest(document);
  // A turn to the right: the left column becomes the top row.
  TRotateImageCommand* right = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] {
                 right = InitializedCommand(new TRotateImageCommand, [&](TRotateImageCommand* c) { c->Initialize(document, 9000); });
               }).raised);
  RoundTrip(document, right);
  ASSERT_EQ(document->BoundsRef(), (LongRect{0, 0, 60, 40}));
  const Samples turned = Rows(*document->GetChannelRef(0));
  int wrong = 0;
  // Pixel y, x of the turned picture comes from row 39 - x, column y of the old one, so its top
  // left corner is the old bottom left.
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 40; ++x)
      if (turned[size_t(y) * 40 + size_t(x)] != red[size_t(39 - x) * 60 + size_t(y)]) ++wrong;
  EXPECT_EQ(wrong, 0);
  // The turn is committed before the next command is built, so each later turn starts from the
  // finished picture.
  right->Commit();
  right->Free();
  // Three more give the picture back.
  for (int i = 0; i < 3; ++i) {
    TRotateImageCommand* turn = nullptr;
    ASSERT_FALSE(CatchAnyFailure([&] {
                   turn = InitializedCommand(new TRotateImageCommand, [&](TRotateImageCommand* c) { c->Initialize(document, 9000); });
                 }).raised);
    ASSERT_EQ(Perform(turn), 1);
    turn->Commit();
    turn->Free();
  }
  EXPECT_EQ(Digest(document), original);
  // A mirror left to right, undone.
  TFlipImageCommand* flip = nullptr;
  // The picture is back in its first state, so `red` still describes it. Mirrored, column 0 holds
  // what was in column 59.
  ASSERT_FALSE(CatchAnyFailure([&] {
                 flip = InitializedCommand(new TFlipImageCommand, [&](TFlipImageCommand* c) { c->Initialize(document, true, false); });
               }).raised);
  EXPECT_EQ(flip->GetCommandNumber(), kFlipHorizontalCommand);
  RoundTrip(document, flip);
  EXPECT_EQ(document->GetChannelRef(0)->GetPixel(7, 0), red[7 * 60 + 59]);
  flip->Free();
}

TEST_F(GeometryCommandTest, AMirroredSelectionIsFloatedFirstAndUndoRestoresIt) {
  // The flip of a selection works on the channels the view targets; the test names the first three
  // itself.
  GetImageViewServices().targetMask = [](TView*) { return FirstChannelsMask(3); };
  TImageDocument* document = Picture(40, 40);
  const Samples red = Rows(*document->GetChannelRef(0));
  PlaneRef selection = Plane({0, 0, 40, 40});
  selection->FillAll(0);
  selection->FillRect({10, 5, 30, 20}, 255);
  document->SetSelection(selection);
  const uint64_t before = Digest(document);
  TImageCommand* flip = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] { flip = NewFlipCommand(ViewOf(document), true, false); }).raised);
  // With a selection present the same request must yield the command for selections, not the one
  // that mirrors the whole image.
  ASSERT_NE(dynamic_cast<TFlipSelectionCommand*>(flip), nullptr);
  ASSERT_EQ(Perform(flip), 1);
  TFloatImage* floating = document->GetFloat();
  ASSERT_NE(floating, nullptr);
  ChannelPlanes planes;
  floating->GetTargetChannels(planes);
  ASSERT_TRUE(planes[0]);
  // The float's planes need not have the bounds of the selected rectangle, so the comparison keeps
  // to the part they share.
  const LongRect area = planes[0]->Bounds().Intersect({10, 5, 30, 20});
  int wrong = 0;
  for (int32_t y = area.top; y < area.bottom; ++y)
    for (int32_t x = area.left; x < area.right; ++x)
      if (planes[0]->GetPixel(y, x) != red[size_t(y) * 40 + size_t(24 - x)]) ++wrong;
  EXPECT_EQ(wrong, 0);
  // A single undo takes back the mirroring and the floating together, leaving the selection and
  // pixels as they were.
  Undo(flip);
  EXPECT_EQ(Digest(document), before);
  flip->Free();
}

}  // namespace
