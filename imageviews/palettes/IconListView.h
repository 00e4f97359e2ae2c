#pragma once
// The icon bar under a row list (the Layers palette's new-layer and trash
// buttons). Icon i stands for the list's row code -1 - i: a click on it is a
// click on that row, and rows dragged onto it are dropped there by the list.
#include <cstdint>

#include "framework/controls/EngineTextControls.h"
#include "toolbox/ShortRect.h"

class TRowListView;

class TIconListView : public TDeepBufferedControl {
 public:
  TIconListView() = default;
  ~TIconListView() override;

  // Keeps the bar at the bottom of its superview, ending at 64 at least.
  void SuperviewFrameChanged(const LongRect& oldFrame, const LongRect& newFrame, bool redraw) override;
  void Draw(const LongRect& rect) override;
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  void ApplyCursor(LongPoint point, PortRegion* region) override;

  virtual int16_t GetIconCount() { return 1; }
  virtual int16_t GetIconGlyph(int16_t) { return -1; }

  void SetRowList(TRowListView* list) { rowList_ = list; }
  TRowListView* RowList() const { return rowList_; }
  // Shows which icons the dragged row may be dropped on.
  void SetDragState(int16_t row, int16_t thumbnail);
  bool InDragMode() const { return dragMode_; }
  // Icon i's cell, local coordinates.
  LongRect IconCellRect(int16_t icon);
  // The icon whose cell holds the local point; -1 for none.
  int16_t IconAt(LongPoint point);
  bool IsIconEnabled(int16_t icon);

 private:
  bool dragMode_ = false;
  int16_t draggedRow_ = -1;
  int16_t draggedThumbnail_ = 0;
  TRowListView* rowList_ = nullptr;
};
