// The colour wand: its similarity tables, the similarity of colours, the
// connected and unconnected regions, Grow and Similar from a selection, and
// a click outside the image.
#include <gtest/gtest.h>

#include "imagedata/commands/DeselectAndDelete.h"
#include "tests/imagedata/DocumentDigest.h"
#include "editing/ColorWand.h"
#include "editing/SelectionCommands.h"
#include "tools/WandTool.h"

namespace {

class ColourWandTest : public CommandTest {
 protected:
  // One bit for each of channels 0 to 2.
  static constexpr ChannelMaskBits kRGB = 0b111;

  // A 40 x 40 RGB document of grey 200 with the rectangles given in grey
  // levels.
  TImageDocument* Picture(std::initializer_list<std::pair<LongRect, uint8_t>> patches) {
    TImageDocument* document = Document(40, 40, false);
    for (int16_t c = 0; c < 3; ++c) {
      const PlaneRef& plane = document->GetChannelRef(c);
      plane->FillAll(200);
      // Patches go down in the order given, so a later one would cover an earlier one where they
      // overlap.
      for (const auto& [rect, value] : patches) plane->FillRect(rect, value);
    }
    return document;
  }
  static void Paint(TImageDocument* document, LongPoint at, std::array<uint8_t, 3> rgb) {
    for (int16_t c = 0; c < 3; ++c) document->GetChannelRef(c)->FillRect({at.v, at.h, at.v + 1, at.h + 1}, rgb[size_t(c)]);
  }
  // The mask a source renders over the whole document.
  static PlaneRef Rendered(TImageDocument* document, const MaskSourceRef& source) {
    PlaneRef plane = Plane(document->BoundsRef());
    EXPECT_FALSE(CatchAnyFailure([&] { source->RenderMaskInto(plane); }).raised);
    return plane;
  }
  // Gives one box around whatever is selected. Two separate areas share a box, so a test that
  // expects both also has to look at a pixel between them.
  static LongRect Content(const PlaneRef& plane) {
    LongRect rect;
    plane->GetContentBounds(rect, 0);
    return rect;
  }
  static PlaneRef Selection(TImageDocument* document) {
    PlaneRef plane;
    document->GetSelectionPlaneRef(plane, false);
    return plane;
  }
};

TEST_F(ColourWandTest, RangeTablesWidenByTheToleranceAndFallOffWithAntiAliasing) {
  // One reference pixel of the level given.
  struct Case {
    int reference;
    int16_t tolerance, width;
    bool antiAlias;
    int level;
    uint8_t similarity;
  } cases[] = {
      {100, 32, 255, false, 68, 127}, {100, 32, 255, false, 132, 127}, {100, 32, 255, false, 67, 0},
      {100, 32, 255, false, 133, 0},  {100, 32, 255, true, 133, 126},  {100, 32, 255, true, 67, 126},
      {0, 0, 255, true, 255, 0},      {100, 16, 128, true, 117, 126},  {100, 16, 128, true, 245, 0},
  };
  // Tolerance 32 around 100 makes 68 to 132 fully similar, which is 127. One level further, 67 or
  // 133, drops straight to 0 without anti-aliasing and to 126 with it. The fall ends at 0 within
  // the width: with tolerance 16 the range stops at 116, and 245 lies 129 levels beyond it, more
  // than the width of 128.
  for (const Case& c : cases) {
    std::array<uint32_t, 256> one{};
    one[size_t(c.reference)] = 1;
    uint8_t table[256];
    RangeTable(one, 0, c.tolerance, c.width, c.antiAlias, table);
    EXPECT_EQ(table[c.level], c.similarity) << "tolerance " << c.tolerance << " level " << c.level;
  }
  // Outliers: one stray value in a hundred does not widen the range at 10 %.
  std::array<uint32_t, 256> stray{};
  stray[100] = 99;
  stray[10] = 1;
  uint8_t table[256];
  // The share of outliers is a fraction of 65536, rounded: 10 % is 6554. One value in a hundred is
  // under that share, so level 10 is dropped, and with no tolerance the range is level 100 alone.
  RangeTable(stray, (10 * 65536 + 50) / 100, 0, 255, false, table);
  EXPECT_EQ(table[10], 0);
  EXPECT_EQ(table[100], 127);
}

TEST_F(ColourWandTest, ColoursCompareTheirHalvedDifferencesWithHalfTheTolerance) {
  TImageDocument* document = Picture({{{0, 0, 1, 1}, 100}});
  Paint(document, {5, 5}, {130, 70, 100});
  for (const auto& [antiAlias, expected] : {std::pair{false, 0}, {true, 113}}) {
    TWandMask mask;
    ASSERT_FALSE(CatchAnyFailure([&] {
                   mask.Prepare(document, kRGB, PlaneRef(), {0, 0, 1, 1}, 0, 0, 32, antiAlias, false);
                 }).raised);
    uint8_t similarity[2] = {};
    // One row of two pixels: the painted one and its grey neighbour.
    mask.Compute({5, 5, 6, 7}, similarity, 2);
    // No channel is more than 30 from the reference's 100, within the tolerance of 32. Red and
    // green, though, are 60 apart where the reference has no difference. Halved, that is 30
    // against a tolerance of 16, so 14 beyond, and 127 - 14 = 113.
    EXPECT_EQ(similarity[0], expected) << "anti-aliased " << antiAlias;
    // Over a width of 255 the 68 levels cost about 34 of the 127, which leaves 93.
    EXPECT_EQ(similarity[1], antiAlias ? 93 : 0) << "grey 200, 68 levels beyond the range";
  }
}

TEST_F(ColourWandTest, AClickSelectsTheConnectedRegionOnly) {
  // Two squares of 100 meeting at one corner, and a third apart.
  TImageDocument* document =
      Picture({{{5, 5, 15, 15}, 100}, {{15, 15, 25, 25}, 110}, {{30, 30, 35, 35}, 90}});
  // The squares of 110 and 90 are both within 32 of the clicked 100 and the ground of 200 is not,
  // so connection alone decides what is selected.
  const PlaneRef connected =
      Rendered(document, MagicWandAtPoint(document, kRGB, 0, 32, false, true, false, {10, 10, 11, 11}));
  EXPECT_EQ(Content(connected), (LongRect{5, 5, 15, 15})) << "corner-touching areas are not joined";
  // A rendered mask runs up to 255, so the full similarity of 127 has been scaled up.
  EXPECT_EQ(connected->GetPixel(10, 10), 255);

  const PlaneRef everywhere =
      Rendered(document, MagicWandAtPoint(document, kRGB, 0, 32, false, false, false, {10, 10, 11, 11}));
  EXPECT_EQ(Content(everywhere), (LongRect{5, 5, 35, 35}));
  EXPECT_EQ(everywhere->GetPixel(32, 32), 255);
  // This pixel of the ground lies inside the box but between the squares, and must stay
  // unselected.
  EXPECT_EQ(everywhere->GetPixel(27, 27), 0);

  // Anti-aliased: the ring around the region is partly selected at most,
  // the region itself fully.
  const PlaneRef soft =
      Rendered(document, MagicWandAtPoint(document, kRGB, 0, 32, true, true, false, {10, 10, 11, 11}));
  EXPECT_EQ(soft->GetPixel(10, 10), 255);
  EXPECT_LT(soft->GetPixel(10, 4), 255);
  // Three pixels out nothing is selected: the soft edge does not creep across the ground.
  EXPECT_EQ(soft->GetPixel(10, 2), 0);
}

TEST_F(ColourWandTest, GrowAddsConnectedSimilarPixelsAndSimilarAddsThemAll) {
  TImageDocument* document = Picture({{{5, 5, 15, 15}, 100}, {{25, 25, 30, 30}, 100}});
  TView* view = ViewOf(document);
  const CaughtFailure none = CatchAnyFailure(
      [&] { (void)SimilarSelectionFromSelection(document, kRGB, 10, 32, false, true, false); });
  // Error 0 marks a failure that is raised to stop the work but has no message to show.
  EXPECT_TRUE(none.raised && none.error == 0) << "no selection: a silent failure";

  for (const auto& [connected, expected] :
       {std::pair{true, LongRect{5, 5, 15, 15}}, std::pair{false, LongRect{5, 5, 30, 30}}}) {
    // A 2 by 2 seed inside the first square. Grow should fill that square, while Similar should
    // also reach the second one, stretching the box to 30.
    PlaneRef part = Plane({8, 8, 10, 10});
    part->FillAll(255);
    document->SetSelection(part);
    TImageCommand* command = nullptr;
    ASSERT_FALSE(CatchAnyFailure([&] {
                   command = NewSelectionChangeCommand(
                       connected ? kGrowCommand : kSimilarCommand, view, kCombineAdd,
                       SimilarSelectionFromSelection(document, kRGB, 10, 32, false, connected, false));
                 }).raised);
    ASSERT_EQ(Perform(command), 1);
    const PlaneRef grown = Selection(document);
    ASSERT_TRUE(grown);
    EXPECT_EQ(Content(grown), expected) << (connected ? "grow" : "similar");
    Undo(command);
    // Compares the planes by address: undo must put back the very plane that was selected, not an
    // equal copy.
    EXPECT_EQ(Selection(document).Get(), part.Get());
    command->Free();
  }
}

TEST_F(ColourWandTest, AClickOutsideTheImageDeselects) {
  TImageDocument* document = Picture({});
  PlaneRef part = Plane({8, 8, 10, 10});
  part->FillAll(255);
  document->SetSelection(part);
  TImageCommand* click = nullptr;
  // The point is one row above the image. The click still yields a command, and the selection goes
  // when that command is performed.
  ASSERT_FALSE(CatchAnyFailure([&] { click = NewWandClickCommand(ViewOf(document), {-1, 5}, kCombineReplace); }).raised);
  ASSERT_NE(click, nullptr);
  ASSERT_EQ(Perform(click), 1);
  EXPECT_FALSE(document->HasSelection());
  click->Free();
}

}  // namespace
