/*
 * Draws a row of icons along the bottom of a superview and turns presses on them into row codes
 * for the attached row list. Icon i is handed on as code -1 - i, so the list decides both whether
 * an icon is enabled and what a press does. Drawing, hit testing and the cursor share one cell
 * calculation, which keeps them in step. Without a list, presses are swallowed and icons are drawn
 * in the other state.
 */
#include "imageviews/palettes/IconListView.h"

#include <algorithm>

#include "framework/commands/EventRecord.h"
#include "framework/controls/GlyphDrawing.h"
#include "toolbox/CursorState.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"
#include "imageviews/palettes/RowListView.h"

namespace {
constexpr int32_t kMinimumBarBottom = 64;
constexpr int16_t kDisabledIconCursor = 1040;
}  // namespace

TIconListView::~TIconListView() {
  // The list holds a pointer back to its bar. It is cleared only if it still names this one, so a
  // bar attached later is left alone.
  if (rowList_ != nullptr && rowList_->IconBar() == this) rowList_->SetIconBar(nullptr);
}

void TIconListView::SuperviewFrameChanged(const LongRect& oldFrame, const LongRect& newFrame, bool redraw) {
  LongRect frame = GetFrame();
  const int32_t height = frame.bottom - frame.top;
  frame.bottom = std::max<int32_t>(newFrame.bottom - newFrame.top, kMinimumBarBottom);
  // The height stays and only the position moves: a bar 20 high in a superview 200 high gets 180
  // to 200, and in one 50 high it gets 44 to 64.
  frame.top = frame.bottom - height;
  if (!(frame == GetFrame())) SetFrame(frame, redraw);
  TDeepBufferedControl::SuperviewFrameChanged(oldFrame, newFrame, redraw);
}

LongRect TIconListView::IconCellRect(int16_t icon) {
  const int32_t width = GetSize().h;
  const int32_t count = std::max<int16_t>(GetIconCount(), 1);
  // Centres a cell 22 wide in the icon's share of the width. With width 100 and three icons, icon
  // 1 spans 33 to 66, so left is (33 + 66 - 21) / 2 = 39 and the cell ends at 61.
  const int32_t left = (icon * width / count + (icon + 1) * width / count - 21) / 2;
  const int32_t top = (0 + GetSize().v - 18) / 2;
  return {top, left, top + 19, left + 22};
}

int16_t TIconListView::IconAt(LongPoint point) {
  for (int16_t i = 0; i < GetIconCount(); ++i)
    if (IconCellRect(i).ContainsPoint(point)) return i;
  return -1;
}

bool TIconListView::IsIconEnabled(int16_t icon) {
  if (rowList_ == nullptr) return false;
  const int16_t code = int16_t(-1 - icon);
  if (dragMode_) return rowList_->CanDropRow(draggedRow_, draggedThumbnail_, code);
  return rowList_->IsRowClickable(code);
}

void TIconListView::SetDragState(int16_t row, int16_t thumbnail) {
  draggedRow_ = row;
  draggedThumbnail_ = thumbnail;
  // The flag is up only while this one drawing runs. It makes IsIconEnabled ask CanDropRow instead
  // of IsRowClickable, and later draws show the click state again.
  dragMode_ = true;
  if (FocusDrawing()) DrawContents(GetExtent());
  dragMode_ = false;
}

void TIconListView::Draw(const LongRect&) {
  const ShortRect all = RectToWindowShortRect(GetExtent());
  Rgb48Color face;
  GetButtonFaceRGB(face);
  SetPortBackRGB(face);
  FillShortRectWithBackColor(all);
  SetPortForeRGB({0, 0, 0});
  PaintRectWithForeColor({all.top, all.left, int16_t(all.top + 1), all.right});
  if (rowList_ != nullptr) rowList_->RecomputeRows();
  const bool hasSource = rowList_ != nullptr && rowList_->Source() != nullptr;
  for (int16_t i = 0; i < GetIconCount(); ++i) {
    const bool normal = hasSource && IsIconEnabled(i);
    DrawCenteredGlyph(GetIconGlyph(i), RectToWindowShortRect(IconCellRect(i)), normal ? 0 : 1);
  }
}

bool TIconListView::HandleMouseDown(LongPoint point, void* event, int32_t) {
  if (rowList_ == nullptr) return true;
  rowList_->RecomputeRows();
  if (rowList_->Source() == nullptr) return true;
  const int16_t icon = IconAt(point);
  if (icon < 0) return true;
  EventRecord record;
  if (event != nullptr) record = *static_cast<EventRecord*>(event);
  rowList_->TrackRow(int16_t(-1 - icon), 0, record);
  return true;
}

void TIconListView::ApplyCursor(LongPoint point, PortRegion*) {
  const int16_t icon = IconAt(point);
  if (icon >= 0 && rowList_ != nullptr) {
    SetCursorFromId(rowList_->IsRowClickable(int16_t(-1 - icon)) ? kClickableRowCursor : kDisabledIconCursor);
    return;
  }
  SetCursorFromRecord(kArrowCursorRecord);
}
