#pragma once
// The grid view: numbered cells of equal size in rows, drawn a few at a time
// at idle, one of which the mouse selects. Its owner hears of the selection
// through events 11001 (a cell is selected), 11002 (none), 11003 (the button
// was released) and 11004 (a pick: a double click that did not move).
#include <cstdint>

#include "framework/views/View.h"
#include "toolbox/ShortRect.h"

enum : EventCode {
  kCellSelectedEvent = 11001,
  kNoCellSelectedEvent = 11002,
  kGridReleasedEvent = 11003,
  kCellPickedEvent = 11004,
};

// Drawing states.
enum : int32_t { kGridDrawn = 1, kGridDrawPending = 2 };

class TVXGridView : public TView {
 public:
  TVXGridView();

  // Draws more cells while drawing is pending (phase 1).
  bool DoIdle(int phase) override;
  // The frame follows the count: as many columns as the superview's width
  // holds, and at least as high as the rows need.
  void FitFrameToSizing() override;
  // Paints the area and leaves its cells to the idle passes.
  void Draw(const LongRect& update) override;
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  void ApplyCursor(LongPoint point, PortRegion* region) override;

  virtual int32_t CountColumns() const;
  virtual int32_t CountRows() const;
  virtual int32_t ItemCount() const { return 0; }
  virtual LongPoint GetMinimumSize() const;
  virtual LongPoint GetMaximumSize() const;
  virtual LongPoint GetPreferredSize() const { return GetMinimumSize(); }
  virtual LongRect GetCellRect(int32_t cell) const;
  // The cell under a point (local coordinates), 0 for none.
  virtual int32_t CellAtPoint(LongPoint point);
  // Draws the cell when it meets the visible part; answers whether the next
  // cell may follow in the same idle pass.
  virtual bool DrawCellIfVisible(int32_t cell);
  virtual bool DrawCell(int32_t cell);
  virtual void ClearSelection() { selected_ = 0; }
  virtual bool HasPictureLibrary() const { return false; }

  // The frame the count asks for, and taking it.
  LongRect ComputeFrame() const;
  void RecomputeFrame();
  // Everything is drawn again.
  void RequestFullRedraw();

  int32_t Selected() const { return selected_; }
  void SetSelected(int32_t cell) { selected_ = cell; }
  int32_t DrawingState() const { return state_; }
  void SetDrawingState(int32_t state) { state_ = state; }
  const LongRect& PendingArea() const { return pending_; }
  int32_t NextCell() const { return next_; }
  bool NeedsRedraw() const { return needsRedraw_; }
  LongPoint CellSize() const { return {cellHeight_, cellWidth_}; }
  void SetCellSize(int16_t height, int16_t width);
  int16_t CursorKind() const { return cursor_; }
  void SetCursorKind(int16_t id) { cursor_ = id; }

  // The cell's rectangle in the port (the view must be focused).
  ShortRect PortCellRect(int32_t cell) const;
  // Frames the cell's inside in the pen mode given (8 copy, 10 xor) with
  // the colour (16-bit components), when it meets the visible part.
  void FrameCell(int32_t cell, int16_t penMode, const uint16_t (&rgb)[3]);
  // Sends an event to the view's owner.
  void Notify(EventCode event) { HandleEvent(event, this, nullptr); }
  // The cell count of a grid with the columns (used by the geometry).
  static int32_t RowsFor(int32_t count, int32_t columns, int32_t minimumRows);

 protected:
  int16_t cellHeight_ = 48;
  int16_t cellWidth_ = 48;
  int16_t minimumRows_ = 1;
  int16_t minimumColumns_ = 1;
  int16_t maximumRows_ = 20;
  int16_t maximumColumns_ = 20;
  int16_t cursor_ = 0;
  int32_t selected_ = 0;
  int32_t state_ = kGridDrawn;
  LongRect pending_{};
  int32_t next_ = 1;
  bool needsRedraw_ = true;
};

// Whether a click was a double click (the event record's click count).
int16_t ClickCountOf(void* event);
