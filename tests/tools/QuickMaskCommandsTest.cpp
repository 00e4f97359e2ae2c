// The quick mask: a rectangle selection becomes a channel by the record's
// kind and comes back on leaving; entering without a selection; undo of
// either command performs the other's steps.
#include <gtest/gtest.h>

#include "imagedata/document/ChannelInfo.h"
#include "tests/imagedata/DocumentDigest.h"
#include "tools/QuickMaskCommands.h"

namespace {

class QuickMaskCommandsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    saved_ = QuickMaskDefaultRecord();
  }
  void TearDown() override {
    QuickMaskDefaultRecord() = saved_;
    CommandTest::TearDown();
  }
  TImageDocument* Selected(const LongRect& rect) {
    TImageDocument* document = Document(40, 40, false);
    PlaneRef plane = Plane(rect);
    plane->FillAll(255);
    document->SetSelection(plane);
    return document;
  }
  static PlaneRef Selection(TImageDocument* document) {
    PlaneRef plane;
    document->GetSelectionPlaneRef(plane, false);
    return plane;
  }
  template <class Command>
  static Command* Run(Command* command) {
    EXPECT_EQ(Perform(command), 1);
    return command;
  }

  ChannelInfo saved_;
};

TEST_F(QuickMaskCommandsTest, ARectangleBecomesTheChannelByItsKindAndComesBack) {
  const LongRect rect{10, 12, 20, 30};
  // Kind 1 marks selected areas with 255; 0 and any other kind mark masked
  // ones.
  for (const auto& [kind, inside, outside] : {std::tuple{1, 255, 0}, {0, 0, 255}, {2, 0, 255}}) {
    QuickMaskDefaultRecord().kind = kind;
    TImageDocument* document = Selected(rect);
    TView* view = ViewOf(document);
    TEnterQuickMaskCommand* enter = Run(NewEnterQuickMaskCommand(view));
    ASSERT_TRUE(document->QuickMaskOn()) << kind;
    EXPECT_FALSE(document->HasSelection());
    const int16_t channel = document->QuickMaskChannelIndex();
    EXPECT_EQ(channel, 3);
    const PlaneRef& mask = document->GetChannelRef(channel);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->Bounds(), document->BoundsRef());
    EXPECT_EQ(mask->GetPixel(15, 20), inside) << kind;
    EXPECT_EQ(mask->GetPixel(5, 20), outside) << kind;
    EXPECT_EQ(mask->GetPixel(15, 30), outside) << kind;

    TExitQuickMaskCommand* exit = Run(NewExitQuickMaskCommand(view));
    EXPECT_FALSE(document->QuickMaskOn());
    EXPECT_EQ(document->GetStoredChannelCount(), 3);
    PlaneRef selection = Selection(document);
    ASSERT_TRUE(selection) << kind;
    LongRect content;
    selection->GetContentBounds(content, 0);
    EXPECT_EQ(content, rect) << kind;
    EXPECT_EQ(selection->Bounds(), rect);
    EXPECT_TRUE(selection->IsUniform(255, false));

    // Undoing Exit enters again; undoing Enter gives the selection back.
    Undo(exit);
    EXPECT_TRUE(document->QuickMaskOn());
    EXPECT_FALSE(document->HasSelection());
    Undo(enter);
    EXPECT_FALSE(document->QuickMaskOn());
    EXPECT_EQ(document->GetStoredChannelCount(), 3);
    selection = Selection(document);
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->Bounds(), rect);
    exit->Free();
    enter->Free();
  }
}

TEST_F(QuickMaskCommandsTest, WithoutASelectionTheChannelIsFullAndLeavingSelectsWhatWasPaintedOut) {
  QuickMaskDefaultRecord().kind = 1;
  TImageDocument* document = Document(40, 40, false);
  TView* view = ViewOf(document);
  TEnterQuickMaskCommand* enter = Run(NewEnterQuickMaskCommand(view));
  const PlaneRef& mask = document->GetChannelRef(document->QuickMaskChannelIndex());
  EXPECT_TRUE(mask->IsUniform(255, true));
  EXPECT_EQ(document->QuickMaskKind(), 1);

  // Untouched, leaving selects nothing (all of the image without a plane).
  TExitQuickMaskCommand* exit = Run(NewExitQuickMaskCommand(view));
  EXPECT_FALSE(document->HasSelection());
  Undo(exit);
  exit->Free();

  // With a part painted out, the rest becomes the selection.
  document->GetChannelRef(document->QuickMaskChannelIndex())->FillRect({0, 0, 40, 10}, 0);
  exit = Run(NewExitQuickMaskCommand(view));
  const PlaneRef selection = Selection(document);
  ASSERT_TRUE(selection);
  LongRect content;
  selection->GetContentBounds(content, 0);
  EXPECT_EQ(content, (LongRect{0, 10, 40, 40}));
  exit->Free();
  enter->Free();
}

}  // namespace
