// Trimming a floating selection with the type lasso: the part cut off the
// float is dropped onto the pixels under it and stays when the float goes;
// undo takes it back off.
#include <gtest/gtest.h>

#include "imagedata/commands/FloatCommands.h"
#include "imagedata/commands/DeselectAndDelete.h"
#include "tests/imagedata/DocumentDigest.h"
#include "tools/FloatMaskChange.h"
#include "editing/MaskSources.h"
#include "editing/SelectionCommands.h"
#include "editing/SelectionShapes.h"

namespace {

class FloatTrimTest : public CommandTest {
 protected:
  // A flat 40 x 40 RGB document of grey 20 with a float of grey 220 lifted
  // from (10, 10, 30, 30).
  TImageDocument* WithFloat(TView*& view) {
    TImageDocument* document = Document(40, 40, false);
    for (int16_t c = 0; c < 3; ++c) document->GetChannelRef(c)->FillAll(20);
    PlaneRef selection = Plane({10, 10, 30, 30});
    selection->FillAll(255);
    document->SetSelection(selection);
    view = ViewOf(document);
    FloatImageRef floating;
    TFloatSelectionCommand* lift = nullptr;
    EXPECT_FALSE(CatchAnyFailure([&] { lift = NewFloatSelectionCommand(1, view, true, floating); }).raised);
    EXPECT_EQ(Perform(lift), 1);
    lift->Commit();
    lift->Free();
    for (int16_t c = 0; c < 3; ++c) document->GetFloat()->GetChannelRef(c)->FillAll(220);
    EXPECT_FALSE(
        CatchAnyFailure([&] { document->GetLayeredImage()->RecompositeFloat({10, 10, 30, 30}, true); }).raised);
    return document;
  }
  static TImageCommand* Trim(TView* view, const LongRect& shape, int32_t mode, bool drop) {
    MaskSourceRef source;
    TImageCommand* command = nullptr;
    EXPECT_FALSE(CatchAnyFailure([&] {
                   source = NewShapeMaskSource(NewRectShape(LongRectToSubpixel(shape)), false, 0);
                   command = NewFloatMaskChangeCommand(5019, view, mode, source, drop);
                 }).raised);
    source.Clear();
    EXPECT_EQ(Perform(command), 1);
    return command;
  }
  // The pixels under the float (its own pixels when there is none).
  static uint8_t Under(TImageDocument* document, int32_t v, int32_t h) {
    ChannelPlanes backup;
    document->GetLayeredImage()->GetBackupChannels(backup);
    if (document->GetFloat() != nullptr && backup[0] && backup[0]->Bounds().ContainsPoint({v, h}))
      return backup[0]->GetPixel(v, h);
    return document->GetChannelRef(0)->GetPixel(v, h);
  }
};

TEST_F(FloatTrimTest, TheTypeLassosCutStaysOnTheImage) {
  for (const bool drop : {true, false}) {
    TView* view = nullptr;
    TImageDocument* document = WithFloat(view);
    TImageCommand* trim = Trim(view, {0, 20, 40, 40}, kCombineSubtract, drop);
    ASSERT_NE(document->GetFloat(), nullptr);
    LongRect rect;
    PlaneRef mask;
    bool full = false;
    document->GetSelectionArea(rect, mask, full);
    EXPECT_EQ(rect, (LongRect{10, 10, 30, 20}));
    // Under the cut part: the float's grey with the type lasso, else the
    // image's own.
    EXPECT_EQ(Under(document, 15, 25), drop ? 220 : 20) << drop;
    EXPECT_EQ(Under(document, 15, 15), 20) << drop;
    Undo(trim);
    document->GetSelectionArea(rect, mask, full);
    EXPECT_EQ(rect, (LongRect{10, 10, 30, 30}));
    EXPECT_EQ(Under(document, 15, 25), 20) << drop;
    Redo(trim);
    EXPECT_EQ(Under(document, 15, 25), drop ? 220 : 20) << drop;
    trim->Free();
  }
}

TEST_F(FloatTrimTest, AnIntersectionThatKeepsNothingMergesTheTypeLassosFloat) {
  TView* view = nullptr;
  TImageDocument* document = WithFloat(view);
  TImageCommand* trim = Trim(view, {0, 35, 5, 40}, kCombineIntersect, true);
  EXPECT_EQ(document->GetFloat(), nullptr);
  EXPECT_FALSE(document->HasSelection());
  EXPECT_EQ(document->GetChannelRef(0)->GetPixel(15, 15), 220) << "merged, not deleted";
  trim->Free();
}

}  // namespace
