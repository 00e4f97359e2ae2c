// The preview command: results computed lazily tile by tile and shown by
// swapping whole tiles with the document, grouped recomputation, and do,
// undo and redo as tile swaps.
#include <gtest/gtest.h>

#include <vector>

#include "imagedata/TileSet.h"
#include "tests/imagedata/DocumentDigest.h"
#include "tests/operations/PreviewTestSupport.h"

namespace {

// Runs a table-map command on a 300 by 400 document of noise and counts the pixels that show
// neither the expected mapped value nor the expected original. SetUp keeps a copy of each
// channel's noise, while the planes are read live, so a tile swapped in or out shows at once in
// the comparison. The command's list of computed rectangles tells a computation from a mere swap.
// Turning the preview on computes nothing by itself; results come when an area is shown, so tests
// do the two in that order.
class PreviewCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    document_ = Document(300, 400, false);
    ChannelPlanes planes;
    document_->GetTargetChannelRefs(planes);
    for (int16_t c = 0; c < 3; ++c) original_[c] = FillNoise(*planes[c], 5 + uint32_t(c));
    planes_ = planes;
    tileHeight_ = planes[0]->TileHeight();
    tileWidth_ = planes[0]->TileWidth();
    // The tests address tile rows and columns 0 to 2. A failed assertion here keeps the test body
    // from running, so none of them works with too few tiles.
    ASSERT_GE(planes[0]->TilesDown(), 3);
    ASSERT_GE(planes[0]->TilesAcross(), 3);
  }
  void TearDown() override {
    if (command_ != nullptr) command_->Free();
    CommandTest::TearDown();
  }
  // Leaves one command at a time in command_ for TearDown to free, so a test that wants another
  // has to free the first and clear the pointer. Failures use EXPECT because a gtest ASSERT cannot
  // stand in a function that returns a value.
  TTableMap* NewCommand() {
    command_ = new TTableMap;
    EXPECT_FALSE(CatchAnyFailure([&] {
                   command_->InitSimple(2000, ViewOf(document_));
                   command_->PrepareBuffers();
                 }).raised);
    return command_;
  }
  // Tiles (rows, columns) from the top-left tile, within the image.
  LongRect Tiles(int top, int left, int bottom, int right) const {
    // Tiles at the bottom and right may reach past the image, so rectangles are cut to its bounds
    // before they are shown or compared.
    return LongRect{top * tileHeight_, left * tileWidth_, bottom * tileHeight_, right * tileWidth_}.Intersect(
        document_->BoundsRef());
  }
  // The document's sample at (v, h) of channel c, and what the map makes of
  // the original there.
  uint8_t Sample(int16_t c, int32_t v, int32_t h) const {
    return Rows(*planes_[c], {v, h, v + 1, h + 1})[0];
  }
  uint8_t Original(int16_t c, int32_t v, int32_t h) const { return original_[c][size_t(v) * 400 + size_t(h)]; }
  // Samples of channel 0 inside the rectangle that are (mapped) or are not
  // (!mapped) what the level makes of the original, counted as wrong.
  int Wrong(const LongRect& rect, bool mapped, uint8_t level = 255) const {
    const Samples rows = Rows(*planes_[0], rect);
    int wrong = 0;
    const int32_t width = rect.right - rect.left;
    for (int32_t v = rect.top; v < rect.bottom; ++v)
      for (int32_t h = rect.left; h < rect.right; ++h) {
        const uint8_t original = Original(0, v, h);
        // The cast wraps as byte arithmetic does: level 200 with an original of 250 gives -50,
        // which is stored as 206.
        const uint8_t expected = mapped ? uint8_t(level - original) : original;
        wrong += rows[size_t(v - rect.top) * size_t(width) + size_t(h - rect.left)] != expected;
      }
    return wrong;
  }
  static void Show(TImageOpCommand* command, const LongRect& area) {
    ASSERT_FALSE(CatchAnyFailure([&] { command->ProcessVisibleRect(area); }).raised);
  }

  TImageDocument* document_ = nullptr;
  TTableMap* command_ = nullptr;
  ChannelPlanes planes_;
  Samples original_[3];
  int32_t tileHeight_ = 0;
  int32_t tileWidth_ = 0;
};

TEST_F(PreviewCommandTest, ShowingComputesOnceAndHidingAndShowingOnlySwaps) {
  TTableMap* command = NewCommand();
  command->Preview(true);
  const LongRect area = Tiles(0, 0, 1, 2);
  Show(command, area);
  ASSERT_EQ(command->computed.size(), 1u);
  EXPECT_EQ(command->computed[0], area);
  EXPECT_EQ(Wrong(area, true), 0);
  EXPECT_EQ(Wrong(Tiles(1, 0, 2, 2), false), 0) << "only what was asked for is shown";
  Show(command, area);
  EXPECT_EQ(command->computed.size(), 1u) << "shown twice, computed once";
  command->Preview(false);
  EXPECT_EQ(Wrong(area, false), 0) << "hiding swaps the document's pixels back";
  command->Preview(true);
  Show(command, area);
  EXPECT_EQ(command->computed.size(), 1u) << "shown again without computing";
  EXPECT_EQ(Wrong(area, true), 0);

  // A changed setting recomputes only what is drawn afterwards.
  command->SetLevel(200);
  command->Preview(true);
  EXPECT_EQ(Wrong(area, false), 0) << "stale results are taken out";
  // This tile lies in row 1, below the two stale tiles of row 0. The new entry has to be this tile
  // alone, which shows that the stale ones are not computed again unasked.
  Show(command, Tiles(1, 1, 2, 2));
  ASSERT_EQ(command->computed.size(), 2u);
  EXPECT_EQ(command->computed[1], Tiles(1, 1, 2, 2));
  EXPECT_EQ(Wrong(Tiles(1, 1, 2, 2), true, 200), 0);
}

TEST_F(PreviewCommandTest, MissingTilesAreComputedInRectanglesThatLeaveComputedTilesAlone) {
  struct Case {
    const char* what;
    int32_t threshold;
    LongRect first;                  // computed before, in tiles
    std::vector<LongRect> expected;  // then computed, in tiles
  };
  // Nine tiles are asked for each time. With threshold 0 and two tiles computed, the seven missing
  // ones come as rectangles of four and three. With 0x8000 the same two are too few to spare, and
  // all nine are computed in one rectangle; six of nine are enough, and only the last row of three
  // is computed.
  const Case cases[] = {
      {"L shape", 0, {0, 2, 2, 3}, {{0, 0, 2, 2}, {2, 0, 3, 3}}},
      {"L shape, less than half computed", 0x8000, {0, 2, 2, 3}, {{0, 0, 3, 3}}},
      {"more than half computed", 0x8000, {0, 0, 2, 3}, {{2, 0, 3, 3}}},
      {"nothing computed", 0, {0, 0, 0, 0}, {{0, 0, 3, 3}}},
  };
  for (const Case& c : cases) {
    TTableMap* command = NewCommand();
    command->SetRecomputeThreshold(c.threshold);
    command->Preview(true);
    if (!c.first.IsEmpty()) Show(command, Tiles(c.first.top, c.first.left, c.first.bottom, c.first.right));
    command->computed.clear();
    Show(command, Tiles(0, 0, 3, 3));
    std::vector<LongRect> expected;
    for (const LongRect& t : c.expected) expected.push_back(Tiles(t.top, t.left, t.bottom, t.right));
    EXPECT_EQ(command->computed, expected) << c.what;
    EXPECT_EQ(Wrong(Tiles(0, 0, 3, 3), true), 0) << c.what;
    // Takes the mapped tiles out so that the next case starts from the original pixels. Clearing
    // the pointer afterwards keeps TearDown from freeing the last command twice.
    command->Preview(false);
    command->Free();
    command_ = nullptr;
  }
}

TEST_F(PreviewCommandTest, DoUndoAndRedoKeepThePixelsOutsideAnUnalignedWorkRectangle) {
  // A rectangular selection that starts and ends inside tiles.
  const LongRect work{tileHeight_ / 2 + 3, tileWidth_ / 3 + 1, 2 * tileHeight_ + 7, 2 * tileWidth_ + 11};
  PlaneRef selection = Plane(work);
  selection->FillAll(255);
  document_->SetSelection(selection);
  TTableMap* command = NewCommand();
  ASSERT_EQ(command->WorkRect(), work);
  // Taken before the preview swaps anything, so undo has to bring back the previewed tile as well.
  const uint64_t before = Digest(document_);
  // Part of it previewed first.
  command->Preview(true);
  Show(command, Tiles(0, 0, 1, 1));
  const size_t previewed = command->computed.size();
  EXPECT_EQ(Perform(command), 1);
  const LongRect all = document_->BoundsRef();
  int outside = 0;
  for (int32_t v = 0; v < 300; v += 7)
    for (int32_t h = 0; h < 400; h += 5)
      if (!work.ContainsPoint({v, h})) outside += Sample(0, v, h) != Original(0, v, h);
  EXPECT_EQ(outside, 0) << "pixels outside the work rectangle stay";
  EXPECT_EQ(Wrong(work, true), 0);
  EXPECT_GT(command->computed.size(), previewed) << "the do step computed what was missing";
  const size_t done = command->computed.size();
  Undo(command);
  EXPECT_EQ(Digest(document_), before) << "undo restores every pixel";
  Redo(command);
  EXPECT_EQ(Wrong(work, true), 0);
  EXPECT_EQ(command->computed.size(), done) << "redo shows the result again without computing";
  // This band lies in the same tile row as the top of the selection. Whole tiles are swapped, so
  // the result tiles have to carry the original pixels outside the work rectangle.
  EXPECT_EQ(Wrong({all.top, all.left, work.top, all.right}, false), 0);
}

}  // namespace
