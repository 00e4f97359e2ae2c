#pragma once
// The brush grid of the guided brushes panel: the engine's grid, drawn with
// outlines and deaf to clicks until a painting tool's hint makes it usable;
// double clicks (the engine's Brush Options) and the last two cells of the
// grid take no click.
#include <cstdint>

#include "painting/BrushListView.h"
#include "guided/GuidedViews.h"


class TVXBrushListView : public TBrushListView {
 public:
  void Draw(const LongRect& update) override;
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  // Whether a click of this many clicks at the point goes on to the grid (never
  // while the grid is not usable).
  bool TakesClick(LongPoint point, int16_t clicks) const;
};

// The guided grid, when the brushes panel has one.
TVXBrushListView* GuideBrushGrid();
// Gives the current tool the first brush of the guided grid, when there is one.
void SelectFirstGuideBrush();
