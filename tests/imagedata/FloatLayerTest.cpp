// The floating selection as a new layer and moved onto another layer, and
// duplicated documents (layers kept, merged, flattened).
#include <gtest/gtest.h>

#include "imagedata/commands/FloatCommands.h"
#include "imagedata/commands/FloatLayerCommands.h"
#include "tests/imagedata/DocumentDigest.h"

namespace {

// Runs the commands that turn a floating selection into a layer or move it to another layer, and
// checks document duplication in its three modes. WithFloat prepares a two-layer document with a
// float for the command tests, which compare digests taken before the command, after it, after
// undo and after redo. The duplication test builds its own document and compares the copy with the
// original by structure, file information and flattened pixels.
class FloatLayerTest : public CommandTest {
 protected:
  // Two noise layers (the top one with transparency), a copy of a
  // rectangle of the top one floating over it.
  TImageDocument* WithFloat(TView*& view) {
    TImageDocument* document = Document(50, 50, true);
    TLayeredImage* image = document->GetLayeredImage();
    EXPECT_FALSE(CatchAnyFailure([&] {
                   SheetListRef list;
                   NewSheetListRef(list, 2);
                   list->SetEntry(0, NoiseLayer(document, 3, 255), 0);
                   list->SetEntry(1, NoiseLayer(document, 13, -1), 0);
                   // Index 1 makes the top layer current, so the float is lifted from it and the
                   // tests can expect new layers above index 1.
                   int16_t current = 1;
                   image->ExchangeLayerList(list, current, true);
                 }).raised);
    view = ViewOf(document);
    PlaneRef selection = Plane({10, 10, 30, 40});
    selection->FillAll(255);
    document->SetSelection(selection);
    FloatImageRef floating;
    TFloatSelectionCommand* lift = nullptr;
    EXPECT_FALSE(CatchAnyFailure([&] { lift = NewFloatSelectionCommand(1, view, true, floating); }).raised);
    EXPECT_EQ(Perform(lift), 1);
    // The lift is committed and freed before the test's own command runs; the float must outlive
    // the command that made it.
    lift->Commit();
    lift->Free();
    EXPECT_TRUE(image->HasFloat());
    return document;
  }
};

TEST_F(FloatLayerTest, AFloatBecomesALayerAboveTheCurrentOne) {
  TView* view = nullptr;
  TImageDocument* document = WithFloat(view);
  TLayeredImage* image = document->GetLayeredImage();
  // Read before the command runs, because afterwards the image has no float to compare the new
  // layer with.
  const Samples floatGreen = Rows(*image->GetFloat()->GetChannelRef(1));
  TFloatToLayerCommand* command = NewLayerFromFloatCommand(view);
  ASSERT_NE(command, nullptr);
  const uint64_t before = Digest(document);
  ASSERT_EQ(Perform(command), 1);
  EXPECT_FALSE(image->HasFloat());
  ASSERT_EQ(image->CountLayers(), 3);
  EXPECT_EQ(image->GetCurrentLayerIndex(), 2);
  const SheetRef& layer = image->GetCurrentSheet();
  EXPECT_EQ(Rows(*layer->GetColorRef(1, kLivePlanes), {10, 10, 30, 40}), floatGreen);
  // The pixel (5, 5) lies outside the float's rectangle, which starts at 10, so the new layer must
  // be transparent there.
  EXPECT_EQ(layer->GetTransparencyRef(kLivePlanes)->GetPixel(5, 5), 0);
  // The float lies wholly inside the 50 by 50 image, so no pixels beyond the edge have to be kept.
  EXPECT_FALSE(layer->HasSavedPlanes());
  const uint64_t done = Digest(document);
  Undo(command);
  EXPECT_EQ(Digest(document), before);
  Redo(command);
  EXPECT_EQ(Digest(document), done);
  command->Free();
}

TEST_F(FloatLayerTest, MovingAClearFloatOntoAnOpaqueLayerMakesItNormalUntilUndone) {
  TView* view = nullptr;
  TImageDocument* document = WithFloat(view);
  TLayeredImage* image = document->GetLayeredImage();
  // Without a transparency plane the bottom layer is opaque, which is the case where the clear
  // mode gives way to normal.
  image->GetSheet(0)->SetTransparencyRef(PlaneRef());
  image->GetFloat()->Blend().blendMode = kBlendClear;
  TMoveFloatToLayerCommand* command = NewMoveFloatToLayerCommand(view, 0);
  // Taken after the layer and the blend mode were changed, so undo is measured against the clear
  // float and not against the state WithFloat left.
  const uint64_t before = Digest(document);
  ASSERT_EQ(Perform(command), 1);
  EXPECT_EQ(image->GetCurrentLayerIndex(), 0);
  EXPECT_EQ(image->GetFloat()->Blend().blendMode, kBlendNormal);
  const uint64_t done = Digest(document);
  Undo(command);
  EXPECT_EQ(image->GetCurrentLayerIndex(), 1);
  // Undo has to bring back the mode along with the current layer; restoring only the index would
  // leave the float normal.
  EXPECT_EQ(image->GetFloat()->Blend().blendMode, kBlendClear);
  EXPECT_EQ(Digest(document), before);
  Redo(command);
  EXPECT_EQ(Digest(document), done);
  command->Free();
}

TEST_F(FloatLayerTest, DuplicatingADocument) {
  TImageDocument* document = Document(40, 30, true);
  TLayeredImage* image = document->GetLayeredImage();
  ASSERT_FALSE(CatchAnyFailure([&] {
                 image->InsertLayer(1, NoiseLayer(document, 5, -1, kBlendMultiply), 1);
                 image->SetCurrentLayer(1, true);
                 document->EnsureComposite();
               }).raised);
  auto info = std::make_unique<TFileInfo>();
  info->caption = std::vector<uint8_t>{'c'};
  info->keywords = TFileInfo::TextList{CountedString("k")};
  document->ExchangeFileInfo(std::move(info));
  struct Case {
    int16_t mode;
    bool layered;
    int16_t layers;
  };
  // CountLayers gives 1 for the merged and the flattened copy alike, so the layered flag, checked
  // through HasNoLayers, is what tells the two apart.
  for (const Case& c : {Case{kDuplicateLayers, true, 2}, Case{kDuplicateMerged, true, 1},
                        Case{kDuplicateFlattened, false, 1}}) {
    TImageDocument* copy = nullptr;
    ASSERT_FALSE(CatchAnyFailure([&] { copy = document->DuplicateDocument(c.mode); }).raised) << c.mode;
    // Entered in the list right after creation, before an ASSERT below can leave the test early.
    documents_.push_back(copy);
    TLayeredImage* copied = copy->GetLayeredImage();
    EXPECT_EQ(!copied->HasNoLayers(), c.layered) << c.mode;
    EXPECT_EQ(copied->CountLayers(), c.layers) << c.mode;
    EXPECT_EQ(copy->GetChangeCount(), 1);
    // The file information is the copy's own.
    ASSERT_NE(copy->FileInfo(), nullptr);
    // Different pointers with equal contents: changing the information of one document must not
    // reach the other.
    EXPECT_NE(copy->FileInfo(), document->FileInfo());
    EXPECT_TRUE(RecordsEqual(copy->FileInfo(), document->FileInfo()));
    if (c.mode == kDuplicateLayers) {
      EXPECT_EQ(copied->GetCurrentLayerIndex(), 1);
      EXPECT_EQ(copied->GetLayerListFlag(1), 1);
      // The layer's sheet must also be a separate object, not one shared with the original.
      EXPECT_NE(copied->GetSheet(1).Get(), image->GetSheet(1).Get());
    }
    ChannelPlanes flat, flatCopy;
    ASSERT_FALSE(CatchAnyFailure([&] {
                   // Whatever happened to the layers, the copy must look the same: the flattened
                   // colour channels are compared in each mode, which also covers the multiply
                   // layer.
                   document->GetFlattenedChannelRefs(flat, true);
                   copy->GetFlattenedChannelRefs(flatCopy, true);
                 }).raised);
    for (int16_t i = 0; i < 3; ++i) EXPECT_EQ(Rows(*flatCopy[i]), Rows(*flat[i])) << c.mode << " channel " << i;
  }
  // A merge that cannot be transparent (an opaque plain layer shows) is flat.
  image->GetSheet(0)->SetTransparencyRef(PlaneRef());
  // The same mode gave a layered copy above; only the missing transparency of layer 0 makes the
  // difference.
  TImageDocument* merged = document->DuplicateDocument(kDuplicateMerged);
  documents_.push_back(merged);
  EXPECT_TRUE(merged->GetLayeredImage()->HasNoLayers());
  // Mode 3 must raise a failure and not return a document.
  EXPECT_TRUE(CatchAnyFailure([&] { document->DuplicateDocument(3); }).raised);
}

}  // namespace
