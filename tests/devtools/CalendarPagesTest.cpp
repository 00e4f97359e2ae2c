// The calendar pages the month activity puts a photo on: each month's page
// writes the month's whole name over its days.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "devtools/collections/Pages.h"

namespace {

// Runs of columns with ink in the rectangle given (ink: a pixel that
// differs from the one at the row's left end).
int InkRuns(const Canvas& page, int left, int top, int right, int bottom) {
  int runs = 0;
  bool inRun = false;
  for (int x = left; x < right; ++x) {
    bool ink = false;
    for (int y = top; y < bottom && !ink; ++y) {
      const Rgba& p = page.At(x, y);
      const Rgba& paper = page.At(left, y);
      ink = std::fabs(p.r - paper.r) + std::fabs(p.g - paper.g) + std::fabs(p.b - paper.b) > 0.3f;
    }
    runs += ink && !inRun;
    inRun = ink;
  }
  return runs;
}

TEST(CalendarPagesTest, EachMonthsPageWritesItsWholeName) {
  const char* names[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                           "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
  int pages = 0;
  for (const Recipe& recipe : PageRecipes()) {
    // The classic standing page on letter paper of each month: its name's
    // letters stand apart in the rows above the days, across the grid.
    if (recipe.file.size() != 12 || recipe.file[0] != '6' || recipe.file.substr(2) != "N0USTD.KQD" ||
        recipe.file[1] == 'A')
      continue;
    const int month = recipe.file[1] - 'B';
    ASSERT_TRUE(month >= 0 && month < 12) << recipe.file;
    const Artwork page = recipe.paint();
    ASSERT_FALSE(page.layers.empty());
    EXPECT_EQ(InkRuns(page.layers[0].canvas, 30, 311, 383, 329), int(std::string(names[month]).size()))
        << names[month] << " on " << recipe.file;
    ++pages;
  }
  EXPECT_EQ(pages, 12);
}

}  // namespace
