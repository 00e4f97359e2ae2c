// What the display sends: the changed areas of the screen, found by comparing
// with the copy of what was sent last.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/display/ScreenDamage.h"
#include "platform/gdi/Bitmap.h"

namespace {

std::string Show(const std::vector<RECT>& rects) {
  std::string s;
  for (const RECT& r : rects)
    s.append("{").append(std::to_string(r.left)).append(",").append(std::to_string(r.top)).append(",")
        .append(std::to_string(r.right)).append(",").append(std::to_string(r.bottom)).append("} ");
  return s;
}

void Paint(Bitmap& b, const RECT& r, uint32_t value) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) b.Row(y)[x] = value;
}

// A size that is no whole number of tiles.
constexpr int kWidth = 300, kHeight = 200;

TEST(ScreenDamage, FirstLookAndNewSizeAnswerTheWholeSurfaceAndNoChangeAnswersNothing) {
  Bitmap surface(kWidth, kHeight, 32);
  ScreenDamage damage;
  EXPECT_EQ(Show(damage.Collect(surface)), Show({{0, 0, kWidth, kHeight}}));
  EXPECT_TRUE(damage.Collect(surface).empty());
  surface.Reset(120, 90, 32);
  EXPECT_EQ(Show(damage.Collect(surface)), Show({{0, 0, 120, 90}}));
  damage.Reset();
  EXPECT_EQ(Show(damage.Collect(surface)), Show({{0, 0, 120, 90}}));
}

TEST(ScreenDamage, ChangedAreasComeBackCutToTheChangedPixels) {
  struct Case {
    const char* what;
    std::vector<RECT> painted;
    std::vector<RECT> sent;
  };
  const Case cases[] = {
      {"one pixel", {{70, 20, 71, 21}}, {{70, 20, 71, 21}}},
      {"across tile corners", {{60, 10, 70, 20}}, {{60, 10, 70, 20}}},
      {"the last partial tiles", {{290, 190, 300, 200}}, {{290, 190, 300, 200}}},
      {"two far apart", {{5, 5, 10, 10}, {250, 150, 260, 160}}, {{5, 5, 10, 10}, {250, 150, 260, 160}}},
      {"a tall thin line", {{100, 0, 101, kHeight}}, {{100, 0, 101, kHeight}}},
      {"a whole row", {{0, 50, kWidth, 51}}, {{0, 50, kWidth, 51}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bitmap surface(kWidth, kHeight, 32);
    surface.Fill(0xFFFFFF);
    ScreenDamage damage;
    damage.Collect(surface);
    for (const RECT& r : c.painted) Paint(surface, r, 0x123456);
    EXPECT_EQ(Show(damage.Collect(surface)), Show(c.sent));
    EXPECT_TRUE(damage.Collect(surface).empty());
  }
}

// Rows handed out for writing count as touched until taken; a look with none
// touched compares nothing, so a change made behind the writer's back stays
// unseen until its row is written again.
TEST(ScreenDamage, OnlyRowsHandedOutForWritingAreLookedAt) {
  Bitmap surface(kWidth, kHeight, 32);
  ScreenDamage damage;
  damage.Collect(surface);
  EXPECT_EQ(surface.TakeTouchedRows().bottom, 0);
  const Bitmap& reader = surface;
  (void)reader.Row(5);
  EXPECT_EQ(surface.TakeTouchedRows().bottom, 0);
  surface.Row(30)[7] = 1;
  surface.Row(12)[9] = 2;
  const Bitmap::RowBand band = surface.TakeTouchedRows();
  EXPECT_EQ(band.top, 12);
  EXPECT_EQ(band.bottom, 31);
  EXPECT_TRUE(damage.Collect(surface).empty());
  surface.Row(12);
  EXPECT_EQ(Show(damage.Collect(surface)), Show({{9, 12, 10, 13}}));
  surface.Row(30);
  EXPECT_EQ(Show(damage.Collect(surface)), Show({{7, 30, 8, 31}}));
  surface.Fill(0x102030);
  EXPECT_EQ(Show(damage.Collect(surface)), Show({{0, 0, kWidth, kHeight}}));
}

// A mirror that takes only the rectangles sent always ends up equal to the
// surface, and the rectangles stay near the size of what changed.
TEST(ScreenDamage, AMirrorFedOnlyTheSentAreasFollowsRandomDrawing) {
  std::mt19937 random(17);
  Bitmap surface(kWidth, kHeight, 32);
  Bitmap mirror(kWidth, kHeight, 32);
  ScreenDamage damage;
  for (const RECT& r : damage.Collect(surface)) Paint(mirror, r, 0);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    long paintedArea = 0;
    const int strokes = 1 + int(random() % 4);
    for (int i = 0; i < strokes; ++i) {
      const int x = int(random() % kWidth), y = int(random() % kHeight);
      const RECT r{x, y, std::min(kWidth, x + 1 + int(random() % 40)), std::min(kHeight, y + 1 + int(random() % 40))};
      Paint(surface, r, uint32_t(random()) & 0xFFFFFF);
      paintedArea += (r.right - r.left) * (r.bottom - r.top);
    }
    long sentArea = 0;
    for (const RECT& r : damage.Collect(surface)) {
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) mirror.Row(y)[x] = surface.Row(y)[x];
      sentArea += (r.right - r.left) * (r.bottom - r.top);
    }
    for (int y = 0; y < kHeight; ++y)
      ASSERT_TRUE(std::equal(surface.Row(y), surface.Row(y) + kWidth, mirror.Row(y))) << "row " << y;
    // Joined tiles may take in some unchanged pixels between strokes, never
    // more than the tiles the strokes touch.
    EXPECT_LE(sentArea, paintedArea + strokes * 4L * ScreenDamage::kTileWidth * ScreenDamage::kTileHeight * 4);
  }
}

// With the copy in the caller's rows (a display's image, wider than the
// surface) the answers are those of the damage's own copy, the rows hold the
// surface after every look and nothing past a row's end is written; other
// rows, or the same ones after a reset, are filled whole first.
TEST(ScreenDamage, RowsTheCallerKeepsHoldTheSurfaceAfterEveryLook) {
  constexpr size_t kRowPixels = kWidth + 13;
  constexpr uint32_t kPast = 0xDEADBEEF;
  std::mt19937 random(29);
  Bitmap surface(kWidth, kHeight, 32);
  std::vector<uint32_t> kept(kRowPixels * kHeight, kPast), other(kept);
  ScreenDamage own, caller;
  auto holdsSurface = [&](const std::vector<uint32_t>& rows) {
    for (int y = 0; y < kHeight; ++y) {
      const uint32_t* row = rows.data() + size_t(y) * kRowPixels;
      if (!std::equal(surface.Row(y), surface.Row(y) + kWidth, row)) return false;
      if (!std::all_of(row + kWidth, row + kRowPixels, [&](uint32_t p) { return p == kPast; })) return false;
    }
    return true;
  };
  EXPECT_EQ(Show(caller.Collect(surface, kept.data(), kRowPixels)), Show({{0, 0, kWidth, kHeight}}));
  own.Collect(surface);
  EXPECT_TRUE(holdsSurface(kept));
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0, strokes = 1 + int(random() % 3); i < strokes; ++i) {
      const int x = int(random() % kWidth), y = int(random() % kHeight);
      Paint(surface, {x, y, std::min(kWidth, x + 1 + int(random() % 50)), std::min(kHeight, y + 1 + int(random() % 50))},
            uint32_t(random()) & 0xFFFFFF);
    }
    // Both look at the same touched rows.
    const Bitmap::RowBand band = surface.TakeTouchedRows();
    for (int y = band.top; y < band.bottom; ++y) surface.Row(y);
    const std::string fromOwn = Show(own.Collect(surface));
    for (int y = band.top; y < band.bottom; ++y) surface.Row(y);
    ASSERT_EQ(Show(caller.Collect(surface, kept.data(), kRowPixels)), fromOwn);
    ASSERT_TRUE(holdsSurface(kept));
  }
  EXPECT_EQ(Show(caller.Collect(surface, other.data(), kRowPixels)), Show({{0, 0, kWidth, kHeight}}));
  EXPECT_TRUE(holdsSurface(other));
  EXPECT_TRUE(caller.Collect(surface, other.data(), kRowPixels).empty());
  caller.Reset();
  EXPECT_EQ(Show(caller.Collect(surface, other.data(), kRowPixels)), Show({{0, 0, kWidth, kHeight}}));
}

// Areas taller than a band are handed on band by band, each once the
// caller's rows hold its pixels (the server may read them at once), and
// the bands cover exactly the areas answered.
TEST(ScreenDamage, BandsAreHandedOnOnceTheRowsHoldThem) {
  static_assert(ScreenDamage::kPieceRows == 64, "the bands below are 64 rows");
  struct Case {
    const char* what;
    std::vector<RECT> painted;  // none: the first look
    std::vector<RECT> bands;
  };
  const Case cases[] = {
      {"the first look", {}, {{0, 0, kWidth, 64}, {0, 64, kWidth, 128}, {0, 128, kWidth, 192}, {0, 192, kWidth, kHeight}}},
      {"a tall thin line", {{100, 0, 101, kHeight}}, {{100, 0, 101, 64}, {100, 64, 101, 128}, {100, 128, 101, 192}, {100, 192, 101, kHeight}}},
      {"a tall area off the band edges", {{20, 30, 40, 170}}, {{20, 30, 40, 94}, {20, 94, 40, 158}, {20, 158, 40, 170}}},
      {"two small ones", {{5, 5, 10, 10}, {250, 150, 260, 160}}, {{5, 5, 10, 10}, {250, 150, 260, 160}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bitmap surface(kWidth, kHeight, 32);
    surface.Fill(0xFFFFFF);
    std::vector<uint32_t> kept(size_t(kWidth) * kHeight, 0);
    ScreenDamage damage;
    if (!c.painted.empty()) damage.Collect(surface, kept.data(), kWidth);
    for (const RECT& r : c.painted) Paint(surface, r, 0x123456);
    std::vector<RECT> bands;
    const std::vector<RECT> areas = damage.Collect(surface, kept.data(), kWidth, [&](const RECT& band) {
      for (int y = band.top; y < band.bottom; ++y)
        EXPECT_TRUE(std::equal(surface.Row(y) + band.left, surface.Row(y) + band.right,
                               kept.data() + size_t(y) * kWidth + band.left))
            << "row " << y << " handed on before it was copied";
      bands.push_back(band);
    });
    EXPECT_EQ(Show(bands), Show(c.bands));
    EXPECT_EQ(Show(areas), Show(c.painted.empty() ? std::vector<RECT>{{0, 0, kWidth, kHeight}} : c.painted));
  }
}

}  // namespace
