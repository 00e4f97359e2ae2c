// Erase All and Delete of a floating selection: the alert asked for each
// target, the whole layer cleared to transparency or to the background
// value with undo and redo, a float merged first, and a float deleted as a
// sub-command of its own that gives back the pixels under it.
#include <gtest/gtest.h>

#include "imagedata/commands/FloatCommands.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/FloatImage.h"
#include "painting/EraseAllCommand.h"
#include "tests/painting/PaintingFixture.h"

namespace {

class EraseAllCommandTest : public PaintingTest {
 protected:
  void SetUp() override {
    PaintingTest::SetUp();
    // As in the program: a command's channels are its image view's targets.
    GetImageViewServices().targetMask = [](TView* view) { return static_cast<TRasterView*>(view)->TargetMask(); };
  }
  TImageDocument* Multichannel(int16_t channels) {
    auto* document = new TImageDocument;
    document->Initialize(nullptr, -1);
    documents_.push_back(document);
    EXPECT_FALSE(CatchAnyFailure([&] {
                   document->SetImageAttributes({10, 10}, kModeMultichannel, 8, channels, -108);
                   document->AllocateChannels(true, false);
                 }).raised);
    return document;
  }
  // Lifts the rectangle of the current layer into a float (the layer keeps
  // a hole there unless the float is a copy).
  static void Float(TImageDocument* document, TView* view, const LongRect& rect, bool copy) {
    PlaneRef selection = Plane(rect);
    selection->FillAll(255);
    document->SetSelection(selection);
    FloatImageRef floating;
    TFloatSelectionCommand* lift = nullptr;
    EXPECT_FALSE(CatchAnyFailure([&] { lift = NewFloatSelectionCommand(1, view, copy, floating); }).raised);
    ASSERT_EQ(Perform(lift), 1);
    lift->Commit();
    lift->Free();
    ASSERT_TRUE(document->GetLayeredImage()->HasFloat());
  }
};

TEST_F(EraseAllCommandTest, TheAlertFollowsTheTarget) {
  TImageDocument* flat = Document(10, 10, false);
  TImageDocument* layered = Layers({200});
  TImageDocument* multi = Multichannel(2);
  struct Case {
    TImageDocument* document;
    ChannelMaskBits mask;
    int16_t alert;
  };
  const Case cases[] = {
      {flat, 0b111, 3013},    // the composite, no transparency
      {layered, 0b111, 3014},  // the composite of a transparent layer
      {flat, 0b010, 3015},    {layered, 0b001, 3015},  {flat, 0b011, 3016},
      {multi, 0b01, 3015},    {multi, 0b11, 3016},  // a multichannel image has no composite
  };
  for (const Case& c : cases)
    EXPECT_EQ(EraseAllAlertFor(*c.document, c.mask), c.alert) << "mask " << c.mask << " mode " << c.document->Mode();
}

TEST_F(EraseAllCommandTest, ALayerWithTransparencyIsErasedToTransparencyAndUndoneExactly) {
  TImageDocument* document = Layers({255, 200});
  TRasterView* view = ViewOn(document, 0b111);
  const uint64_t before = Digest(document);
  TEraseAllCommand* command = NewEraseAllCommand(view);
  ASSERT_EQ(Perform(command), 1);
  TLayeredImage* image = document->GetLayeredImage();
  for (const LongPoint p : {LongPoint{0, 0}, LongPoint{20, 31}, LongPoint{39, 39}})
    EXPECT_EQ(image->GetChannelRef(kTransparencySlot)->GetPixel(p.v, p.h), 0);
  // The layer below is untouched: the composite is now that layer.
  const uint64_t erased = Digest(document);
  EXPECT_NE(erased, before);
  Undo(command);
  EXPECT_EQ(Digest(document), before);
  Redo(command);
  EXPECT_EQ(Digest(document), erased);
  command->Free();
}

TEST_F(EraseAllCommandTest, AFlatImageIsErasedToTheBackgroundValueAndOneChannelAlone) {
  for (const ChannelMaskBits mask : {ChannelMaskBits(0b111), ChannelMaskBits(0b010)}) {
    TImageDocument* document = Document(20, 20, false);
    for (int16_t c = 0; c < 3; ++c) document->GetChannelRef(c)->FillAll(uint8_t(40 + c));
    TRasterView* view = ViewOn(document, mask);
    TEraseAllCommand* command = NewEraseAllCommand(view);
    ASSERT_EQ(Perform(command), 1);
    for (int16_t c = 0; c < 3; ++c) {
      const uint8_t expected = (mask >> c) & 1 ? document->ChannelDefaultValue(mask, c) : uint8_t(40 + c);
      EXPECT_EQ(document->GetChannelRef(c)->GetPixel(0, 0), expected) << "mask " << mask << " channel " << c;
      EXPECT_EQ(document->GetChannelRef(c)->GetPixel(19, 19), expected) << "mask " << mask << " channel " << c;
    }
    Undo(command);
    for (int16_t c = 0; c < 3; ++c) EXPECT_EQ(document->GetChannelRef(c)->GetPixel(7, 7), 40 + c);
    command->Free();
  }
}

TEST_F(EraseAllCommandTest, AFloatIsMergedBeforeTheLayerIsErasedAndComesBackWithUndo) {
  TImageDocument* document = Layers({255, 255});
  TRasterView* view = ViewOn(document, 0b111);
  Float(document, view, {5, 5, 15, 15}, true);
  const uint64_t floating = Digest(document);
  TEraseAllCommand* command = NewEraseAllCommand(view);
  ASSERT_EQ(Perform(command), 1);
  EXPECT_FALSE(document->GetLayeredImage()->HasFloat());
  EXPECT_EQ(document->GetLayeredImage()->GetChannelRef(kTransparencySlot)->GetPixel(10, 10), 0);
  Undo(command);
  EXPECT_TRUE(document->GetLayeredImage()->HasFloat());
  EXPECT_EQ(Digest(document), floating);
  command->Free();
}

TEST_F(EraseAllCommandTest, DeletingAFloatGivesBackThePixelsUnderItAndUndoBlendsItAgain) {
  TImageDocument* document = Layers({255, 255});
  TRasterView* view = ViewOn(document, 0b111);
  const uint64_t lifted = [&] {
    Float(document, view, {5, 5, 15, 15}, false);  // a hole under the float
    return Digest(document);
  }();
  TLayeredImage* image = document->GetLayeredImage();
  TDeleteCommand* command = NewDeleteAndDeselectCommand(view, nullptr);
  ASSERT_EQ(Perform(command), 1);
  EXPECT_TRUE(command->DeletesFloat());
  EXPECT_FALSE(image->HasFloat());
  EXPECT_FALSE(document->HasSelection());
  EXPECT_EQ(image->GetChannelRef(kTransparencySlot)->GetPixel(10, 10), 0);    // the hole
  EXPECT_EQ(image->GetChannelRef(kTransparencySlot)->GetPixel(20, 20), 255);  // the rest stays
  const uint64_t deleted = Digest(document);
  Undo(command);
  EXPECT_TRUE(image->HasFloat());
  EXPECT_EQ(image->GetChannelRef(kTransparencySlot)->GetPixel(10, 10), 255);  // blended again
  EXPECT_EQ(Digest(document), lifted);
  Redo(command);
  EXPECT_EQ(Digest(document), deleted);
  command->Free();
}

}  // namespace
