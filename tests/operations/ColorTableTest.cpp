// The colour-table editor's edits: a run of entries spread between two
// colours, an entry deleted with the rest moving down, and the grid that
// places the entries.
#include <gtest/gtest.h>

#include "operations/colortable/ColorTableEdits.h"

namespace {

// The three components lie one after another, 256 entries each. Entry i holds i + c, so a mixed-up
// entry or component shows; the sum wraps at 256, and entry 255 of component 2 holds 1.
PlanarTable Numbered() {
  PlanarTable table{};
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) table[size_t(c * 256 + i)] = uint8_t(i + c);
  return table;
}

uint8_t Level(const PlanarTable& t, int c, int i) { return t[size_t(c * 256 + i)]; }

TEST(ColorTableTest, ARunSpreadsFromTheFirstColourToTheSecond) {
  PlanarTable table = Numbered();
  const uint8_t black[3] = {0, 0, 0}, white[3] = {255, 255, 255};
  SpreadTableColors(table, 10, 20, black, white);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(Level(table, c, 10), 0);
    EXPECT_EQ(Level(table, c, 15), 128) << "(0 x 5 + 255 x 5 + 5) / 10";
    EXPECT_EQ(Level(table, c, 20), 255);
    EXPECT_EQ(Level(table, c, 9), 9 + c) << "entries outside the run stay";
    EXPECT_EQ(Level(table, c, 21), 21 + c);
  }
  // One entry takes the colour; a run given backwards is the same run.
  const uint8_t red[3] = {200, 10, 20};
  // With equal ends the run has no steps to divide by, so this covers the single entry apart from
  // the spreading.
  SpreadTableColors(table, 40, 40, red, red);
  EXPECT_EQ(Level(table, 0, 40), 200);
  EXPECT_EQ(Level(table, 2, 40), 20);
  PlanarTable backwards = Numbered(), forwards = Numbered();
  SpreadTableColors(backwards, 20, 10, black, white);
  SpreadTableColors(forwards, 10, 20, black, white);
  EXPECT_EQ(backwards, forwards);
}

TEST(ColorTableTest, DeletingAnEntryMovesTheRestDownAndBlackensTheLast) {
  for (const int16_t entry : {int16_t(0), int16_t(100), int16_t(255)}) {
    SCOPED_TRACE(entry);
    PlanarTable table = Numbered();
    DeleteTableEntry(table, entry);
    for (int c = 0; c < 3; ++c) {
      // Entry 0 has no entry before it, and entry 255 has none after it to move down, hence the
      // two guards.
      if (entry > 0) {
        EXPECT_EQ(Level(table, c, entry - 1), uint8_t(entry - 1 + c));
      }
      if (entry < 255) {
        EXPECT_EQ(Level(table, c, entry), uint8_t(entry + 1 + c));
      }
      // Entry 254 takes over the old last entry, unless the last one is itself deleted and nothing
      // moves. The cast repeats the wrap in Numbered: 255 + 2 is 1.
      EXPECT_EQ(Level(table, c, 254), uint8_t(entry == 255 ? 254 + c : 255 + c));
      EXPECT_EQ(Level(table, c, 255), 0);
    }
  }
}

TEST(ColorTableTest, TheGridPlacesSixteenEntriesARow) {
  // Cells are 16 apart and start at 1, and the swatch is inset by one on each side: cell 0 is
  // 1..17, its swatch 2..16.
  EXPECT_EQ(TableSwatchRect(0), (LongRect{2, 2, 16, 16}));
  EXPECT_EQ(TableCellRect(17), (LongRect{17, 17, 33, 33}));
  struct Case {
    LongPoint point;
    int16_t entry;
  };
  // Points are given as v, then h, and those outside the grid go to the nearest row and column.
  // For {40, 100} the row is 39 / 16 = 2 and the column 99 / 16 = 6, so the entry is 2 x 16 + 6 =
  // 38.
  const Case cases[] = {{{1, 1}, 0},       {{16, 16}, 0},    {{17, 17}, 17},  {{-40, -3}, 0},
                        {{256, 256}, 255}, {{900, 2}, 240}, {{2, 900}, 15}, {{40, 100}, 38}};
  for (const Case& c : cases) EXPECT_EQ(TableEntryAt(c.point), c.entry) << c.point.v << "," << c.point.h;
}

}  // namespace
