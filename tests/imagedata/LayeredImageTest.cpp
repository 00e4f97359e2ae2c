// Layers and the layered image: the layer list, saved planes, and the
// composite cache against the compositing engine run layer by layer, with
// only the tiles an edit touched rebuilt.
#include <gtest/gtest.h>

#include <random>

#include "imagedata/ScratchChannelPlanes.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/Sheet.h"
#include "tests/imagedata/DocumentDigest.h"
#include "toolbox/ProgressPolling.h"

namespace {

// Builds small RGB documents layer by layer and checks what the layered image caches as its
// composite. The expected picture comes from Reference, which runs the compositing engine over the
// whole image with no tiles and no cache, and ExpectSame compares the two sample by sample. The
// running count of pieces built, together with which tiles hold data, shows how much work an edit
// or a layer change caused. A test must invalidate after writing into a layer's planes directly,
// and must ask for the composite again before comparing. Other tests cover the layer list, saved
// planes, new documents, groups and interrupted builds.
class LayeredImageTest : public CommandTest {
 protected:
  // The document goes into documents_ before the calls that can fail, so the fixture already holds
  // it if one of them raises.
  TImageDocument* Document(int32_t height, int32_t width) {
    auto* document = new TImageDocument;
    document->Initialize(nullptr, -1);
    documents_.push_back(document);
    EXPECT_FALSE(CatchAnyFailure([&] {
                   document->SetImageAttributes({height, width}, kModeRGB, 8, 3, -108);
                   document->AllocateChannels(false, true);
                 }).raised);
    return document;
  }
  // Modes and opacity default to a plain layer: mode 0 at opacity 255. The seed tells the layers
  // apart, so a composite that took samples from the wrong layer would not match.
  static SheetRef Layer(TImageDocument* document, uint32_t seed, int transparency, BlendMode mode = 0,
                        uint8_t opacity = 255) {
    return NoiseLayer(document, seed, transparency, mode, opacity);
  }
  // The composite of the layers by the engine, layer by layer over the
  // whole image onto white with transparency 0.
  static ChannelPlanes Reference(const LongRect& bounds, const std::vector<SheetRef>& layers) {
    // Layers must be passed bottom first, because each one is blended onto the result of those
    // before it. Mode, opacity and transparency are taken from the layer itself. Its mask and
    // visibility are not looked at, so callers leave hidden layers out of the list.
    ChannelPlanes result;
    Fill(result, bounds, {255, 255, 255});
    result[kTransparencySlot] = Plane(bounds);
    result[kTransparencySlot]->FillAll(0);
    for (const SheetRef& layer : layers) {
      ChannelPlanes source;
      layer->GetLiveRefs(source);
      // Transparency is taken out of the source planes and applied in the callback as a mask
      // instead. Only the local reference is cleared; the layer keeps its plane.
      source[kTransparencySlot].Clear();
      const PlaneRef t = layer->GetTransparencyRef(kLivePlanes);
      const SheetOptions options = layer->options;
      // The running transparency is both a plane of the destination and a separate argument, so
      // each layer adds its coverage for the next one to see. The callback applies opacity first
      // and goes on to the transparency only if that step returns true.
      Run({source, result, PlaneRef(), result[kTransparencySlot], options.blendMode, kModeRGB, 3}, bounds,
          [&](TCompositeState& state) { return state.CombineMask(options.opacity) && state.MaskValueAt(t, false); });
    }
    return result;
  }
  // Slots 0 to 2 are colour and 25 is transparency. A missing plane ends this helper but not the
  // test that called it, so later checks in the caller still run.
  static void ExpectSame(const ChannelPlanes& a, const ChannelPlanes& b, const LongRect& rect) {
    for (int16_t i : {0, 1, 2, 25}) {
      ASSERT_TRUE(a[i] && b[i]) << "channel " << i;
      const Samples x = Rows(*a[i], rect), y = Rows(*b[i], rect);
      // Both sample lists come from the same rectangle and have the same length. Row and column
      // are counted from the rectangle's corner, not the image's: in a rectangle 260 wide, index
      // 530 is row 2, column 10.
      size_t first = 0;
      while (first < x.size() && x[first] == y[first]) ++first;
      EXPECT_EQ(first, x.size()) << "channel " << i << " first difference at row " << first / size_t(rect.right - rect.left)
                                 << " column " << first % size_t(rect.right - rect.left) << ": " << int(x[first]) << " vs "
                                 << int(y[first]);
    }
  }
};

TEST_F(LayeredImageTest, TheCacheMatchesTheEngineAndAnEditRebuildsOnlyItsTile) {
  TImageDocument* document = Document(300, 260);  // several tiles each way
  TLayeredImage* image = document->GetLayeredImage();
  const SheetRef bottom = Layer(document, 1, -1);
  const SheetRef middle = Layer(document, 11, 255, kBlendMultiply, 128);
  const SheetRef top = Layer(document, 21, -1);
  // The top layer is transparent over a whole tile: skipped there.
  top->GetTransparencyRef(kLivePlanes)->FillRect({0, 0, 128, 128}, 0);
  ASSERT_FALSE(CatchAnyFailure([&] {
                 image->InsertLayer(0, bottom, 0);
                 image->InsertLayer(1, middle, 0);
                 image->InsertLayer(2, top, 0);
                 image->SetCurrentLayer(2, true);
               }).raised);
  ASSERT_EQ(image->CountLayers(), 3);
  ASSERT_TRUE(image->NeedsComposite(false));
  ASSERT_TRUE(image->CompositeMayBeTransparent());

  ASSERT_FALSE(CatchAnyFailure([&] { document->EnsureComposite(); }).raised);
  // Holding a counted reference keeps this plane usable to the end of the test, where it still
  // supplies the tile bounds.
  const PlaneRef cache = image->GetCompositeChannelRef(0);
  // The tile count is read from the plane instead of being written here, so the expected numbers
  // below hold for other tile sizes as long as there are more than four tiles.
  const int32_t tiles = cache->TilesDown() * cache->TilesAcross();
  ASSERT_GT(tiles, 4);
  // One piece covers a tile in all channels: the count equals the tiles of channel 0 alone,
  // although three colour planes and transparency are filled.
  EXPECT_EQ(image->CompositePiecesBuilt(), tiles);
  ChannelPlanes composite;
  image->GetCompositeChannels(composite);
  ExpectSame(composite, Reference(document->BoundsRef(), {bottom, middle, top}), document->BoundsRef());

  // Nothing missing: nothing rebuilt.
  document->EnsureComposite();
  EXPECT_EQ(image->CompositePiecesBuilt(), tiles);

  // One pixel of the top layer changes: only its tile is built again.
  top->GetColorRef(1, kLivePlanes)->FillRect({150, 140, 151, 141}, 3);
  // Writing into the plane does not tell the cache, so the change has to be announced. Only
  // channel 1 is named, yet the next checks look at channel 0: a tile is emptied across the
  // channels, since one piece rebuilds them together.
  document->InvalidateChannelsInRect(ChannelMask(1), {150, 140, 151, 141});
  EXPECT_TRUE(image->GetCompositeChannelRef(0)->TileHasDataAt(0, 0));
  EXPECT_FALSE(image->GetCompositeChannelRef(0)->TileHasDataAt(150, 140));
  document->EnsureComposite();
  EXPECT_EQ(image->CompositePiecesBuilt(), tiles + 1);
  image->GetCompositeChannels(composite);
  ExpectSame(composite, Reference(document->BoundsRef(), {bottom, middle, top}), document->BoundsRef());

  // A layer change empties everything.
  image->SetLayerVisible(1, false);
  // The tile at the origin survived the one-pixel edit above, but visibility affects every pixel,
  // so it is gone now.
  EXPECT_FALSE(image->GetCompositeChannelRef(0)->TileHasDataAt(0, 0));
  document->EnsureCompositeRect({0, 0, 10, 10});
  // The 10 by 10 request lies in a single tile, so the count rises by one, from tiles + 1 to tiles
  // + 2.
  EXPECT_EQ(image->CompositePiecesBuilt(), tiles + 2);
  image->GetCompositeChannels(composite);
  LongRect first;
  // The other tiles are still missing from the cache, so the comparison is limited to the bounds
  // of the one just built.
  cache->TileBoundsAt(0, 0, first);
  ExpectSame(composite, Reference(document->BoundsRef(), {bottom, top}), first);
}

// Walks one document through the cases that decide between handing out a layer's own planes and
// building a composite: one layer, one masked layer, no visible layer, and an opaque layer added.
TEST_F(LayeredImageTest, WhichLayersTheCompositeNeeds) {
  TImageDocument* document = Document(100, 100);
  TLayeredImage* image = document->GetLayeredImage();
  const SheetRef lone = Layer(document, 3, 200, kBlendMultiply, 128);
  image->InsertLayer(0, lone, 0);
  // A single visible layer stands for the composite, whatever its mode.
  EXPECT_FALSE(image->NeedsComposite(false));
  // The pointers are compared, not the samples: the composite channel is the layer's live plane
  // itself, so nothing is copied. Multiply at opacity 128 makes no difference here.
  EXPECT_EQ(image->GetCompositeChannelRef(1).Get(), lone->GetColorRef(1, kLivePlanes).Get());
  EXPECT_EQ(image->GetCompositeChannelRef(25).Get(), lone->GetTransparencyRef(kLivePlanes).Get());
  // With an enabled mask it is composited; a disabled one is ignored.
  PlaneRef mask = Plane(document->BoundsRef());
  mask->FillAll(255);
  lone->SetLayerMaskRef(mask);
  // The argument decides whether the mask counts. With false the enabled mask forces a composite;
  // with true the same layer still stands for it.
  EXPECT_TRUE(image->NeedsComposite(false));
  EXPECT_FALSE(image->NeedsComposite(true));
  lone->maskDisabled = 1;
  EXPECT_FALSE(image->NeedsComposite(false));
  // None visible: the background with transparency 0, from the cache.
  image->SetLayerVisible(0, false);
  // With no layer left to stand in, the composite has to be built even though there is nothing to
  // blend. It comes out white, 255, with transparency 0.
  EXPECT_TRUE(image->NeedsComposite(false));
  document->EnsureComposite();
  const PlaneRef& t = image->GetCompositeChannelRef(25);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetPixel(50, 50), 0);
  EXPECT_EQ(image->GetCompositeChannelRef(0)->GetPixel(50, 50), 255);
  // One plain opaque layer anywhere makes the composite opaque.
  image->SetLayerVisible(0, true);
  SheetRef plain;
  SheetOptions options;
  ASSERT_FALSE(CatchAnyFailure([&] { NewSheetFromOptions(plain, *document, options, false, false, false); }).raised);
  // The opaque layer goes in below the translucent one. The composite then needs no transparency
  // plane, so slot 25 gives an empty reference, which callers have to expect.
  image->InsertLayer(0, plain, 0);
  EXPECT_FALSE(image->CompositeMayBeTransparent());
  EXPECT_FALSE(image->GetCompositeChannelRef(25));
}

TEST_F(LayeredImageTest, InvalidatingARectangleEmptiesOnlyWholeTilesInsideIt) {
  TImageDocument* document = Document(300, 300);
  TLayeredImage* image = document->GetLayeredImage();
  // Two visible layers are needed: a lone one without a mask would stand for the composite and no
  // cached tile would exist to test.
  image->InsertLayer(0, Layer(document, 5, -1), 0);
  image->InsertLayer(1, Layer(document, 6, -1), 0);
  document->EnsureComposite();
  const PlaneRef& cache = image->GetCompositeChannelRef(0);
  // One pixel is enough to empty its whole tile, because a tile is either present or missing. The
  // neighbours at 0 and 260 keep their data.
  image->InvalidateCompositeRect({130, 130, 131, 131});
  EXPECT_FALSE(cache->TileHasDataAt(130, 130));
  EXPECT_TRUE(cache->TileHasDataAt(0, 0));
  EXPECT_TRUE(cache->TileHasDataAt(260, 260));
  // Rebuilds the tile emptied above, so the check that follows starts from a full cache.
  document->EnsureComposite();
  // The rectangle only partly covers the border tiles, so it has to be widened to tile edges.
  // Otherwise stale samples would stay in them.
  image->InvalidateCompositeRect({1, 1, 299, 299});  // widens to the whole image
  for (int32_t v : {0, 130, 260})
    for (int32_t h : {0, 130, 260}) EXPECT_FALSE(cache->TileHasDataAt(v, h));
}

TEST_F(LayeredImageTest, LayerListsGrowInChunksUpTo128) {
  SheetListRef list;
  ASSERT_FALSE(CatchAnyFailure([&] { NewSheetListRef(list, 0); }).raised);
  std::vector<SheetRef> layers(4);
  for (SheetRef& layer : layers) NewSheet(layer);
  list->Insert(0, layers[0], 0);
  list->Insert(1, layers[1], 1);  // at the count: appends
  // Before this the list is layers 0, 1 with flags 0, 1. Afterwards it is layers 2, 0, 1 with
  // flags 1, 0, 1, so an entry and its flag must move together.
  list->Insert(0, layers[2], 1);  // at 0: every entry and flag moves up
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(list->EntryAt(0).Get(), layers[2].Get());
  EXPECT_EQ(list->EntryAt(1).Get(), layers[0].Get());
  EXPECT_EQ(list->EntryAt(2).Get(), layers[1].Get());
  EXPECT_EQ(list->GetFlag(0), 1);
  EXPECT_EQ(list->GetFlag(1), 0);
  EXPECT_EQ(list->GetFlag(2), 1);
  EXPECT_EQ(list->Capacity(), 16);
  // Each insertion is at the current count, so it appends. The same sheet may appear many times;
  // the list does not reject duplicates.
  for (int16_t n = 3; n < 128; ++n) list->Insert(n, layers[3], 0);
  EXPECT_EQ(list->Capacity(), 128);
  // The list is full at 128, so one more entry raises and the count stays as it was.
  EXPECT_FAILURE(-108, list->Insert(5, layers[3], 0));
  EXPECT_EQ(list->Count(), 128);
  EXPECT_EQ(list->EntryAt(127).Get(), layers[3].Get());
}

TEST_F(LayeredImageTest, SavedPlanes) {
  TImageDocument* document = Document(100, 100);
  SheetRef layer = Layer(document, 9, 0);
  // All transparent: no bounds.
  LongRect bounds{1, 1, 2, 2};
  layer->GetBounds(bounds);
  EXPECT_TRUE(bounds.IsEmpty());
  layer->GetTransparencyRef(kLivePlanes)->FillRect({10, 20, 30, 40}, 255);
  layer->GetBounds(bounds);
  EXPECT_EQ(bounds, (LongRect{10, 20, 30, 40}));

  // Saved slot 6 empty: kind 1 gives the live plane even when another
  // saved slot holds one.
  ChannelPlanes saved;
  // Only slot 1 is filled. Slot 0 stays empty, and that alone makes kSavedIfAny fall back to the
  // live planes, for channel 1 too.
  saved[1] = Plane({0, 0, 100, 100});
  PlaneRef noMask;
  layer->SwapSavedPlanes(saved, noMask, false, document);
  EXPECT_EQ(layer->GetColorRef(1, kSavedIfAny).Get(), layer->GetColorRef(1, kLivePlanes).Get());
  layer->ClearSavedPlanes();

  // Pruning keeps a saved plane one pixel beyond its live plane.
  ChannelPlanes extent;
  // One column wider than the live plane, so it holds samples that the live plane cannot give back
  // and pruning keeps it. The plane for channel 1 has exactly the live bounds and is dropped.
  extent[0] = Plane({0, 0, 100, 101});
  extent[1] = Plane({0, 0, 100, 100});
  layer->SwapSavedPlanes(extent, noMask, false, document);
  layer->PruneSavedPlanes();
  EXPECT_TRUE(layer->GetPlaneRef(kSheetSavedColourSlot));
  EXPECT_FALSE(layer->GetPlaneRef(kSheetSavedColourSlot + 1));

  // An unlinked mask stays where it was when the layer moves.
  PlaneRef mask = Plane({0, 0, 100, 100});
  mask->FillAll(255);
  layer->SetLayerMaskRef(mask);
  PlaneRef savedMask = Plane({0, 0, 100, 100});
  ChannelPlanes none;
  // Picks up the saved colour plane before the next swap. Swapping in an empty set would take it
  // out of the layer, and the move below would have no colour plane to shift.
  layer->GetChannelRefs(none, kSavedPlanes);
  layer->SwapSavedPlanes(none, savedMask, false, document);
  layer->maskLinked = 0;
  layer->OffsetSavedPlanes({5, 5}, document);
  EXPECT_EQ(layer->GetPlaneRef(kSheetSavedMaskSlot)->Bounds(), (LongRect{0, 0, 100, 100}));
  // The colour plane's {0, 0, 100, 101} moves by 5 both ways to {5, 5, 105, 106}, while the saved
  // mask keeps its place because maskLinked is 0.
  EXPECT_EQ(layer->GetPlaneRef(kSheetSavedColourSlot)->Bounds(), (LongRect{5, 5, 105, 106}));
}

TEST_F(LayeredImageTest, FileNewGivesOneTransparentLayer) {
  // Document() is not used here, since size and mode have to come from the replaced dialog, as
  // they do when a user makes a new image.
  auto* document = new TImageDocument;
  document->Initialize(nullptr, -1);
  documents_.push_back(document);
  // The dialog's replacement sets the attributes itself and answers 3. An answer of 0, used
  // further down, means the user cancelled.
  GetImageViewServices().runNewImageDialog = [](TImageDocument* d) -> int16_t {
    d->SetImageAttributes({64, 80}, kModeRGB, 8, 3, -108);
    return 3;
  };
  ASSERT_FALSE(CatchAnyFailure([&] { document->ResetToEmpty(); }).raised);
  TLayeredImage* image = document->GetLayeredImage();
  ASSERT_FALSE(image->HasNoLayers());
  EXPECT_EQ(image->CountLayers(), 1);
  EXPECT_EQ(image->LayerChannelCount(), 3);
  EXPECT_TRUE(image->LayerHasTransparency(0));
  // The new layer's colour is white throughout, but its transparency is 0 everywhere, so nothing
  // of it shows.
  EXPECT_TRUE(image->GetChannelRef(25)->IsUniform(0, true));
  EXPECT_TRUE(image->GetChannelRef(0)->IsUniform(255, true));
  EXPECT_EQ(document->CountChannels(3), 4);
  // Cancelled: a silent failure.
  GetImageViewServices().runNewImageDialog = [](TImageDocument*) -> int16_t { return 0; };
  // The failure carries code 0: DoNewDocument still unwinds by raising, but there is no error to
  // report.
  EXPECT_FAILURE(0, document->DoNewDocument());
}

}  // namespace

namespace {

// Repeats a group's compositing by hand in two steps and compares it with the cache: first the
// member onto a copy of the base's colour, then that copy onto the bottom layer.
TEST_F(LayeredImageTest, AGroupIsBuiltOnWorkingPlanesAndBlendedWithItsBasesArea) {
  TImageDocument* document = Document(300, 400);
  TLayeredImage* image = document->GetLayeredImage();
  const LongRect bounds = document->BoundsRef();
  const SheetRef bottom = Layer(document, 1, 255);
  const SheetRef base = Layer(document, 2, -1, kBlendMultiply, 200);
  const SheetRef member = Layer(document, 3, -1, kBlendScreen, 180);
  image->InsertLayer(0, bottom, 0);
  image->InsertLayer(1, base, 0);
  // The flag 1 ties this layer to the one below it, which makes layer 1 the base of a group. The
  // two layers below it have flag 0 and stand on their own.
  image->InsertLayer(2, member, 1);
  ASSERT_FALSE(CatchAnyFailure([&] { document->EnsureComposite(); }).raised);
  // Expected: the member over a copy of the base's colour (the group's
  // colour), shown through the base's transparency, mode and opacity.
  SheetRef clipped;
  // Drawing into the copy leaves the base's own planes untouched. The copy also carries the base's
  // mode, opacity and transparency, which Reference reads from it later.
  ASSERT_FALSE(CatchAnyFailure([&] { base->Duplicate(clipped, false); }).raised);
  ChannelPlanes colour, source;
  clipped->GetLiveRefs(colour);
  colour[kTransparencySlot].Clear();
  member->GetLiveRefs(source);
  source[kTransparencySlot].Clear();
  const PlaneRef t = member->GetTransparencyRef(kLivePlanes);
  // No destination transparency is passed, so the member changes colour only and cannot widen the
  // area the base covers. Mode and opacity 180 repeat the member's own options and must be changed
  // along with them.
  Run({source, colour, PlaneRef(), PlaneRef(), kBlendScreen, kModeRGB, 3}, bounds,
      [&](TCompositeState& state) { return state.CombineMask(180) && state.MaskValueAt(t, false); });
  ChannelPlanes composite;
  image->GetCompositeChannels(composite);
  ExpectSame(composite, Reference(bounds, {bottom, clipped}), bounds);
  // The working planes hold nothing between groups.
  for (int16_t j = 0; j < 3; ++j) {
    // The scratch planes are shared and stay allocated between groups, but must own no sample
    // data, or a later group would start with remains of this one.
    ASSERT_TRUE(ScratchChannelPlanes()[j]);
    EXPECT_EQ(ScratchChannelPlanes()[j]->DataBytes(), 0) << j;
  }
}

TEST_F(LayeredImageTest, AnInterruptedBuildLeavesItsTileMissing) {
  TImageDocument* document = Document(300, 300);
  TLayeredImage* image = document->GetLayeredImage();
  image->InsertLayer(0, Layer(document, 5, -1), 0);
  image->InsertLayer(1, Layer(document, 6, -1, kBlendMultiply), 0);
  const PlaneRef& cache = image->GetCompositeChannelRef(0);
  MouseSnapshot stop;
  stop.cancelled = true;  // input already seen
  bool built = true;
  // The request was cancelled before the first tile, so the build answers false. No half-built
  // tile may be left marked as present, or later callers would take it for finished.
  ASSERT_FALSE(CatchAnyFailure([&] { built = image->BuildCompositeTiles({0, 0, 300, 300}, &stop); }).raised);
  EXPECT_FALSE(built);
  for (int32_t v : {0, 260}) EXPECT_FALSE(cache->TileHasDataAt(v, v));
  // This call is not given the stopped snapshot, so it finishes its one tile. That tile is what
  // changes the outcome of the next walk.
  ASSERT_FALSE(CatchAnyFailure([&] { built = image->EnsureCompositeTileEx({0, 0, 1, 1}); }).raised);
  EXPECT_TRUE(built) << "no input since the build started";
  EXPECT_TRUE(cache->TileHasDataAt(0, 0));
  // Once a walk meets a finished tile it is no longer interrupted.
  ASSERT_FALSE(CatchAnyFailure([&] { built = image->BuildCompositeTiles({0, 0, 300, 300}, &stop); }).raised);
  EXPECT_TRUE(built);
  EXPECT_TRUE(cache->TileHasDataAt(260, 260));
  // Nothing to build answers true at once.
  image->SetLayerVisible(1, false);
  // Hiding layer 1 leaves one plain visible layer, which stands for the composite itself, so there
  // is no tile to build.
  ASSERT_FALSE(CatchAnyFailure([&] { built = image->EnsureCompositeTileEx({0, 0, 1, 1}); }).raised);
  EXPECT_TRUE(built);
}

}  // namespace
