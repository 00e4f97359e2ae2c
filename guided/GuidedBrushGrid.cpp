/*
 * Draws the brush grid's cells according to its enabled state and the soft thumbnail setting, and
 * passes a press on to the base grid only when TakesClick accepts it.
 */
#include "guided/GuidedBrushGrid.h"

#include <algorithm>

#include "framework/commands/EventRecord.h"

void TVXBrushListView::Draw(const LongRect& update) { DrawCells(update, IsEnabled() && SoftThumbnails()); }

bool TVXBrushListView::TakesClick(LongPoint point, int16_t clicks) const {
  if (!IsEnabled() || clicks >= 2 || point.h < 0 || point.v < 0) return false;
  const int32_t columns = ColumnCount();
  const int32_t index = columns * (point.v / kBrushCellSize) + point.h / kBrushCellSize;
  // With 4 columns and 3 rows the limit is 9, so cells 10 and 11 are refused.
  return index <= columns * RowCount() - 3;
}

bool TVXBrushListView::HandleMouseDown(LongPoint point, void* eventData, int32_t) {
  int16_t clicks = 1;
  if (eventData != nullptr) clicks = std::max<int16_t>(1, static_cast<EventRecord*>(eventData)->clicks);
  if (TakesClick(point, clicks)) DoMouseDown(point, clicks);
  // Answers true for a refused press as well.
  return true;
}

TVXBrushListView* GuideBrushGrid() { return dynamic_cast<TVXBrushListView*>(GetBrushListView()); }

void SelectFirstGuideBrush() {
  if (TVXBrushListView* grid = GuideBrushGrid()) grid->SelectFirstBrush();
}
