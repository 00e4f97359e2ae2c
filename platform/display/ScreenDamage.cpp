/*
 * Turns the rows written since the last look into rectangles of changed pixels. When the copy can
 * still be compared, touched rows are checked tile by tile, differing tiles join into runs, and
 * each run is trimmed and then copied over. The shorter overloads supply the object's own copy or
 * an empty callback and end in the last one, which keeps the state deciding between a comparison
 * and a whole copy.
 */
#include "platform/display/ScreenDamage.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/Bitmap.h"

namespace {

// Cuts a rectangle down to the pixels where the surface and the copy differ;
// answers false when none do.
bool Tighten(const Bitmap& surface, const uint32_t* copy, size_t rowPixels, RECT& r) {
  auto rowDiffers = [&](int y) {
    return std::memcmp(surface.Row(y) + r.left, copy + size_t(y) * rowPixels + r.left,
                       size_t(r.right - r.left) * sizeof(uint32_t)) != 0;
  };
  int top = r.top, bottom = r.bottom;
  while (top < bottom && !rowDiffers(top)) ++top;
  while (bottom > top && !rowDiffers(bottom - 1)) --bottom;
  if (top == bottom) return false;
  // The bounds start crossed and widen row by row, so later rows scan only what lies outside them.
  // In a rectangle from 0 to 64 whose first row differs only at 10, they become 10 and 11; the
  // next row looks below 10 and from 11 on.
  int left = r.right, right = r.left;
  for (int y = top; y < bottom; ++y) {
    const uint32_t* now = surface.Row(y);
    const uint32_t* before = copy + size_t(y) * rowPixels;
    int x = r.left;
    while (x < left && now[x] == before[x]) ++x;
    left = std::min(left, x);
    int end = r.right;
    while (end > right && now[end - 1] == before[end - 1]) --end;
    right = std::max(right, end);
  }
  r = {left, top, right, bottom};
  return true;
}

}  // namespace

std::vector<RECT> ScreenDamage::Collect(Bitmap& drawn) {
  const size_t count = size_t(drawn.Width()) * size_t(drawn.Height());
  // The count alone misses a change from 4x6 to 6x4; the last overload compares width and height
  // and catches it.
  if (copy_.size() != count) {
    copy_.assign(count, 0);
    held_ = false;
  }
  return Collect(drawn, copy_.data(), size_t(drawn.Width()));
}

std::vector<RECT> ScreenDamage::Collect(Bitmap& drawn, uint32_t* copy, size_t rowPixels) {
  return Collect(drawn, copy, rowPixels, PieceCopied());
}

std::vector<RECT> ScreenDamage::Collect(Bitmap& drawn, uint32_t* copy, size_t rowPixels, const PieceCopied& copied) {
  // Only rows handed out for writing since the last look can differ.
  const Bitmap::RowBand band = drawn.TakeTouchedRows();
  const Bitmap& surface = drawn;
  const int width = surface.Width(), height = surface.Height();
  // Brings an area of the surface into the copy, band by band.
  auto bringOver = [&](const RECT& r) {
    // An area from row 10 to 160 goes over as 10-74, 74-138 and 138-160.
    for (int top = r.top; top < r.bottom; top += kPieceRows) {
      const int bottom = std::min<int>(r.bottom, top + kPieceRows);
      for (int y = top; y < bottom; ++y)
        std::memcpy(copy + size_t(y) * rowPixels + r.left, surface.Row(y) + r.left,
                    size_t(r.right - r.left) * sizeof(uint32_t));
      if (copied) copied(RECT{r.left, top, r.right, bottom});
    }
  };
  // With another size, place or row distance, the old pixels no longer line up with the surface,
  // so everything is copied without comparing.
  if (width != width_ || height != height_ || !held_ || copy != kept_ || rowPixels != rowPixels_) {
    width_ = width;
    height_ = height;
    kept_ = copy;
    rowPixels_ = rowPixels;
    held_ = true;
    bringOver(RECT{0, 0, width, height});
    return {RECT{0, 0, width, height}};
  }
  if (band.top >= band.bottom) return {};
  // Runs of changed tiles, band by band; a run lining up with one of the band
  // above continues it downwards.
  std::vector<RECT> runs;
  // Tiles stay on a fixed grid: a band from 37 to 50 starts at 32, though only rows 37 to 49 are
  // compared.
  for (int y0 = band.top - band.top % kTileHeight; y0 < band.bottom; y0 += kTileHeight) {
    const int y1 = std::min(height, y0 + kTileHeight);
    int runStart = -1;
    // One step past the right edge closes a run that reaches it: at width 100 the step at 128
    // counts as unchanged and the run ends at 100.
    for (int x0 = 0;; x0 += kTileWidth) {
      bool changed = false;
      if (x0 < width) {
        const size_t bytes = size_t(std::min(width, x0 + kTileWidth) - x0) * sizeof(uint32_t);
        for (int y = std::max(y0, band.top), end = std::min(y1, band.bottom); y < end && !changed; ++y)
          changed = std::memcmp(surface.Row(y) + x0, copy + size_t(y) * rowPixels + x0, bytes) != 0;
      }
      if (changed && runStart < 0) runStart = x0;
      if (!changed && runStart >= 0) {
        const RECT run{runStart, y0, std::min(width, x0), y1};
        auto above = std::find_if(runs.begin(), runs.end(), [&](const RECT& r) {
          return r.bottom == y0 && r.left == run.left && r.right == run.right;
        });
        if (above != runs.end())
          above->bottom = y1;
        else
          runs.push_back(run);
        runStart = -1;
      }
      if (x0 >= width) break;
    }
  }
  std::vector<RECT> changed;
  for (RECT r : runs) {
    if (!Tighten(surface, copy, rowPixels, r)) continue;
    // Trimming has to come first, as after this the copy equals the surface there.
    bringOver(r);
    changed.push_back(r);
  }
  return changed;
}

void ScreenDamage::Reset() {
  copy_.clear();
  copy_.shrink_to_fit();
  width_ = height_ = 0;
  kept_ = nullptr;
  rowPixels_ = 0;
  held_ = false;
}
