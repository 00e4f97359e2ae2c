/*
 * Draws a histogram as one pixel column per level and lets a drag mark a range of columns.
 * SetCounts turns counts into bar heights, which Draw paints from the bottom edge up. TrackStep
 * keeps the range, inverts its columns over the drawn graph and reports each step up the handler
 * chain; handlers read the range back through FirstSelected and LastSelected.
 */
#include "operations/adjustments/HistogramView.h"

#include <algorithm>

#include "framework/views/ClassRegistry.h"
#include "operations/adjustments/Histogram.h"
#include "toolbox/PenDrawing.h"

void THistogramView::FinishBuild(TBaseDocument* document) {
  TBufferedView::FinishBuild(document);
  AttachBuffer();
}

void THistogramView::SetCounts(const int32_t* counts, bool redraw) {
  const LongRect extent = GetExtent();
  if (counts == nullptr)
    heights_.fill(0);
  else
    heights_ = HistogramBarHeights(counts, int16_t(extent.bottom - extent.top));
  first_ = last_ = anchor_ = current_ = -1;
  if (redraw) ForceRedraw();
}

void THistogramView::Draw(const LongRect&) {
  const ShortRect box = GetExtentInWindow();
  PenState saved;
  SavePortPenState(saved);
  ResetPortPen();
  const int16_t bottom = int16_t(box.bottom - 1);
  for (int i = 0; i < 256 && box.left + i < box.right; ++i) {
    if (heights_[size_t(i)] <= 0) continue;
    MovePenTo(int16_t(box.left + i), bottom);
    // The pen marks its starting pixel too, so a height of 1 moves by 0 and a height of 5 moves up
    // by 4.
    DrawLineBy(0, int16_t(1 - heights_[size_t(i)]));
  }
  RestorePortPenState(saved);
}

int16_t THistogramView::LevelAt(LongPoint point) const {
  const LongRect extent = GetExtent();
  const int32_t width = std::min<int32_t>(extent.right - extent.left, 256);
  return int16_t(std::clamp<int32_t>(point.h - extent.left, 0, std::max(width - 1, 0)));
}

void THistogramView::InvertColumns(int16_t first, int16_t last) {
  if (first < 0 || last < first || !FocusDrawing()) return;
  const ShortRect box = GetExtentInWindow();
  InvertShortRect({box.top, int16_t(box.left + first), box.bottom, int16_t(box.left + last + 1)});
}

void THistogramView::TrackStep(int phase, LongPoint&, LongPoint&, LongPoint& current, bool) {
  const int16_t level = LevelAt(current);
  if (phase == 0) {
    if (first_ >= 0) InvertColumns(first_, last_);
    anchor_ = current_ = first_ = last_ = level;
    InvertColumns(level, level);
  } else if (level != current_) {
    // With the anchor at 10 and 10..12 inverted, a move to level 8 gives 8..10: columns 8 and 9
    // turn on, 11 and 12 turn off, and 10 is left alone.
    const int16_t first = std::min(anchor_, level), last = std::max(anchor_, level);
    // Only the columns whose state changed are inverted.
    for (int16_t i = std::min(first, first_); i <= std::max(last, last_); ++i) {
      const bool was = i >= first_ && i <= last_, now = i >= first && i <= last;
      if (was != now) InvertColumns(i, i);
    }
    first_ = first;
    last_ = last;
    current_ = level;
  }
  if (phase == 2) {
    // The inversion goes with the release.
    ForceRedraw();
    // Sent before the range is cleared, since the handlers can read it only until then.
    HandleEvent(kHistogramReleasedEvent, this, nullptr);
    first_ = last_ = -1;
    return;
  }
  HandleEvent(kHistogramRangeEvent, this, nullptr);
}

void RegisterHistogramView() { RegisterObjectClass<THistogramView>("THistogramView"); }
