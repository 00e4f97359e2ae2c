// Reduced copies of planes and layered images for previews at a reduced
// zoom, and image operations working on them.
#include <gtest/gtest.h>

#include "imagedata/ChannelMasks.h"
#include "imagedata/PlaneReduction.h"
#include "imagedata/commands/FloatCommands.h"
#include "imagedata/commands/ImageOpCommand.h"
#include "imagedata/document/LayeredImage.h"
#include "toolbox/EngineGeometry.h"
#include "tests/imagedata/DocumentDigest.h"

namespace {

// The sample at (v, h) of rows over the rectangle (depth 1: 255 for a set bit).
uint8_t SampleAt(const Samples& rows, const LongRect& rect, int16_t depth, int32_t v, int32_t h) {
  // Rows come packed to whole bytes, as Rows() delivers them, so the stride rounds up: 1192
  // samples at depth 1 take 149 bytes. There is no range check here; the caller keeps (v, h)
  // inside rect.
  const size_t rowBytes = size_t(((rect.right - rect.left) * depth + 7) / 8);
  const uint8_t* row = rows.data() + size_t(v - rect.top) * rowBytes;
  const int32_t x = h - rect.left;
  // The leftmost sample is the highest bit of its byte: x = 10 reads byte 1 with mask 0x20.
  if (depth == 1) return (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
  // At depth 16 a sample is two bytes, high-order byte first, so this answers the high byte and
  // the low one is not compared.
  return row[size_t(x) * size_t(depth / 8)];
}

// Fixture for planes, layered images and commands at a reduced scale. The tests build full-size
// data from noise, let the code under test reduce it, and compare the two sample by sample through
// ExpectReducedFrom.
class ReducedCopyTest : public CommandTest {
 protected:
  // Every pixel of the reduced plane is the full plane's pixel at n times
  // its coordinates.
  static void ExpectReducedFrom(const TTiledPlane& full, const TTiledPlane& reduced, int32_t n,
                                const std::string& what);
  // A 300 x 300 document whose noise layer has a float lifted from a noisy
  // selection; its view.
  TView* DocumentWithFloat(TImageDocument*& document) {
    document = Document(300, 300, true);
    TLayeredImage* image = document->GetLayeredImage();
    EXPECT_FALSE(CatchAnyFailure([&] { image->InsertLayer(1, NoiseLayer(document, 5, -1), 0); }).raised);
    EXPECT_FALSE(CatchAnyFailure([&] { image->SetCurrentLayer(1, false); }).raised);
    PlaneRef selection = Plane({20, 30, 250, 210});
    FillNoise(*selection, 9);
    document->SetSelection(selection);
    TView* view = ViewOf(document);
    FloatImageRef lifted;
    TFloatSelectionCommand* lift = NewFloatSelectionCommand(1, view, false, lifted);
    EXPECT_EQ(Perform(lift), 1);
    // The command is committed and freed here, yet the float stays with the image, as the check
    // below asserts. The caller gets a view and a document and has no command to clean up.
    lift->Commit();
    lift->Free();
    EXPECT_TRUE(image->HasFloat());
    return view;
  }
};

// Both planes are read out as rows once and then compared in memory. Each reduced coordinate times
// n has to fall inside the full bounds: for 400 columns reduced by 3 the last reduced column is
// 133, which reads column 399.
void ReducedCopyTest::ExpectReducedFrom(const TTiledPlane& full, const TTiledPlane& reduced, int32_t n,
                                        const std::string& what) {
  const Samples a = Rows(full), b = Rows(reduced);
  const LongRect& r = reduced.Bounds();
  // The count goes up just where samples differ, so the first three differences are reported by
  // position and the rest are merely counted for the final check.
  int mismatches = 0;
  for (int32_t v = r.top; v < r.bottom; ++v)
    for (int32_t h = r.left; h < r.right; ++h)
      if (SampleAt(b, r, reduced.Depth(), v, h) != SampleAt(a, full.Bounds(), full.Depth(), v * n, h * n) &&
          ++mismatches < 4)
        ADD_FAILURE() << what << " at " << v << "," << h;
  EXPECT_EQ(mismatches, 0) << what;
}

TEST_F(ReducedCopyTest, PlanesReduceAtEveryDepthAcrossTiles) {
  struct Case {
    int16_t depth;
    int16_t factor;
    LongRect bounds;
  };
  // Several bounds start off the origin, one at a negative column, and several sides are no
  // multiple of the factor, so that rounding at the edges is exercised too.
  const Case cases[] = {
      {8, -2, {0, 0, 300, 400}},   {8, -3, {5, -7, 301, 299}}, {16, -2, {0, 0, 200, 250}},
      {16, -5, {3, 1, 211, 260}}, {1, -2, {0, 0, 400, 1100}}, {1, -3, {2, 9, 333, 1201}},
  };
  for (const Case& c : cases) {
    const std::string what = "depth " + std::to_string(c.depth) + " factor " + std::to_string(c.factor);
    PlaneRef full = Plane(c.bounds, c.depth);
    // Factors are negative, so subtracting one adds to the seed: depth 8 with factor -3 gives 83.
    // Each case gets noise of its own.
    FillNoise(*full, uint32_t(c.depth * 10 - c.factor));
    PlaneRef reduced;
    // The first call supplies the reduced plane and the second, which dereferences it, fills in
    // the samples. The rectangle is given in the full plane's coordinates.
    ASSERT_FALSE(CatchAnyFailure([&] {
                   ReducePlaneForCopy(reduced, full, c.factor);
                   ReducePlaneRect(full, *reduced, full->Bounds(), c.factor);
                 }).raised)
        << what;
    LongRect expected;
    ScaleLongRect(expected, c.bounds, c.factor);
    EXPECT_EQ(reduced->Bounds(), expected) << what;
    // A factor of -3 means every third sample each way; the comparison wants that step as a
    // positive number.
    ExpectReducedFrom(*full, *reduced, -c.factor, what);
  }
  // A plane uniformly 255 becomes one block of 255; none stays none.
  PlaneRef opaque = Plane({0, 0, 300, 300});
  opaque->FillAll(255);
  PlaneRef reduced;
  // ReducePlaneRect is not called this time: the first step alone must already carry the uniform
  // value over.
  ASSERT_FALSE(CatchAnyFailure([&] { ReducePlaneForCopy(reduced, opaque, -4); }).raised);
  EXPECT_TRUE(reduced->IsSingleBlock());
  EXPECT_TRUE(reduced->IsUniform(255, false));
  EXPECT_EQ(reduced->Bounds(), (LongRect{0, 0, 75, 75}));
  // The reference still holds the plane from the step above, so this also shows that it is
  // cleared.
  ASSERT_FALSE(CatchAnyFailure([&] { ReducePlaneForCopy(reduced, PlaneRef(), -4); }).raised);
  EXPECT_FALSE(reduced);
}

TEST_F(ReducedCopyTest, AReducedCopyOfALayeredImageCompositesAsTheSampledImage) {
  // Background, a hidden layer, a multiply layer at half opacity (current)
  // and a grouped layer over it, across several tiles.
  TImageDocument* document = Document(300, 400, true);
  TLayeredImage* image = document->GetLayeredImage();
  ASSERT_FALSE(CatchAnyFailure([&] {
                 image->GetSheet(0)->GetTransparencyRef(kLivePlanes)->FillAll(255);
                 for (int16_t c = 0; c < 3; ++c) FillNoise(*image->GetSheet(0)->GetColorRef(c, kLivePlanes), 40 + c);
                 // The indices follow the order of insertion, background first at 0. The 1 given
                 // with layer 3 marks it as grouped, and the copy is asked for the same value
                 // through GetLayerListFlag below.
                 image->InsertLayer(1, NoiseLayer(document, 11, -1), 0);
                 image->InsertLayer(2, NoiseLayer(document, 21, -1, kBlendMultiply, 128), 0);
                 image->InsertLayer(3, NoiseLayer(document, 31, -1), 1);
                 image->SetLayerVisible(1, false);
                 image->SetCurrentLayer(2, false);
               }).raised);
  const int16_t factor = -3;
  LayeredImageRef copy;
  ASSERT_FALSE(CatchAnyFailure([&] {
                 image->MakeReducedCopy(copy, image->Bounds(), factor, false);
                 image->UpdateReducedCopy(*copy, image->Bounds(), factor);
               }).raised);
  // 300 / 3 is 100; 400 / 3 rounds up to 134, since columns 0, 3 and so on up to 399 are 134
  // samples.
  EXPECT_EQ(copy->Bounds(), (LongRect{0, 0, 100, 134}));
  ASSERT_EQ(copy->CountLayers(), 4);
  EXPECT_EQ(copy->GetCurrentLayerIndex(), 2);
  EXPECT_EQ(copy->GetLayerListFlag(3), 1);
  EXPECT_FALSE(copy->IsLayerVisible(1));
  EXPECT_FALSE(copy->GetSheet(1)->GetColorRef(0, kLivePlanes)) << "a hidden layer needs no pixels";
  EXPECT_EQ(copy->GetSheet(2)->options.blendMode, kBlendMultiply);
  // Layer 1 is left out because its hidden copy has no colour plane to dereference.
  for (int16_t layer : {0, 2, 3})
    for (int16_t c : {0, 2, 25})
      ExpectReducedFrom(*image->GetLayerChannelRef(layer, c), *copy->GetLayerChannelRef(layer, c), 3,
                        "layer " + std::to_string(layer) + " channel " + std::to_string(c));
  // Compositing works pixel by pixel, so the copy's composite is the
  // sampled composite.
  ASSERT_FALSE(CatchAnyFailure([&] {
                 // Each image composites its own layers. Agreement therefore also depends on the
                 // copy having kept blend mode, opacity, visibility and grouping.
                 image->EnsureComposite();
                 copy->EnsureComposite();
               }).raised);
  for (int16_t c : {0, 1, 2, 25})
    ExpectReducedFrom(*image->GetCompositeChannelRef(c), *copy->GetCompositeChannelRef(c), 3,
                      "composite " + std::to_string(c));
}

TEST_F(ReducedCopyTest, AReducedCopyCarriesTheFloatWithItsShapeAndBackup) {
  TImageDocument* document = nullptr;
  DocumentWithFloat(document);
  TLayeredImage* image = document->GetLayeredImage();
  ASSERT_TRUE(image->HasFloat());
  const TFloatImage& full = *image->GetFloat();

  const int16_t factor = -2;
  LayeredImageRef copy;
  ASSERT_FALSE(CatchAnyFailure([&] {
                 image->MakeReducedCopy(copy, {0, 0, 300, 300}, factor, true);
                 // The image's pixels, the float's channels and the float's shape are brought up
                 // to date by separate calls. All of them need the copy, and the last two its
                 // float, to exist already.
                 image->UpdateReducedCopy(*copy, image->Bounds(), factor);
                 full.UpdateReducedCopy(*copy->GetFloat(), full.Bounds(), factor);
                 ReducePlaneRect(full.ShapePlane(), *copy->GetFloat()->ShapePlane(), full.Bounds(), factor);
               }).raised);
  ASSERT_TRUE(copy->HasFloat());
  const TFloatImage& reduced = *copy->GetFloat();
  // The reduced float belongs to the copy, not to the document's image.
  EXPECT_EQ(reduced.Target(), copy.Get());
  // The lifted selection's bounds {20, 30, 250, 210}, halved.
  EXPECT_EQ(reduced.Bounds(), (LongRect{10, 15, 125, 105}));
  EXPECT_EQ(reduced.Blend(), full.Blend());
  ChannelPlanes fullPlanes, reducedPlanes, fullBackup, reducedBackup;
  full.GetTargetChannels(fullPlanes);
  reduced.GetTargetChannels(reducedPlanes);
  EXPECT_EQ(ChannelPlanesMask(reducedPlanes), ChannelPlanesMask(fullPlanes));
  ExpectReducedFrom(*fullPlanes[1], *reducedPlanes[1], 2, "float channel 1");
  ExpectReducedFrom(*full.ShapePlane(), *reduced.ShapePlane(), 2, "float shape");
  image->GetBackupChannels(fullBackup);
  copy->GetBackupChannels(reducedBackup);
  EXPECT_EQ(ChannelPlanesMask(reducedBackup), ChannelPlanesMask(fullBackup));
  // Where the backup holds tiles they are sampled, elsewhere the target.
  PlaneRef expected;
  // The backup need not hold every tile, so the expected plane starts as a plain duplicate of the
  // target channel and the backup's present tiles are laid over it. The other order would
  // overwrite them.
  ASSERT_FALSE(CatchAnyFailure([&] {
                 image->GetChannelRef(0)->Duplicate(expected, false);
                 expected->CopyPresentTilesFrom(fullBackup[0], image->Bounds());
               }).raised);
  ExpectReducedFrom(*expected, *reducedBackup[0], 2, "backup channel 0");
}

// Inverts the target channels through a table when engaged; answers reduced
// copies of itself.
class InvertTable : public TImageOpCommand {
 public:
  // The new command is initialised with this one as its source, which is how its work can reach
  // this object's ProcessRect. The caller frees it.
  TImageOpCommand* NewReducedScaleCommand() override {
    auto* copy = new InvertTable;
    copy->InitImageOp(GetCommandNumber(), View(), this);
    return copy;
  }
  bool CanMakeReducedScaleCommand() const override { return true; }
  // Counts calls of ProcessRect; the preview test reads it on the source command, not on the
  // reduced one.
  int fullRects = 0;

 protected:
  // Works on whatever WorkingImage answers, which at a reduced scale is the copy. The table maps 0
  // to 255 and 100 to 155.
  void ProcessEngaged(const LongRect& rect) override {
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(255 - i);
    ChannelPlanes target;
    WorkingImage()->GetTargetChannels(target);
    // Stopping before the transparency slot leaves transparency as it was; empty slots and
    // channels outside the target mask are skipped.
    for (int16_t i = 0; i < kTransparencySlot; ++i)
      if (target[i] && ChannelInMask(i, TargetMask())) target[i]->ApplyTableToRect(rect, table);
  }
  // Changes no pixels, so the document's digest can stay the same while the calls are counted.
  void ProcessRect(const LongRect&) override { ++fullRects; }
};

// A preview prepared on a float whose float has gone by the time it asks for
// a reduced scale (the float was dropped meanwhile) stays at full scale
// rather than working on nothing.
TEST_F(ReducedCopyTest, APreviewWhoseFloatWentStaysAtFullScale) {
  TImageDocument* document = nullptr;
  TView* view = DocumentWithFloat(document);
  TLayeredImage* image = document->GetLayeredImage();
  ASSERT_TRUE(image->HasFloat());
  auto* source = new InvertTable;
  ASSERT_FALSE(CatchAnyFailure([&] { source->InitImageOp(2000, view, nullptr); }).raised);
  TImageOpCommand* reduced = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] {
                 // Both commands are set up while the float is still in place; it is taken away
                 // afterwards.
                 source->PrepareBuffers();
                 reduced = source->NewReducedScaleCommand();
               }).raised);
  FloatImageRef taken;
  ChannelPlanes backup;
  // The float and its backup move into these locals, which keep them until SetFloat hands them
  // back.
  image->TakeFloat(taken, backup);
  ASSERT_FALSE(image->HasFloat());

  ASSERT_FALSE(CatchAnyFailure([&] { reduced->EnterReducedScale(-2); }).raised);
  EXPECT_EQ(reduced->Scale(), 1);
  EXPECT_EQ(reduced->ReducedCopy(), nullptr);
  EXPECT_EQ(document->PreviewCopy(), nullptr);
  // Restored before the commands are freed, so that they end with the document as they were
  // prepared on it.
  image->SetFloat(taken, backup);
  reduced->Free();
  source->Free();
}

TEST_F(ReducedCopyTest, AReducedPreviewProcessesTheSampledImageAndLeavesTheDocumentAlone) {
  TImageDocument* document = Document(300, 400, true);
  TLayeredImage* image = document->GetLayeredImage();
  ASSERT_FALSE(CatchAnyFailure([&] {
                 image->InsertLayer(1, NoiseLayer(document, 3, -1), 0);
                 image->SetCurrentLayer(1, false);
               }).raised);
  PlaneRef selection = Plane(document->BoundsRef());
  FillNoise(*selection, 17);
  document->SetSelection(selection);
  TView* view = ViewOf(document);
  auto* source = new InvertTable;
  ASSERT_FALSE(CatchAnyFailure([&] { source->InitImageOp(2000, view, nullptr); }).raised);
  TImageOpCommand* reduced = nullptr;
  ASSERT_FALSE(CatchAnyFailure([&] {
                 source->PrepareBuffers();
                 reduced = source->NewReducedScaleCommand();
               }).raised);
  const uint64_t before = Digest(document);

  // A factor of -1 is full scale, so no copy is made and the document gets no preview.
  reduced->EnterReducedScale(-1);
  EXPECT_EQ(reduced->Scale(), 1);
  EXPECT_EQ(reduced->ReducedCopy(), nullptr);
  EXPECT_EQ(document->PreviewCopy(), nullptr);

  reduced->EnterReducedScale(-2);
  ASSERT_EQ(reduced->Scale(), -2);
  TLayeredImage* copy = reduced->ReducedCopy();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(document->PreviewCopy(), copy);
  EXPECT_EQ(document->PreviewCopyFactor(), -2);
  EXPECT_EQ(reduced->WorkingImage(), copy);
  EXPECT_EQ(reduced->WorkRect(), (LongRect{0, 0, 150, 200}));
  EXPECT_TRUE(reduced->Masked());
  // Set before processing, because the comparisons below read the inverted samples from the copy
  // afterwards.
  reduced->SetKeepEngaged(true);
  ASSERT_FALSE(CatchAnyFailure([&] { reduced->ProcessVisibleRect(reduced->WorkRect()); }).raised);
  // One full-resolution pass for each of the copy's tiles.
  PlaneRef first;
  copy->GetFirstChannelRef(first);
  // With a single tile, one pass per tile could not be told from one pass for everything.
  EXPECT_GT(first->TilesAcross() * first->TilesDown(), 1);
  EXPECT_EQ(source->fullRects, first->TilesAcross() * first->TilesDown());

  PlaneRef inverted;
  // The true asks for inverted samples. Inverting works sample by sample, so inverting and then
  // sampling equals sampling and then inverting. The whole channel is compared: the copy holds the
  // plain result, not one mixed with the original through the selection.
  ASSERT_FALSE(CatchAnyFailure([&] { image->GetChannelRef(1)->Duplicate(inverted, true); }).raised);
  ExpectReducedFrom(*inverted, *copy->GetChannelRef(1), 2, "inverted channel 1");
  ExpectReducedFrom(*image->GetChannelRef(kTransparencySlot), *copy->GetChannelRef(kTransparencySlot), 2,
                    "transparency");
  ExpectReducedFrom(*selection, *reduced->SelectionPlane(), 2, "selection");
  EXPECT_EQ(Digest(document), before) << "the document itself is untouched";

  // The document lets go of the copy here, and the plain pointer to it is not used again.
  reduced->LeaveReducedScale();
  EXPECT_EQ(reduced->Scale(), 1);
  EXPECT_EQ(reduced->ReducedCopy(), nullptr);
  EXPECT_EQ(document->PreviewCopy(), nullptr);
  // The reduced command goes first, since it was initialised with the source.
  reduced->Free();
  source->Free();
}

}  // namespace
