#pragma once
// The graph of one histogram: a bar of each of the 256 levels, clipped so
// that one huge bin does not flatten the others. A drag across the graph
// selects a range of levels (inverted while the mouse is held); the view
// tells its handler chain about every step (1980) and the release (1981).
#include <array>
#include <cstdint>

#include "imageviews/ViewBuffer.h"

enum : int32_t {
  kHistogramRangeEvent = 1980,
  kHistogramReleasedEvent = 1981,
};

class THistogramView : public TBufferedView {
 public:
  void FinishBuild(TBaseDocument* document) override;
  void Draw(const LongRect& rect) override;
  void TrackStep(int phase, LongPoint& anchor, LongPoint& previous, LongPoint& current, bool moved) override;

  // The bars of one slot of counts (none: an empty graph).
  void SetCounts(const int32_t* counts, bool redraw);
  const std::array<int16_t, 256>& Heights() const { return heights_; }
  // The dragged range, -1 when none.
  int16_t FirstSelected() const { return first_; }
  int16_t LastSelected() const { return last_; }

 private:
  // The level under a point of the view, clamped to the graph.
  int16_t LevelAt(LongPoint point) const;
  void InvertColumns(int16_t first, int16_t last);

  std::array<int16_t, 256> heights_{};
  int16_t first_ = -1;
  int16_t last_ = -1;
  int16_t anchor_ = -1;
  int16_t current_ = -1;
};

void RegisterHistogramView();
