// What a click does in a row list: a click on a column's icon, and the drag
// of a row (or one of its thumbnails) within the list, out of the palette or
// onto an image window, with its feedback.
#include "imageviews/palettes/RowListView.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "framework/application/ResourceGetters.h"
#include "framework/controls/GlyphDrawing.h"
#include "framework/views/Scroller.h"
#include "framework/views/Window.h"
#include "platform/user/Input.h"
#include "platform/user/WindowManager.h"
#include "appframe/EditorApplication.h"
#include "toolbox/CountedStringTruncation.h"
#include "toolbox/CursorState.h"
#include "toolbox/DoubleByteText.h"
#include "toolbox/EngineGeometry.h"
#include "toolbox/EventPolling.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/Memory.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/TextDrawing.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/RasterView.h"
#include "imageviews/palettes/IconListView.h"
#include "imageviews/palettes/PaletteModule.h"

namespace {

// A drag starts once the pointer has moved more than this vertically.
constexpr int16_t kDragSlop = 3;

// Screen coordinates, stored vertical first, the reverse of POINT. The zeroed POINT means a failed
// query gives (0, 0).
ShortPoint CursorPoint() {
  POINT p{};
  GetCursorPos(&p);
  return {int16_t(p.y), int16_t(p.x)};
}

uint8_t ModifiersNow() {
  uint8_t modifiers = 0;
  if (QueryShiftKeyState()) modifiers |= kShiftModifier;
  if (QueryAltKeyState()) modifiers |= kAltModifier;
  if (QueryControlKeyState()) modifiers |= kControlModifier;
  return modifiers;
}

// One step of a tracking loop: the pointer and the modifier keys, and once
// the button is up the release's point.
struct PointerStep {
  ShortPoint pointer;
  uint8_t modifiers = 0;
  bool released = false;
};

// Polls instead of waiting, so the loops that call it keep running while the pointer rests. When
// the button is up, the queued mouse-up event is preferred to the cursor, which may have moved on
// since the release.
PointerStep NextPointerStep() {
  PointerStep step;
  step.pointer = CursorPoint();
  step.modifiers = ModifiersNow();
  if (!IsMouseStillDown()) {
    step.released = true;
    InputEvent up;
    if (TakeMouseButtonEvent(kMouseUpMask, up)) {
      step.pointer = up.where;
      // A key held at the release or at this poll counts, so letting go of a modifier just after
      // the button does not lose it.
      step.modifiers = uint8_t(step.modifiers | up.modifiers);
    }
  }
  return step;
}

}  // namespace

// The tests run in order: separators with Alt, the space below the rows, the icon columns, then
// thumbnails and the rest of the row. The press is followed to its release inside this call, and
// the answer is true on each path.
bool TRowListView::HandleMouseDown(LongPoint point, void* eventData, int32_t) {
  EventRecord event;
  if (eventData != nullptr) event = *static_cast<EventRecord*>(eventData);
  // The rows follow the active image view, so count and sizes are read again before the point is
  // turned into a row.
  RecomputeRows();
  if ((event.modifiers & kAltModifier) && rowCount_ > 1) {
    for (int16_t row = 0; row <= rowCount_ - 2; ++row) {
      // A separator's band reaches into the rows on both sides, so it has to be tested before
      // RowUnder would claim the point for one of them.
      const LongRect band = GetSeparatorRect(row);
      if (!band.ContainsPoint(point) || !IsSeparatorClickable(row)) continue;
      ClickSeparator(row);
      InvalidateRect(band);
      UpdateWindowNow();
      return true;
    }
  }
  const int16_t row = RowUnder(point);
  if (row < 0) {
    ClickBelowRows(event);
    // Forgetting the row keeps a later click from pairing with one made before this as a double
    // click; clicks on the icon columns do the same.
    lastClickedRow_ = -1;
    return true;
  }
  const int32_t columnsWidth = kRowIconColumnWidth * iconColumns_;
  if (point.h < columnsWidth) {
    TrackColumn(row, int16_t(point.h / kRowIconColumnWidth), event);
    lastClickedRow_ = -1;
    return true;
  }
  int16_t thumbnail = 0;
  if (thumbnailSize_.h > 0) {
    // Thumbnails are numbered from 1, and 0 means the row itself. With thumbnails 32 wide, a point
    // 40 pixels past the columns gives 1 + 40 / 34 = 2. A number above the row's count lies over
    // the name and leaves 0.
    const int32_t t = 1 + (point.h - columnsWidth) / (thumbnailSize_.h + 2);
    if (t <= CountThumbnails(row)) thumbnail = int16_t(t);
  }
  // Two quick clicks on different rows also report clicks >= 2, so the row must match too;
  // otherwise the second is tracked as a fresh press.
  if (event.clicks >= 2 && row == lastClickedRow_) {
    if (thumbnail == 0)
      DoubleClickRow(row);
    else
      DoubleClickThumbnail(row, thumbnail);
    return true;
  }
  lastClickedRow_ = row;
  TrackRow(row, thumbnail, event);
  UpdateWindowNow();
  return true;
}

// Begin and End bracket the whole gesture, including a press whose column does not track drags.
// ColumnMouseDown handles the pressed row, and the loop then reports further rows of the same
// column as the pointer enters them.
void TRowListView::TrackColumn(int16_t row, int16_t column, const EventRecord& event) {
  BeginColumnTracking();
  ColumnMouseDown(row, column, event);
  UpdateWindowNow();
  if (TracksColumnDrag(row, column)) {
    int16_t current = row;
    const int32_t left = kRowIconColumnWidth * column;
    for (;;) {
      const PointerStep step = NextPointerStep();
      const LongPoint local = ScreenToLocal(step.pointer);
      // The rowCount_ test also protects the clamp, whose upper bound would otherwise be -1, below
      // its lower one. Leaving the column sideways pauses the drag without ending it.
      if (local.h >= left && local.h < left + kRowIconColumnWidth && rowCount_ > 0) {
        // Above or below the list the nearest end row is taken: with 5 rows of 16 pixels, v = 200
        // gives 12, clamped to 4.
        const int16_t under = int16_t(std::clamp<int32_t>(local.v / RowHeight(), 0, rowCount_ - 1));
        if (under != current) {
          ColumnDragTo(row, under, column);
          current = under;
        }
      }
      UpdateWindowNow();
      if (step.released) break;
    }
  }
  EndColumnTracking();
  UpdateWindowNow();
}

// Draws or removes the mark of a drop target. In the list it inverts pixels, so removing means the
// same call again with the same target, dragged row and direction; the `on` flag matters just for
// icons of the bar.
void TRowListView::DrawTargetFeedback(int16_t target, int16_t dragged, bool upward, bool on) {
  // These two codes must be sorted out before the test for negative targets, which reads the rest
  // as icons: -1 is icon 0, -2 is icon 1.
  if (target == kRowNowhere || target == kRowOutsidePalette) return;
  if (target < 0) {
    if (iconBar_ == nullptr || !iconBar_->FocusDrawing()) return;
    const int16_t icon = int16_t(-1 - target);
    const LongRect cell = iconBar_->IconCellRect(icon);
    DrawCenteredGlyph(iconBar_->GetIconGlyph(icon), iconBar_->RectToWindowShortRect(cell), on ? 3 : 4);
    FocusDrawing();
    return;
  }
  if (!FocusDrawing()) return;
  if (target == dragged) {
    InvertShortRect(RectToWindowShortRect(GetRowRect(target, false)));
    return;
  }
  // The insertion marker on the side the row comes from.
  const int32_t separator = hasThumbnails_ ? 1 : 0;
  const int32_t boundary = upward ? GetRowRect(target, true).top : GetRowRect(target, true).bottom;
  const int32_t width = GetSize().h;
  const int32_t first = boundary - 1;
  const int32_t second = boundary + separator;
  InvertShortRect(RectToWindowShortRect({first, 3, first + 1, width - 3}));
  InvertShortRect(RectToWindowShortRect({second, 3, second + 1, width - 3}));
  for (int32_t step = 0; step < 3; ++step) {
    const int32_t reach = 3 - step;
    InvertShortRect(RectToWindowShortRect({first - reach + 1, step, second + reach, step + 1}));
    InvertShortRect(RectToWindowShortRect({first - reach + 1, width - 1 - step, second + reach, width - step}));
  }
  const int16_t below = upward ? target : int16_t(target + 1);
  if (hasThumbnails_ && below < rowCount_ && GetSeparatorStyle(below) == 2)
    InvertShortRect(RectToWindowShortRect({first - 1, 3, first, width - 3}));
}

// Only the corner goes through the window conversion; the rectangle is then shifted by the
// difference. A corner at h = 10 that lands at 110 on the screen moves the whole rectangle by 100,
// keeping its size.
ShortRect TRowListView::ScreenRectOf(TView* view, const LongRect& rect) {
  ShortRect r = view->RectToWindowShortRect(rect);
  const ShortPoint origin = view->GetPortOrigin();
  POINT topLeft{r.left - origin.h, r.top - origin.v};
  if (TWindow* window = view->GetWindow()) ClientToScreen(window->PortWindow(), &topLeft);
  return r.OffsetCopy({int16_t(topLeft.y - r.top), int16_t(topLeft.x - r.left)});
}

// Places the outline for this pointer position, draws it on the desktop and records it for
// HideDragOutline. An outline already shown must be hidden first, because the record holds a
// single one.
void TRowListView::ShowDragOutline(int16_t row, int16_t thumbnail, ShortPoint pointer, bool keepInside) {
  if (!FocusDrawing()) return;
  ShortRect r = ScreenRectOf(this, GetRowRect(row, false));
  r = {int16_t(r.top + 1), int16_t(r.left + 1), int16_t(r.bottom - 1), int16_t(r.right - 1)};
  ShortRect t{};
  if (thumbnail > 1) t = ScreenRectOf(this, GetThumbnailRect(row, thumbnail));
  // Centred on the pointer vertically, and outside the palette horizontally too.
  const int16_t dv = int16_t(pointer.v - (r.top + r.bottom) / 2);
  const int16_t dh = keepInside ? int16_t(0) : int16_t(pointer.h - (r.left + r.right) / 2);
  r = r.OffsetCopy({dv, dh});
  if (!t.IsEmpty()) t = t.OffsetCopy({dv, dh});
  if (keepInside) {
    // The outline may travel over the visible list and, if there is one, the icon bar without its
    // rightmost 15 pixels.
    ShortRect limits = ScreenRectOf(this, GetVisibleRect());
    if (iconBar_ != nullptr && iconBar_->FocusDrawing()) {
      LongRect bar = iconBar_->GetVisibleRect();
      bar.right -= 15;
      if (!bar.IsEmpty()) limits = limits.Union(ScreenRectOf(iconBar_, bar));
      // Measuring the bar took the drawing focus, so the list takes it back.
      FocusDrawing();
    }
    const ShortRect before = r;
    PinRectInside(r, {limits.top, limits.left}, {limits.bottom, limits.right});
    // The thumbnail's outline follows whatever correction the pinning made, so it keeps its place
    // within the row's.
    if (!t.IsEmpty()) t = t.OffsetCopy({int16_t(r.top - before.top), int16_t(r.left - before.left)});
  }
  outline_ = r;
  outlineThumbnail_ = t;
  XorOutline();
  SetDropHighlightAt(pointer, row, thumbnail);
}

// Drawing the same outline a second time erases it, so the record is cleared afterwards. An empty
// record means nothing is on the screen, which makes repeated calls harmless.
void TRowListView::HideDragOutline() {
  if (outline_.IsEmpty()) return;
  XorOutline();
  outline_ = {};
  outlineThumbnail_ = {};
}

// Works on the desktop's port because the outline leaves the palette. The previous port and the
// desktop's pen state are put back, so callers can go on drawing in the list.
void TRowListView::XorOutline() {
  DrawingPort* screen = GetDesktopPort();
  if (screen == nullptr) return;
  DrawingPort* saved = GetCurrentPort();
  SetCurrentPort(screen);
  PenState pen;
  SavePortPenState(pen);
  SetPortPenMode(10);
  SetPortPenPattern(OutlinePattern(5));
  SetPortPenSize(1, 1);
  FrameShortRect(outline_);
  if (!outlineThumbnail_.IsEmpty()) FrameShortRect(outlineThumbnail_);
  RestorePortPenState(pen);
  SetCurrentPort(saved);
}

void TRowListView::SetDropHighlightAt(ShortPoint pointer, int16_t row, int16_t thumbnail) {
  TRasterView* target = nullptr;
  if (TImageWindow* window = ImageWindowAtPoint(pointer)) {
    TRasterView* view = window->RasterView();
    if (view != nullptr && CanDropRowOnDocument(row, thumbnail, view)) target = view;
  }
  // A null target, when no window or no willing document is under the pointer, takes the highlight
  // off the previous one.
  SetHighlightedView(target);
}

// At most one image window is highlighted: the old one is switched off before the new one is
// switched on. The early return avoids flicker while the pointer stays over one document.
void TRowListView::SetHighlightedView(TRasterView* view) {
  if (view == highlighted_) return;
  if (highlighted_ != nullptr && highlighted_->ImageWindow() != nullptr)
    highlighted_->ImageWindow()->SetDropHighlight(false);
  highlighted_ = view;
  if (highlighted_ != nullptr && highlighted_->ImageWindow() != nullptr)
    highlighted_->ImageWindow()->SetDropHighlight(true);
  FocusDrawing();
}

bool TRowListView::IsInPaletteWindow(ShortPoint screenPoint) {
  TWindow* window = GetWindow();
  RECT frame{};
  return window != nullptr && GetWindowRect(window->PortWindow(), &frame) && screenPoint.h >= frame.left &&
         screenPoint.h < frame.right && screenPoint.v >= frame.top && screenPoint.v < frame.bottom;
}

// Follows a press on a row until release and ends it as a click, a drop or nothing. `target` is
// what a release would act on now, while `shown` is what is drawn. They differ when a target has
// no feedback, and removal has to go by `shown`.
void TRowListView::TrackRow(int16_t row, int16_t thumbnail, const EventRecord& event) {
  RecomputeRows();
  bool draggable = false;
  for (int16_t r = 0; r < rowCount_ && !draggable; ++r) draggable = r != row && CanDropRow(row, thumbnail, r);
  if (iconBar_ != nullptr)
    for (int16_t i = 0; i < iconBar_->GetIconCount() && !draggable; ++i)
      draggable = int16_t(-1 - i) != row && CanDropRow(row, thumbnail, int16_t(-1 - i));
  const bool clickable = IsRowClickable(row);
  // A row that can be neither moved nor clicked leaves before any state is set or anything is
  // drawn.
  if (!draggable && !clickable) return;

  const ShortPoint start{int16_t(event.where.y), int16_t(event.where.x)};
  int16_t target = clickable ? row : kRowNowhere;
  bool dimmed = false;
  // A click on a thumbnail of the highlighted row shows no press.
  const bool quietPress = row >= 0 && thumbnail > 0 && IsRowHighlighted(row, dimmed);
  bool dragging = false;
  // The target whose feedback is on the screen, and its direction.
  int16_t shown = kRowNowhere;
  bool shownUpward = false;
  auto showFeedback = [&](int16_t of) {
    shown = kRowNowhere;
    if (of == kRowNowhere || of == kRowOutsidePalette || (of == row && !dragging && quietPress)) return;
    // The direction is kept with the target so that the removal inverts exactly the same pixels.
    shownUpward = of >= 0 && of < row;
    DrawTargetFeedback(of, row, shownUpward, true);
    shown = of;
  };
  auto removeFeedback = [&] {
    if (shown != kRowNowhere) DrawTargetFeedback(shown, row, shownUpward, false);
    shown = kRowNowhere;
  };
  auto showOutline = [&](ShortPoint p) {
    if (dragging)
      ShowDragOutline(row, thumbnail, p, IsInPaletteWindow(p) || !CanDropRow(row, thumbnail, kRowOutsidePalette));
  };

  showFeedback(target);
  EventRecord release = event;
  for (;;) {
    const PointerStep step = NextPointerStep();
    release.where = {step.pointer.h, step.pointer.v};
    release.modifiers = step.modifiers;
    // With a start at v = 100, 103 is still a click and 104 or 96 begins the drag. Sideways
    // movement does not count, and a drag once begun stays one until the release.
    if (draggable && !dragging && std::abs(step.pointer.v - start.v) > kDragSlop) {
      removeFeedback();
      dragging = true;
      draggedRow_ = row;
      if (iconBar_ != nullptr) {
        iconBar_->SetDragState(row, thumbnail);
        FocusDrawing();
      }
      SetCursorFromId(kRowDragCursor);
      // Drawn again because a quiet press showed nothing so far, while a drag does mark its own
      // row.
      showFeedback(target);
    } else {
      HideDragOutline();
    }
    showOutline(step.pointer);
    // Before the drag starts, the negative code gives plain row bounds; during it, RowAt shifts
    // the rows' zones around the dragged one.
    int16_t next = RowAt(step.pointer, dragging ? row : kRowNowhere);
    if (!((next == row && clickable) || (dragging && next != row && CanDropRow(row, thumbnail, next))))
      next = next == kRowOutsidePalette ? kRowOutsidePalette : kRowNowhere;
    if (next == kRowOutsidePalette && !CanDropRow(row, thumbnail, kRowOutsidePalette)) next = kRowNowhere;
    if (next != target) {
      // The outline comes off before feedback and scrolling change the pixels under it; otherwise
      // drawing it a second time would leave traces.
      HideDragOutline();
      removeFeedback();
      const bool offRows = next == kRowNowhere || next == kRowOutsidePalette;
      if (dragging && offRows && rowCount_ > 0) {
        // Held above or below the list: one row further, scrolled into view.
        const ShortRect visible = ScreenRectOf(this, GetVisibleRect());
        const bool besideList = step.pointer.h >= visible.left && step.pointer.h < visible.right;
        // Steps on from the last target, once per pass: from row 5, holding above the list gives
        // 4, then 3, down to 0. CanDropRow was not asked about such a row, so it is asked again at
        // the release.
        const int16_t from = target >= 0 ? target : row;
        if (next == kRowNowhere || besideList) {
          if (step.pointer.v < visible.top) {
            next = int16_t(std::max(0, from - 1));
            ScrollToRow(next);
          } else if (step.pointer.v >= visible.bottom) {
            next = int16_t(std::min<int>(rowCount_ - 1, from + 1));
            ScrollToRow(next);
          }
        }
      }
      target = next;
      showFeedback(target);
      showOutline(step.pointer);
    }
    // Tested last, so the release point itself still decides the target.
    if (step.released) break;
  }
  HideDragOutline();
  if (dragging) {
    SetCursorFromRecord(kArrowCursorRecord);
    if (iconBar_ != nullptr) {
      iconBar_->ForceRedraw();
      iconBar_->UpdateNow();
    }
  }
  removeFeedback();
  SetHighlightedView(nullptr);

  // A drag that returns to its own row ends here as well, as a click.
  if (target == row) {
    if (thumbnail == 0)
      ClickRow(row, release);
    else
      ClickThumbnail(row, thumbnail, release);
  } else if (target != kRowNowhere && CanDropRow(row, thumbnail, target)) {
    DropRow(row, thumbnail, target, release);
  }
  // Cleared after the drop, so draggedRow_ still names the row while DropRow runs.
  draggedRow_ = -1;
  UpdateWindowNow();
}
