/*
 * Lays out numbered cells in rows, draws them bit by bit in idle time and follows the mouse to
 * select one. Cells count from 1, and 0 stands for no cell. Draw only paints the ground and notes
 * where to begin; DoIdle then draws cells from next_ onward and frames the selected one at the
 * end. HandleMouseDown moves the selection and reports it through Notify, and it takes account of
 * a drawing still pending. Derived views supply the item count and the drawing of a cell.
 */
#include "guided/thumbnails/GridView.h"

#include <algorithm>

#include "framework/commands/EventRecord.h"
#include "toolbox/CursorState.h"
#include "toolbox/EventPolling.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"
#include "imageviews/palettes/PalettePanel.h"

namespace {

constexpr uint16_t kBlack[3] = {0, 0, 0};
constexpr Rgb48Color kGroundRgb{0xFFFF, 0xFFFF, 0xFFFF};

// An empty rectangle adds nothing. The pending area is reset to an empty one after a finished
// drawing, and its corner must not stretch the next union.
LongRect Union(const LongRect& a, const LongRect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return a.Union(b);
}

}  // namespace

int16_t ClickCountOf(void* event) {
  if (event == nullptr) return 1;
  return std::max<int16_t>(1, static_cast<EventRecord*>(event)->clicks);
}

TVXGridView::TVXGridView() = default;

// Rounds up, so that a partly filled row counts: 7 items in 3 columns need (7 + 2) / 3 = 3 rows.
// An empty list still gets the minimum rows.
int32_t TVXGridView::RowsFor(int32_t count, int32_t columns, int32_t minimumRows) {
  columns = std::max(columns, 1);
  return std::max<int32_t>(minimumRows, (count + columns - 1) / columns);
}

int32_t TVXGridView::CountColumns() const {
  return std::max<int32_t>(minimumColumns_, GetSize().h / std::max<int16_t>(cellWidth_, 1));
}

int32_t TVXGridView::CountRows() const { return RowsFor(ItemCount(), CountColumns(), minimumRows_); }

LongPoint TVXGridView::GetMinimumSize() const {
  return {int32_t(minimumRows_) * cellHeight_, int32_t(minimumColumns_) * cellWidth_};
}

LongPoint TVXGridView::GetMaximumSize() const {
  return {int32_t(maximumRows_) * cellHeight_, int32_t(maximumColumns_) * cellWidth_};
}

// With 3 columns of 64 x 64 cells, cell 5 is in row 1, column 1, and so spans 64 to 128 both ways.
LongRect TVXGridView::GetCellRect(int32_t cell) const {
  const int32_t columns = CountColumns();
  const int32_t row = (cell - 1) / columns, column = (cell - 1) % columns;
  const int32_t top = row * cellHeight_, left = column * cellWidth_;
  return {top, left, top + cellHeight_, left + cellWidth_};
}

int32_t TVXGridView::CellAtPoint(LongPoint point) {
  // Division rounds toward zero, so a point just left of or above the grid would otherwise fall
  // into the first column or row.
  if (point.v < 0 || point.h < 0) return 0;
  if (!GetVisibleRect().ContainsPoint(point)) return 0;
  const int32_t columns = CountColumns();
  const int32_t column = point.h / cellWidth_, row = point.v / cellHeight_;
  // The strip to the right of the last column holds no cell; without this test it would count as
  // the start of the next row.
  if (column >= columns) return 0;
  const int32_t cell = column + columns * row + 1;
  return cell <= ItemCount() ? cell : 0;
}

// Both sides are kept at 1 or more because they are divisors in the layout.
void TVXGridView::SetCellSize(int16_t height, int16_t width) {
  cellHeight_ = std::max<int16_t>(height, 1);
  cellWidth_ = std::max<int16_t>(width, 1);
}

LongRect TVXGridView::ComputeFrame() const {
  LongRect frame = GetFrame();
  const TView* super = GetSuperview();
  // The width comes from the superview, since the view's own width is what is being computed. A
  // width of 200 with cells of 64 gives 3 columns and a frame 192 wide.
  const int32_t available = super != nullptr ? super->GetSize().h : GetSize().h;
  const int32_t columns = std::max<int32_t>(minimumColumns_, available / cellWidth_);
  const int32_t rows = RowsFor(ItemCount(), columns, minimumRows_);
  frame.right = frame.left + columns * cellWidth_;
  // The present height is the lower bound, so the frame does not shrink here when items go.
  frame.bottom = frame.top + std::max<int32_t>(GetSize().v, rows * cellHeight_);
  return frame;
}

void TVXGridView::RecomputeFrame() {
  const LongRect frame = ComputeFrame();
  if (!(frame == GetFrame())) SetFrame(frame, false);
}

void TVXGridView::FitFrameToSizing() { RecomputeFrame(); }

void TVXGridView::RequestFullRedraw() {
  needsRedraw_ = true;
  ForceRedraw();
}

ShortRect TVXGridView::PortCellRect(int32_t cell) const {
  return GetCellRect(cell).OffsetBackCopy(GetLongOffset()).ToShortRect();
}

// HandleMouseDown uses mode 10 both for the cell being left and for the one being entered, so
// those calls have to stay paired. The pen and the color of the port are restored afterwards.
void TVXGridView::FrameCell(int32_t cell, int16_t penMode, const uint16_t (&rgb)[3]) {
  if (cell < 1 || cell > ItemCount() || !FocusDrawing()) return;
  const LongRect rect = GetCellRect(cell);
  if (rect.Intersect(GetVisibleRect()).IsEmpty()) return;
  PenState saved;
  SavePortPenState(saved);
  Rgb48Color fore;
  GetPortForeRGB(fore);
  ResetPortPen();
  SetPortPenMode(penMode);
  SetPortForeRGB({rgb[0], rgb[1], rgb[2]});
  const ShortRect r = PortCellRect(cell);
  FrameShortRect({int16_t(r.top + 1), int16_t(r.left + 1), int16_t(r.bottom - 1), int16_t(r.right - 1)});
  SetPortForeRGB(fore);
  RestorePortPenState(saved);
}

void TVXGridView::Draw(const LongRect& update) {
  Rgb48Color fore;
  GetPortForeRGB(fore);
  // The grid's ground: white under the thumbnails and their captions.
  SetPortForeRGB(kGroundRgb);
  PaintRectWithForeColor(update.OffsetBackCopy(GetLongOffset()).ToShortRect());
  SetPortForeRGB(fore);
  const int32_t row = std::max<int32_t>(0, update.top) / cellHeight_;
  // An update that starts at 130 with 3 columns of 64-pixel cells is in row 2, so drawing begins
  // at cell 7.
  const int32_t first = CountColumns() * row + 1;
  state_ = kGridDrawPending;
  pending_ = Union(pending_, update);
  // Keeps the earlier start when a second update arrives before the first has been drawn.
  next_ = std::min(next_, first);
}

bool TVXGridView::DrawCellIfVisible(int32_t cell) {
  // A cell out of sight costs nothing, so true lets the pass move on.
  if (GetCellRect(cell).Intersect(GetVisibleRect()).IsEmpty()) return true;
  return DrawCell(cell);
}

bool TVXGridView::DrawCell(int32_t cell) {
  PaintRectWithForeColor(PortCellRect(cell));
  return false;
}

bool TVXGridView::DoIdle(int phase) {
  if (phase != 1 || state_ != kGridDrawPending || !IsVisibleInTree() || !FocusDrawing()) return false;
  const int32_t count = ItemCount();
  // The frame goes on in a call of its own after the last cell, so that no thumbnail is drawn over
  // it.
  if (next_ > count) {
    if (selected_ > 0) FrameCell(selected_, 8, kBlack);
    needsRedraw_ = false;
    state_ = kGridDrawn;
    pending_ = LongRect{};
    // Leaves the start past the end, so that the next Draw can lower it with its minimum.
    next_ = count + 1;
    return false;
  }
  while (next_ <= count) {
    // Drawing the cell before may have lost the focus, so it is taken again on each round.
    FocusDrawing();
    const bool more = DrawCellIfVisible(next_);
    ++next_;
    if (!more) break;
  }
  return true;
}

bool TVXGridView::HandleMouseDown(LongPoint point, void* event, int32_t) {
  const bool clickedTwice = ClickCountOf(event) >= 2;
  const bool pending = state_ == kGridDrawPending;
  // The old frame may not have been drawn yet, so the selection is dropped before the tracking can
  // try to remove that frame.
  if (pending) selected_ = 0;
  bool moved = false;
  auto follow = [&](LongPoint local) {
    const int32_t cell = CellAtPoint(local);
    if (cell == selected_) return;
    if (selected_ > 0) FrameCell(selected_, 10, kBlack);
    if (cell > 0) FrameCell(cell, 10, kBlack);
    selected_ = cell;
    Notify(cell > 0 ? kCellSelectedEvent : kNoCellSelectedEvent);
    moved = true;
  };
  follow(point);
  FollowHeldButton(nullptr, [&](ShortPoint screen) {
    follow(ScreenToViewPoint(this, screen));
    return true;
  });
  Notify(kCellSelectedEvent);
  Notify(kGridReleasedEvent);
  // A change of cell, even by the press itself, counts as moved. A double click therefore picks
  // only a cell that was already selected, normally by its first click.
  if (clickedTwice && !moved) Notify(kCellPickedEvent);
  if (pending) {
    // Keeps the drawing pending, so that DoIdle finishes the cells and sets the final frame in
    // mode 8.
    state_ = kGridDrawPending;
    if (selected_ > 0) FrameCell(selected_, 10, kBlack);
  }
  return true;
}

void TVXGridView::ApplyCursor(LongPoint, PortRegion*) {
  if (cursor_ == 0)
    SetCursorFromRecord(kArrowCursorRecord);
  else
    SetCursorFromId(cursor_);
}
