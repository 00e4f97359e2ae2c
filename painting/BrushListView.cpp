/*
 * Lays the brush list out as a grid, draws its thumbnails and keeps the highlighted cell in step
 * with the current tool. A click selects a cell and offers its brush id to the tool; an offer that
 * is not taken stays pending and is repeated by SyncWithTool. Syncing also works the other way,
 * moving the highlight to the brush the tool holds. Changes to the list are followed by Refit and
 * a full redraw, because the row count and the cells' contents depend on it.
 */
#include "painting/BrushListView.h"

#include <algorithm>

#include "framework/commands/EventRecord.h"
#include "painting/BrushTip.h"
#include "painting/BrushFiles.h"
#include "painting/BrushList.h"
#include "painting/ComputedBrush.h"
#include "toolbox/CursorState.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/Failure.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"
#include "editing/Tool.h"
#include "editing/ToolServices.h"

namespace {

constexpr CommandNumber kNewBrushCommand = 1026;
constexpr CommandNumber kBrushOptionsCommand = 1028;
constexpr int16_t kNewBrushDiameter = 25;

// Set by Refit, DrawCells and SyncWithTool, and cleared by the destructor of the view it points
// to, so the free update functions find either a live grid or null.
TBrushListView* gGrid = nullptr;

// The frame of a cell, shared with its neighbours.
LongRect FrameOf(const LongRect& cell) { return {cell.top - 1, cell.left - 1, cell.bottom + 1, cell.right + 1}; }

// Edges are half open: rectangles that only touch do not meet.
bool Meets(const LongRect& a, const LongRect& b) {
  return a.top < b.bottom && b.top < a.bottom && a.left < b.right && b.left < a.right;
}

}  // namespace

TBrushListView::~TBrushListView() {
  if (gGrid == this) gGrid = nullptr;
}

TBrushListView* GetBrushListView() { return gGrid; }

int32_t TBrushListView::ColumnCount() const {
  // The added pixel makes up for the last column, which needs no dividing line after it: a width
  // of 191 holds 6 columns of 32.
  const int32_t fit = (GetSize().h + 1) / kBrushCellSize;
  return std::max(kBrushGridMinimumColumns, std::min(fit, GetBrushList().Count()));
}

int32_t TBrushListView::RowCount() const {
  // Rounds up to whole rows: 13 brushes in 6 columns give 12 / 6 + 1 = 3. An empty list gives 1 by
  // truncating division, which the minimum raises to 2.
  return std::max(kBrushGridMinimumRows, (GetBrushList().Count() - 1) / ColumnCount() + 1);
}

LongRect TBrushListView::CellRect(int32_t position) const {
  const int32_t columns = ColumnCount();
  const int32_t top = (position / columns) * kBrushCellSize;
  const int32_t left = (position % columns) * kBrushCellSize;
  // A cell is 31 pixels wide and high, leaving one for the line shared with its neighbour. With 6
  // columns, position 7 is row 1, column 1, and covers 32 to 63 both ways.
  return {top, left, top + kBrushCellSize - 1, left + kBrushCellSize - 1};
}

void TBrushListView::Refit() {
  gGrid = this;
  LongRect frame = GetFrame();
  int32_t height = RowCount() * kBrushCellSize - 1;
  // Filling the enclosing view keeps the area below a short list part of the grid, so it is erased
  // with the background too.
  if (const TView* enclosing = GetSuperview()) height = std::max(height, enclosing->GetSize().v);
  frame.bottom = frame.top + height;
  if (!(frame == GetFrame())) SetFrame(frame, false);
}

void TBrushListView::Draw(const LongRect& update) { DrawCells(update, soft_); }

void TBrushListView::SuperviewFrameChanged(const LongRect& oldFrame, const LongRect& newFrame, bool redraw) {
  TBufferedSubView::SuperviewFrameChanged(oldFrame, newFrame, redraw);
  Refit();
  ForceRedraw();
}

void TBrushListView::DrawCells(const LongRect& update, bool soft) {
  gGrid = this;
  FillShortRectWithBackColor(update.ToShortRect());
  const TBrushList& list = GetBrushList();
  PenState pen;
  SavePortPenState(pen);
  for (int32_t position = 0; position < list.Count(); ++position) {
    const LongRect frame = FrameOf(CellRect(position));
    if (!Meets(frame, update)) continue;
    SetPortPenPattern(kGreyPattern);
    FrameShortRect(frame.ToShortRect());
    SetPortPenPattern(kSolidForePattern);
    // Two pixels in from the frame is one in from the cell, leaving room for the highlight: the
    // cell from 0 to 31 has its frame from -1 to 32 and its thumbnail from 1 to 30.
    const LongRect inside{frame.top + 2, frame.left + 2, frame.bottom - 2, frame.right - 2};
    if (TBrush* brush = list.BrushAt(position)) brush->DrawThumbnail(inside, soft);
  }
  // The highlight: a frame two pixels wide around the selected cell.
  if (selected_ >= 0 && selected_ < list.Count()) {
    const LongRect frame = FrameOf(CellRect(selected_));
    SetPortPenPattern(kSolidForePattern);
    SetPortPenSize(2, 2);
    FrameShortRect(frame.ToShortRect());
  }
  // The pattern and size set above belong to the port, so they are put back for whoever draws
  // next.
  RestorePortPenState(pen);
}

// Accepts -1, which lets Select pass the old and the new position without testing for no
// selection.
void TBrushListView::ShowCell(int32_t position) {
  if (position < 0) return;
  const LongRect frame = FrameOf(CellRect(position));
  InvalidateRect({frame.top - 1, frame.left - 1, frame.bottom + 1, frame.right + 1});
}

void TBrushListView::Select(int32_t position) {
  if (position == selected_) return;
  ShowCell(selected_);
  selected_ = position;
  ShowCell(selected_);
}

// Pending means a selected brush that no tool has accepted yet, either because no tool is selected
// or because the tool refused the id. With no brush selected there is nothing to retry.
void TBrushListView::OfferSelected() {
  TBrush* brush = GetBrushList().BrushAt(selected_);
  TTool* tool = SelectedTool();
  pending_ = brush != nullptr && (tool == nullptr || !tool->SetBrushIndex(brush->Id()));
}

bool TBrushListView::HandleMouseDown(LongPoint point, void* eventData, int32_t) {
  int16_t clicks = 1;
  if (eventData != nullptr) clicks = std::max<int16_t>(1, static_cast<EventRecord*>(eventData)->clicks);
  DoMouseDown(point, clicks);
  return true;
}

void TBrushListView::ApplyCursor(LongPoint, PortRegion*) { SetCursorFromRecord(kArrowCursorRecord); }

void TBrushListView::DoMouseDown(LongPoint point, int16_t clicks) {
  // Tested before dividing, since -5 / 32 truncates to 0 and would hit the first row or column.
  if (point.h < 0 || point.v < 0) return;
  const int32_t column = point.h / kBrushCellSize, row = point.v / kBrushCellSize;
  // Without this test a click to the right of the last column would count as a cell of the next
  // row.
  if (column >= ColumnCount()) return;
  const int32_t position = row * ColumnCount() + column;
  if (position >= GetBrushList().Count()) return;
  EndActivePaintStroke();
  // The first click of a double click on another cell only selects it; the second then finds it
  // selected and opens the options.
  if (position == selected_) {
    if (clicks == 2) EditSelectedBrush();
    return;
  }
  Select(position);
  OfferSelected();
}

void TBrushListView::SyncWithTool() {
  gGrid = this;
  TTool* tool = SelectedTool();
  // The retry comes before the tool's brush is looked up below, so that an offer accepted now is
  // already seen by that lookup.
  if (pending_) {
    if (selected_ < 0)
      pending_ = false;
    else
      OfferSelected();
  }
  const bool soft = ToolPaintsSoft(tool);
  if (soft != soft_) {
    soft_ = soft;
    ForceRedraw();
  }
  // An inexact lookup: if the tool's brush is gone, the first one with a higher id is highlighted,
  // or the last in the list.
  const int32_t position = tool != nullptr ? GetBrushList().FindBrushIndex(tool->GetBrushIndex(), false) : -1;
  if (position == selected_) return;
  Select(position);
  if (position >= 0) {
    const LongRect cell = CellRect(position);
    ScrollRectIntoView(FrameOf(cell), {kBrushCellSize + 1, kBrushCellSize + 1}, true);
  }
}

void TBrushListView::AddBrush(std::unique_ptr<TBrush> brush) {
  EndActivePaintStroke();
  TBrushList& list = GetBrushList();
  // A full list adds nothing and shows no options.
  if (list.Count() >= kBrushListLimit) return;
  if (brush == nullptr) {
    TBrush* selected = list.BrushAt(selected_);
    TBrush* copy = selected != nullptr ? selected->Duplicate() : nullptr;
    if (copy != nullptr)
      brush.reset(copy);
    else
      brush = NewComputedBrush(kNewBrushDiameter, 0);
    // Its options are asked first; a cancel adds nothing.
    brush->EditOptions(kNewBrushCommand);
  }
  list.Append(std::move(brush));
  Refit();
  // Set directly rather than through Select, as the whole grid is redrawn below.
  selected_ = list.Count() - 1;
  OfferSelected();
  ScrollRectIntoView(FrameOf(CellRect(selected_)), {kBrushCellSize + 1, kBrushCellSize + 1}, false);
  ForceRedraw();
  NotifyBrushListChanged();
}

void TBrushListView::DeleteBrush(int32_t position) {
  EndActivePaintStroke();
  TBrushList& list = GetBrushList();
  if (position < 0) position = selected_;
  // The last remaining brush cannot be deleted.
  if (position < 0 || position >= list.Count() || list.Count() <= 1) return;
  list.Remove(position);
  // The highlight keeps its position: deleting the selected brush at 3 of 6 highlights the one
  // that followed it, and deleting the selected last one moves the highlight back by one.
  if (selected_ >= list.Count()) selected_ = list.Count() - 1;
  TBrush* now = list.BrushAt(selected_);
  TTool* tool = SelectedTool();
  // A brush that no tool takes is not left highlighted here, and the offer is not repeated.
  if (now != nullptr && (tool == nullptr || !tool->SetBrushIndex(now->Id()))) selected_ = -1;
  pending_ = false;
  Refit();
  ForceRedraw();
  NotifyBrushListChanged();
}

void TBrushListView::EditSelectedBrush() {
  EndActivePaintStroke();
  TBrush* brush = GetBrushList().BrushAt(selected_);
  if (brush == nullptr) return;
  brush->EditOptions(kBrushOptionsCommand);
  // The cursor image is rebuilt only for another id, softness or zoom, so a changed shape shows
  // only after a reset. The hook may be unset.
  if (const auto& reset = GetToolServices().resetBrushCursor) reset();
  ShowCell(selected_);
}

void TBrushListView::SelectFirstBrush() {
  Select(GetBrushList().Count() > 0 ? 0 : -1);
  OfferSelected();
}

// A selection beyond the end is dropped first, then the frame is fitted to the new count; the sync
// comes last because it may scroll to a cell of the new layout.
void TBrushListView::ListChanged() {
  if (selected_ >= GetBrushList().Count()) selected_ = -1;
  Refit();
  ForceRedraw();
  SyncWithTool();
}

void UpdateBrushListView() {
  if (gGrid != nullptr) gGrid->SyncWithTool();
}

void UpdateBrushListViewNow() {
  if (gGrid != nullptr) gGrid->SyncWithTool();
}
