// The floating selection: blending into its target, lifting the selection
// into a float, committing it (Defloat, growing the layer when the float
// reaches outside), and layer commands that install a new float; each
// command's undo and redo checked against the document digest.
#include <gtest/gtest.h>

#include "imagedata/commands/DefloatCommand.h"
#include "imagedata/commands/FloatCommands.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "tests/imagedata/DocumentDigest.h"

namespace {

class FloatSelectionTest : public CommandTest {
 protected:
  // An RGB document whose one layer holds noise, opaque or with the given
  // transparency.
  TImageDocument* NoiseDocument(int transparency = 255, int32_t size = 60) {
    TImageDocument* document = Document(size, size, true);
    TLayeredImage* image = document->GetLayeredImage();
    SheetRef layer = NoiseLayer(document, 5, transparency);
    EXPECT_FALSE(CatchAnyFailure([&] {
                   SheetListRef list;
                   NewSheetListRef(list, 1);
                   list->SetEntry(0, layer, 0);
                   int16_t current = 0;
                   image->ExchangeLayerList(list, current, true);
                 }).raised);
    return document;
  }
  // A float over the rectangle with noise in the colour channels.
  FloatImageRef NoiseFloat(TImageDocument* document, const LongRect& rect, uint32_t seed = 9) {
    FloatImageRef floating;
    EXPECT_FALSE(CatchAnyFailure([&] {
                   ChannelPlanes planes;
                   AllocateChannelPlanes(planes, FirstChannelsMask(3), rect, 8);
                   // Each channel gets its own seed, 9, 10 and 11 by default, so a mix-up of
                   // channels would show in the pixels.
                   for (int16_t i = 0; i < 3; ++i) FillNoise(*planes[i], seed + uint32_t(i));
                   NewFloatFromPlanes(floating, document, planes);
                 }).raised);
    return floating;
  }
  // Fills the plane with 255 so that the whole rectangle counts as fully selected, then hands it
  // to the document.
  static PlaneRef Selection(TImageDocument* document, const LongRect& rect) {
    PlaneRef plane = Plane(rect);
    plane->FillAll(255);
    document->SetSelection(plane);
    return plane;
  }
};

TEST_F(FloatSelectionTest, BlendingIntoTheTarget) {
  struct Case {
    const char* what;
    uint8_t opacity;
    bool uniformShape;
    bool protect;
    bool changes;            // the target's colour takes the float
    uint8_t transparencyIn;  // inside the float's area afterwards
  };
  // The target starts fully transparent, so its transparency tells whether the float was laid
  // down. Opacity 0 leaves it at 0, and a plain float raises it to 255. With protection the colour
  // still changes but the transparency stays 0.
  const Case cases[] = {
      {"opacity 0 leaves the target", 0, false, false, false, 0},
      {"plain float makes the area opaque", 255, false, false, true, 255},
      {"a shape of 255 blends like none", 255, true, false, true, 255},
      {"protected transparency stays", 255, false, true, true, 0},
  };
  const LongRect area = {10, 10, 30, 30};
  for (const Case& c : cases) {
    TImageDocument* document = NoiseDocument(0);
    TLayeredImage* image = document->GetLayeredImage();
    // Protection is set on the layer that receives the float, not on the float.
    image->GetCurrentSheet()->protectTransparency = c.protect ? 1 : 0;
    FloatImageRef floating = NoiseFloat(document, area);
    floating->Blend().opacity = c.opacity;
    if (c.uniformShape) {
      PlaneRef shape = NewSingleBlockPlane(area, 8, 255);
      floating->SetShapePlane(shape);
    }
    const Samples before = Rows(*image->GetChannelRef(0), area);
    ASSERT_FALSE(CatchAnyFailure([&] { BlendFloatIntoTarget(*floating, *image, area); }).raised) << c.what;
    const Samples after = Rows(*image->GetChannelRef(0), area);
    // Together with the next check this rules out a partial blend: the area must equal either the
    // float or the old pixels exactly, and not the other one.
    EXPECT_EQ(after == Rows(*floating->GetChannelRef(0)), c.changes) << c.what;
    EXPECT_EQ(after == before, !c.changes) << c.what;
    EXPECT_EQ(image->GetChannelRef(kTransparencySlot)->GetPixel(20, 20), c.transparencyIn) << c.what;
    // The pixel (40, 40) lies outside the blended area of 10 to 30 and must stay untouched in each
    // case.
    EXPECT_EQ(image->GetChannelRef(kTransparencySlot)->GetPixel(40, 40), 0) << c.what;
  }
}

TEST_F(FloatSelectionTest, AFloatOfExtraChannelsUsesThePairOfChannelZero) {
  TImageDocument* document = Document(20, 20, false);
  FloatImageRef floating;
  ASSERT_FALSE(CatchAnyFailure([&] {
                 ChannelPlanes planes;
                 AllocateChannelPlanes(planes, ChannelMask(3) | ChannelMask(4), {0, 0, 5, 5}, 8);
                 NewFloatFromPlanes(floating, document, planes);
               }).raised);
  // Brings the map up to date before its entries are read below.
  floating->UpdateChannelMap();
  // Just the first of the two extra channels is mapped to 0. Channel 4 gets -1, and so does
  // channel 0, which the float does not hold.
  EXPECT_EQ(floating->ChannelMapEntry(3), 0);
  EXPECT_EQ(floating->ChannelMapEntry(4), -1);
  EXPECT_EQ(floating->ChannelMapEntry(0), -1);
  EXPECT_FALSE(floating->UsesGreyRanges());
  EXPECT_TRUE(floating->UsesBlendIf());
}

TEST_F(FloatSelectionTest, LiftingATransparentAreaFindsNothing) {
  TImageDocument* document = NoiseDocument(0);
  TView* view = ViewOf(document);
  Selection(document, {5, 5, 20, 20});
  FloatImageRef floating;
  // The failure comes from creating the command, before anything is performed, so there is nothing
  // to undo.
  const CaughtFailure caught = CatchAnyFailure([&] { NewFloatSelectionCommand(1, view, false, floating); });
  EXPECT_TRUE(caught.raised);
  // The cast compares the code as an unsigned 16-bit number, so a signed code is matched as well.
  EXPECT_EQ(uint16_t(caught.error), 39966);
}

TEST_F(FloatSelectionTest, LiftingUndoesAndRedoes) {
  // False cuts the pixels out of the layer and true leaves them there; both must give the same
  // float and the same visible picture.
  for (bool copyOnly : {false, true}) {
    TImageDocument* document = NoiseDocument(-1);
    TView* view = ViewOf(document);
    Selection(document, {5, 8, 25, 30});
    FloatImageRef floating;
    TFloatSelectionCommand* command = nullptr;
    ASSERT_FALSE(CatchAnyFailure([&] { command = NewFloatSelectionCommand(1, view, copyOnly, floating); }).raised);
    ASSERT_TRUE(floating);
    EXPECT_EQ(floating->Bounds(), (LongRect{5, 8, 25, 30}));
    // The checks after this call look at the performed state, with the float in the document.
    ExpectDigestProperty(document, command, copyOnly ? "copy" : "cut");
    ASSERT_TRUE(document->GetLayeredImage()->HasFloat());
    // The float shows where its pixels were: the composite is the original.
    EXPECT_EQ(Rows(*document->GetLayeredImage()->GetChannelRef(1), {5, 8, 25, 30}), Rows(*floating->GetChannelRef(1)));
  }
}

TEST_F(FloatSelectionTest, DefloatGrowsTheLayerOnlyForAFloatReachingOutside) {
  struct Case {
    LongRect rect;
    bool grows;
  };
  // The document is 60 by 60. The first rectangle fits inside it; the second starts at -10 and
  // ends at 80, so it reaches out on two sides.
  for (const Case& c : {Case{{10, 10, 30, 30}, false}, Case{{-10, 40, 20, 80}, true}}) {
    TImageDocument* document = NoiseDocument(-1);
    TLayeredImage* image = document->GetLayeredImage();
    FloatImageRef floating = NoiseFloat(document, c.rect);
    ASSERT_FALSE(CatchAnyFailure([&] {
                   // The backup planes span the whole document, not just the float, and include
                   // the transparency slot. They go in with the float, before the area under it is
                   // saved and the float is composited.
                   ChannelPlanes backup;
                   AllocateChannelPlanes(backup, FirstChannelsMask(3) | ChannelMask(kTransparencySlot),
                                         document->BoundsRef(), 8);
                   image->SetFloat(floating, backup);
                   image->SaveUnderFloat(c.rect);
                   image->RecompositeFloat(c.rect, false);
                 }).raised);
    TDefloatCommand* defloat = NewDefloatCommand(document, true);
    const uint64_t before = Digest(document);
    ASSERT_EQ(Perform(defloat), 1);
    EXPECT_FALSE(image->HasFloat());
    EXPECT_EQ(defloat->Grew(), c.grows);
    const SheetRef& layer = image->GetCurrentSheet();
    EXPECT_EQ(layer->HasSavedPlanes(), c.grows);
    if (c.grows) {
      // The float's parts outside the image live on in the saved planes.
      const PlaneRef& saved = layer->GetPlaneRef(kSheetSavedColourSlot);
      // For the second rectangle the union is {-10, 0, 60, 80}: the saved planes must hold the
      // whole image as well as the float, or the layer would lose pixels.
      EXPECT_TRUE(saved->Bounds().ContainsRect(c.rect.Union(document->BoundsRef())));
      // This strip lies inside the float but outside the image in both directions, so its pixels
      // can only have come from the float.
      EXPECT_EQ(Rows(*saved, {-10, 60, 0, 80}), Rows(*floating->GetChannelRef(0), {-10, 60, 0, 80}));
      EXPECT_EQ(layer->GetPlaneRef(kSheetSavedTransparencySlot)->GetPixel(-5, 70), 255);
    }
    PlaneRef selection;
    document->GetSelectionPlaneRef(selection, false);
    const uint64_t done = Digest(document);
    Undo(defloat);
    EXPECT_TRUE(image->HasFloat());
    // Undo must also take away the saved planes the command added, not just put the float back.
    EXPECT_FALSE(layer->HasSavedPlanes());
    EXPECT_EQ(Digest(document), before);
    Redo(defloat);
    EXPECT_EQ(Digest(document), done);
    defloat->Free();
  }
}

// Installs a float of noise over a rectangle, as paste does.
class PasteCommand : public TLayerCommand {
 public:
  explicit PasteCommand(const LongRect& rect) : rect_(rect) {}

 protected:
  void BuildFloat() override {
    SaveLayerArea(rect_);
    ChannelPlanes planes;
    newFloat_->GetTargetChannels(planes);
    // Flat values that differ by channel: 30, 80 and 130 for the first three. Slots without a
    // plane are skipped, and the transparency slot is left out by the loop's limit. From i = 5 on
    // the value would no longer fit a byte.
    for (int16_t i = 0; i < kTransparencySlot; ++i)
      if (planes[i]) planes[i]->FillAll(uint8_t(30 + 50 * i));
    // A shape of 255 over the whole rectangle makes the float solid, so the flat colours show
    // unchanged in the composite.
    PlaneRef shape = NewSingleBlockPlane(rect_, 8, 255);
    newFloat_->SetShapePlane(shape);
  }

 private:
  LongRect rect_;
};

TEST_F(FloatSelectionTest, ALayerCommandPutsBackTheFloatThatWasThere) {
  TImageDocument* document = NoiseDocument(-1);
  TView* view = ViewOf(document);
  TLayeredImage* image = document->GetLayeredImage();
  // Returns a command that is set up but not yet performed; the caller performs and frees it.
  auto paste = [&](const LongRect& rect) {
    auto* command = new PasteCommand(rect);
    EXPECT_FALSE(CatchAnyFailure([&] { command->InitLayerCommand(1, view, false, nullptr); }).raised);
    return command;
  };
  ExpectDigestProperty(document, paste({4, 4, 24, 44}), "paste onto no float");
  // The first paste's float is now committed by the second's Deselect, and
  // undo brings it back.
  TFloatImage* first = image->GetFloat();
  ASSERT_NE(first, nullptr);
  PasteCommand* second = paste({30, 30, 50, 70});
  ASSERT_EQ(Perform(second), 1);
  EXPECT_NE(image->GetFloat(), first);
  // The pixel lies in the second rectangle only, and 30 is the paste's value for channel 0, so the
  // new float is the one showing.
  EXPECT_EQ(image->GetChannelRef(0)->GetPixel(40, 40), 30);
  Undo(second);
  EXPECT_EQ(image->GetFloat(), first);
  second->Free();

  // A float whose shape lies outside the image is dropped.
  auto* outside = paste({100, 100, 120, 120});
  const uint64_t before = Digest(document);
  // The command still counts as performed although no float remains, because it has already
  // committed the earlier one.
  ASSERT_EQ(Perform(outside), 1);
  outside->Free();
  EXPECT_NE(Digest(document), before) << "the earlier float was committed by Deselect";
  EXPECT_FALSE(image->HasFloat());
}

class RectangleSource : public TMaskSource {
 public:
  explicit RectangleSource(const LongRect& rect) : rect_(rect) {}
  void GetMaskBounds(LongRect& rect) const override { rect = rect_; }
  // Fills less than GetMaskBounds reports: two pixels are left at 0 along each side. A rectangle
  // of 3 by 3 becomes empty when inset, so the mask then stays wholly 0.
  void RenderMaskInto(const PlaneRef& plane) const override {
    plane->FillAll(0);
    LongRect inner = rect_;
    inner.Inset(2, 2);
    if (!inner.IsEmpty()) plane->FillRect(inner, 255);
  }

 private:
  LongRect rect_;
};

TEST_F(FloatSelectionTest, TypePlacementFillsItsMaskAndRendersNothingSilently) {
  TImageDocument* document = NoiseDocument(255);
  TView* view = ViewOf(document);
  // Fixes the foreground at 200 for each channel, so the fill has a known value to check.
  GetImageViewServices().foregroundFillValue = [](TView*, int16_t) { return uint8_t(200); };
  BlendState state;
  MaskSourceRef text(new RectangleSource({10, 10, 30, 40}));
  TMaskFillLayerCommand* command = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] { command = NewSourcedLayerCommand(5032, view, text, state); }).raised);
  ExpectDigestProperty(document, command, "type");
  TLayeredImage* image = document->GetLayeredImage();
  ASSERT_TRUE(image->HasFloat());
  // The bounds follow the filled pixels and not the reported rectangle: {10, 10, 30, 40} inset by
  // 2 gives {12, 12, 28, 38}.
  EXPECT_EQ(image->GetFloat()->Bounds(), (LongRect{12, 12, 28, 38}));
  EXPECT_EQ(image->GetChannelRef(2)->GetPixel(20, 20), 200);

  // Insetting {10, 10, 13, 13} by 2 leaves nothing, so the mask has no filled pixel.
  MaskSourceRef nothing(new RectangleSource({10, 10, 13, 13}));
  ASSERT_FALSE(CatchAnyFailure([&] { command = NewSourcedLayerCommand(5032, view, nothing, state); }).raised);
  // Creating the command succeeds even for an empty mask; the 0 from Perform, without a raised
  // failure, is how it reports that nothing was done.
  EXPECT_EQ(Perform(command), 0);
}

}  // namespace
