/*
 * Draws a palette list of equally high rows, each with icon columns, thumbnails, a name and a
 * mark, and turns mouse presses into clicks, column drags and row drops. What a row contains and
 * accepts comes from calls such as CountRows, GetRowName and CanDropRow; the code here does layout
 * and tracking. RecomputeRows refreshes the row count and thumbnail size on which the geometry
 * rests, so drawing, clicks and cursor changes begin with it. A drop target is one number: a row
 * index, an icon of the linked bar as -1 minus its index, or one of two special values.
 */
#include "views/palettes/RowListView.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "framework/application/ResourceGetters.h"
#include "framework/controls/GlyphDrawing.h"
#include "framework/views/Scroller.h"
#include "framework/views/Window.h"
#include "platform/user/Input.h"
#include "platform/user/Window.h"
#include "shell/EditorApplication.h"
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
#include "views/ImageWindow.h"
#include "views/RasterView.h"
#include "views/palettes/IconListView.h"
#include "views/palettes/PaletteModule.h"

namespace {

constexpr Rgb48Color kListWhite{0xFFFF, 0xFFFF, 0xFFFF};
constexpr Rgb48Color kListLightGrey{0xDFDF, 0xDFDF, 0xDFDF};
constexpr Rgb48Color kListBlack{0, 0, 0};
constexpr Rgb48Color kDimmedIcon{0x7F7F, 0x7F7F, 0x7F7F};
constexpr int16_t kUIFontNumber = 999;
constexpr int16_t kListTextSize = 9;
constexpr int16_t kTextBandHeight = 16;
// The mark before a row's mark character (the shortcut key word).
constexpr uint16_t kMarkPrefixItem = 16;
// A drag starts once the pointer has moved more than this vertically.
constexpr int16_t kDragSlop = 3;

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

// The button is polled, so the pointer may have moved on since the release. If the mouse-up event
// is still queued, its point replaces the polled one, and its modifiers are added to those held
// now.
PointerStep NextPointerStep() {
  PointerStep step;
  step.pointer = CursorPoint();
  step.modifiers = ModifiersNow();
  if (!IsMouseStillDown()) {
    step.released = true;
    InputEvent up;
    if (TakeMouseButtonEvent(kMouseUpMask, up)) {
      step.pointer = up.where;
      step.modifiers = uint8_t(step.modifiers | up.modifiers);
    }
  }
  return step;
}

// The column icons: 16 x 16 one-bit pictures of 32 bytes each, drawn
// scaled into 14 x 14 pixels.
class ColumnIcons {
 public:
  ColumnIcons() {
    // A failed load leaves no handle, and Draw then paints nothing.
    if (GetResourceChecked(FourCC("SICN"), kRowColumnIconsId, handle_) != 0) handle_ = nullptr;
  }
  ~ColumnIcons() {
    if (handle_ != nullptr) ReleaseResourceChecked(handle_);
  }
  ColumnIcons(const ColumnIcons&) = delete;
  ColumnIcons& operator=(const ColumnIcons&) = delete;

  void Draw(int16_t icon, ShortPoint topLeft, bool dimmed) const {
    if (handle_ == nullptr || icon < 0) return;
    const int32_t size = GetHandleLogicalSize(handle_);
    // Icon 3 occupies bytes 96 to 127, so the resource must hold at least 128 bytes; an icon past
    // the end is skipped.
    if ((icon + 1) * 32 > size) return;
    const uint8_t* bits = HandleData<uint8_t>(handle_) + icon * 32;
    SetPortForeRGB(dimmed ? kDimmedIcon : kListBlack);
    for (int y = 0; y < 14; ++y) {
      const int sy = y * 16 / 14;
      const uint16_t row = uint16_t(bits[sy * 2] << 8 | bits[sy * 2 + 1]);
      int runStart = -1;
      // Runs of set pixels are painted as one rectangle. The extra pass at x 14 counts as off,
      // which closes a run that reaches the right edge.
      for (int x = 0; x <= 14; ++x) {
        const bool on = x < 14 && (row & (0x8000 >> (x * 16 / 14))) != 0;
        if (on && runStart < 0) runStart = x;
        if (!on && runStart >= 0) {
          PaintRectWithForeColor({int16_t(topLeft.v + y), int16_t(topLeft.h + runStart), int16_t(topLeft.v + y + 1),
                                  int16_t(topLeft.h + x)});
          runStart = -1;
        }
      }
    }
  }

 private:
  MemoryHandle handle_ = nullptr;
};

void SetListFont(uint8_t style) {
  SetPortFontNumber(kUIFontNumber);
  SetPortTextSize(kListTextSize);
  SetPortTextStyle(style);
}

}  // namespace

TRowListView::~TRowListView() {
  // Whichever of the list and its bar goes first unlinks the other.
  if (iconBar_ != nullptr && iconBar_->RowList() == this) iconBar_->SetRowList(nullptr);
  // The highlight belongs to another window, so it has to be taken off if the list goes away
  // during a drag.
  if (highlighted_ != nullptr && highlighted_->ImageWindow() != nullptr)
    highlighted_->ImageWindow()->SetDropHighlight(false);
}

// ---------------------------------------------------------------------------
// Rows and geometry

void TRowListView::SetSource(TView* source) {
  // With no source set, the list follows the active image view, which RecomputeRows looks up anew
  // at each call.
  setSource_ = source;
  RecomputeRows();
  ForceRedraw();
}

// Must run before the geometry methods are used, since they read the cached row count and
// thumbnail size. A list without a source has no rows, and a negative count is taken as none.
void TRowListView::RecomputeRows() {
  source_ = setSource_ != nullptr ? setSource_ : static_cast<TView*>(ActiveImageView());
  rowCount_ = source_ != nullptr ? std::max<int16_t>(CountRows(), 0) : 0;
  thumbnailSize_ = GetThumbnailSize();
  hasThumbnails_ = HasThumbnails();
  if (TScroller* scroller = GetScroller(true)) {
    const LongPoint unit{RowHeight(), 0};
    if (!(scroller->ScrollUnit() == unit)) scroller->SetScrollUnits(unit, scroller->OptionB(), scroller->OptionA());
  }
  // The frame follows the rows, so that the scroller knows how far to go.
  LongRect wanted;
  GetFrameVirtual(wanted);
  const LongRect frame = GetFrame();
  // Draw comes through here as well, so the frame is set without redraw: with it, SetFrame would
  // update the window in the middle of a drawing. The qualified call also bypasses overrides.
  if (wanted.bottom != frame.bottom) TRowListView::SetFrame(wanted, false);
}

// Thumbnails 30 high give rows of 34, plus 1 for the separator line, 35 in all. Heights up to 12
// fall back to 16, which just holds the text band.
int16_t TRowListView::RowHeight() const {
  const int16_t height = thumbnailSize_.v > 12 ? int16_t(thumbnailSize_.v + 4) : int16_t(16);
  return int16_t(height + (hasThumbnails_ ? 1 : 0));
}

LongRect TRowListView::GetRowRect(int16_t row, bool withSeparator) const {
  const int32_t height = RowHeight();
  LongRect r{row * height, 0, row * height + height, GetSize().h};
  // The separator is the row's last pixel line: at height 35, row 2 spans 70 to 105, and 70 to 104
  // without it.
  if (!withSeparator && hasThumbnails_) r.bottom -= 1;
  return r;
}

// A band five pixels high, easier to hit than the line itself. At height 35 the band under row 0
// runs from 32 to 37, with the separator line at 34 in its middle.
LongRect TRowListView::GetSeparatorRect(int16_t row) const {
  const int32_t boundary = (row + 1) * int32_t(RowHeight());
  return {boundary - 3, 0, boundary + 2, GetSize().h};
}

LongRect TRowListView::GetThumbnailRect(int16_t row, int16_t thumbnail) {
  const LongRect content = GetRowRect(row, false);
  // Thumbnails are numbered from 1 and stand two pixels apart, so with a width of 30 the second
  // starts 32 to the right of the first.
  const int32_t left = kRowIconColumnWidth * iconColumns_ + 3 + (thumbnail - 1) * (thumbnailSize_.h + 2);
  const int32_t top = (content.top + content.bottom - thumbnailSize_.v) / 2;
  return {top, left, top + thumbnailSize_.v, left + thumbnailSize_.h};
}

// Uses markWidth_, so ComputeMarkWidth has to run first for marked rows. Two thumbnails 30 wide
// move the text 2 * 32 + 1 + 2 = 67 pixels past the icon columns. In a narrow list the right side
// can end up left of the left one; DrawRowText allows for that.
LongRect TRowListView::GetTextRect(int16_t row) {
  const LongRect content = GetRowRect(row, false);
  int32_t left = kRowIconColumnWidth * iconColumns_;
  const int16_t thumbnails = CountThumbnails(row);
  if (thumbnails > 0) left += thumbnails * (thumbnailSize_.h + 2) + 1;
  left += 2;
  int32_t right = content.right - 5;
  if (GetRowMark(row) != 0) right -= markWidth_;
  const int32_t top = (content.top + content.bottom - kTextBandHeight) / 2;
  return {top, left, top + kTextBandHeight, right};
}

void TRowListView::SetFrame(const LongRect& rect, bool redraw) {
  TView::SetFrame(rect, redraw);
  if (redraw) UpdateWindowNow();
}

void TRowListView::GetFrameVirtual(LongRect& rect) const {
  rect = GetFrame();
  int32_t height = rowCount_ * int32_t(RowHeight());
  // The frame is at least as high as the superview, so the empty space under a short list still
  // belongs to it and clicks there reach ClickBelowRows.
  if (const TView* super = GetSuperview()) height = std::max(height, super->GetSize().v);
  rect.bottom = rect.top + height;
}

// Text can only be measured with a port set. An offscreen drawing in progress keeps its port;
// otherwise the view's own port is tried, then the scratch port. False means that no port was
// found, and callers then return without measuring.
bool TRowListView::FocusForMeasuring() {
  if (GetCurrentPort() != nullptr && DrawingOffscreen()) return true;
  if (FocusDrawing()) return true;
  if (ScratchPort() == nullptr) return false;
  SetCurrentPort(ScratchPort());
  return true;
}

int16_t TRowListView::ComputeMarkWidth() {
  int16_t width = 0;
  bool any = false;
  const std::string prefix = GetAppString(kMarkPrefixItem);
  if (!FocusForMeasuring()) return markWidth_ = 0;
  SetListFont(0);
  for (int16_t row = 0; row < rowCount_; ++row) {
    const uint8_t mark = GetRowMark(row);
    if (mark == 0) continue;
    any = true;
    CountedString text(prefix);
    text.Append(std::string(1, char(mark)));
    width = std::max<int16_t>(width, int16_t(MeasureCountedString(text) + 5));
  }
  // All marked rows share the widest mark's width, at least 24, so that the marks line up. A list
  // without marks reserves nothing.
  markWidth_ = any ? std::max<int16_t>(24, width) : 0;
  return markWidth_;
}

LongPoint TRowListView::GetPreferredSize() {
  RecomputeRows();
  ComputeMarkWidth();
  if (!FocusForMeasuring()) return {rowCount_ * int32_t(RowHeight()), 0};
  int32_t width = 0;
  for (int16_t row = 0; row < rowCount_; ++row) {
    CountedString name;
    GetRowName(row, name);
    const uint8_t style = GetRowTextStyle(row);
    SetListFont(style);
    // The 7 is the gap of 2 before the text and the margin of 5 after it in GetTextRect. A plain
    // name 60 wide, with no columns, mark or thumbnails, asks for 67, and its text rectangle then
    // runs from 2 to 62.
    int32_t w = MeasureCountedString(name) + kRowIconColumnWidth * iconColumns_ + 7;
    // DrawRowText holds back the same 4 pixels for styled text; without them a styled name would
    // be cut at the preferred width.
    if (style != 0) w += 4;
    if (GetRowMark(row) != 0) w += markWidth_;
    const int16_t thumbnails = CountThumbnails(row);
    if (hasThumbnails_ && thumbnails > 0) w += thumbnails * (thumbnailSize_.h + 2) + 1;
    width = std::max(width, w);
  }
  SetListFont(0);
  return {rowCount_ * int32_t(RowHeight()), width};
}

// ---------------------------------------------------------------------------
// Drawing

void TRowListView::DrawColumnLines(const LongRect& rect) {
  SetPortForeRGB(kListBlack);
  for (int16_t k = 0; k < iconColumns_; ++k) {
    // Column icons cover offsets 1 to 15 of their column, so the line at offset 15 lies directly
    // to their right.
    const int32_t h = kRowIconColumnWidth * k + 15;
    FillShortRectWithPattern(RectToWindowShortRect({rect.top, h, rect.bottom, h + 1}), OutlinePattern(4));
  }
}

void TRowListView::Draw(const LongRect& update) {
  RecomputeRows();
  Rgb48Color face;
  GetButtonFaceRGB(face);
  SetPortBackRGB(face);
  FillShortRectWithBackColor(RectToWindowShortRect(update));
  DrawColumnLines(update);
  SetListFont(0);
  // Has to come before the rows, whose text rectangles are shortened by this width.
  ComputeMarkWidth();
  for (int16_t row = 0; row < rowCount_; ++row) {
    const LongRect full = GetRowRect(row, true);
    if (full.Intersect(update).IsEmpty()) continue;
    DrawRow(row, update);
  }
  // DrawRow leaves its own fill as the background colour, white or light grey for a highlighted
  // row, so the port is set back after the last one.
  SetPortBackRGB(face);
  SetPortForeRGB(kListBlack);
  SetListFont(0);
}

void TRowListView::DrawRow(int16_t row, const LongRect& update) {
  Rgb48Color fill;
  GetButtonFaceRGB(fill);
  LongRect content = GetRowRect(row, true);
  if (hasThumbnails_) {
    const LongRect line{content.bottom - 1, content.left, content.bottom, content.right};
    SetPortForeRGB(kListBlack);
    SetPortBackRGB(fill);
    switch (GetSeparatorStyle(row)) {
      case 1:
        FillShortRectWithPattern(RectToWindowShortRect(line), OutlinePattern(2));
        break;
      case 2: {
        PenState pen;
        SavePortPenState(pen);
        // Pen mode and pattern would otherwise carry over into later pen drawing, so the state is
        // saved and restored around this line.
        SetPortPenMode(9);
        SetPortPenPattern(OutlinePattern(3));
        PaintShortRectWithPen(RectToWindowShortRect(line));
        RestorePortPenState(pen);
        break;
      }
      default:
        FillShortRectWithPattern(RectToWindowShortRect(line), OutlinePattern(1));
        break;
    }
    content.bottom -= 1;
  }
  bool dimmed = false;
  if (IsRowHighlighted(row, dimmed)) {
    fill = dimmed ? kListLightGrey : kListWhite;
    LongRect inner = content;
    inner.Inset(1, 1);
    SetPortForeRGB(fill);
    PaintRectWithForeColor(RectToWindowShortRect(inner));
    // The highlight has just been painted over the column lines drawn by Draw, so this row's part
    // of them is drawn again.
    DrawColumnLines(content.Intersect(update));
  }
  SetPortForeRGB(kListBlack);
  // The highlight may have changed the fill, so the background is set again for the text and icons
  // that follow.
  SetPortBackRGB(fill);

  const LongRect textRect = GetTextRect(row);
  DrawRowText(row, textRect);

  if (const uint8_t mark = GetRowMark(row); mark != 0) {
    CountedString text(GetAppString(kMarkPrefixItem));
    text.Append(std::string(1, char(mark)));
    SetListFont(0);
    const LongRect markRect{textRect.top, content.right - markWidth_, textRect.bottom, content.right};
    DrawTextInShortRectStyled(text.Text(), text.Length(), RectToWindowShortRect(markRect), 0, false, false, false);
  }

  ColumnIcons icons;
  for (int16_t k = 0; k < iconColumns_; ++k) {
    bool iconDimmed = false;
    const int16_t icon = GetColumnIcon(row, k, iconDimmed);
    if (icon == kNoColumnIcon) continue;
    // The 14-pixel icon is centred in the 16-pixel text band: in a row with 34 pixels of content
    // the band starts at 9 and the icon covers 10 to 24.
    const ShortRect at = RectToWindowShortRect(
        {textRect.top + 1, kRowIconColumnWidth * k + 1, textRect.top + 15, kRowIconColumnWidth * k + 15});
    icons.Draw(icon, {at.top, at.left}, iconDimmed);
  }
  SetPortForeRGB(kListBlack);

  DrawThumbnails(row);
  SetPortForeRGB(kListBlack);
  SetPortBackRGB(fill);
}

void TRowListView::DrawRowText(int16_t row, const LongRect& textRect) {
  CountedString name;
  GetRowName(row, name);
  uint8_t style = GetRowTextStyle(row);
  bool underlineByHand = false;
  // For double-byte scripts the underline is taken out of the font style and painted as a line
  // after the text.
  if (IsDoubleByteScript() && (style & kRowTextUnderline)) {
    style = uint8_t(style & ~kRowTextUnderline);
    underlineByHand = true;
  }
  SetListFont(style);
  const int32_t room = style == 0 ? textRect.right - textRect.left : textRect.right - textRect.left - 4;
  // A name that is too wide is first condensed and then truncated to the room left. A list
  // narrower than its columns and margins gives negative room, which is raised to 0.
  if (MeasureCountedString(name) > room) {
    style |= kRowTextCondensed;
    SetListFont(style);
    TruncateStringToWidth(name, int(std::max<int32_t>(room, 0)));
  }
  const ShortRect r = RectToWindowShortRect(textRect);
  DrawTextInShortRectStyled(name.Text(), name.Length(), r, 0, false, false, false);
  if (underlineByHand) {
    // Measured again after truncation, so the line ends where the drawn text does.
    const int16_t width = MeasureCountedString(name);
    SetPortForeRGB(kListBlack);
    PaintRectWithForeColor({int16_t(r.top + 12), r.left, int16_t(r.top + 13), int16_t(r.left + width)});
  }
  SetListFont(0);
}

void TRowListView::DrawRowThumbnails(int16_t row) {
  // Runs outside a window update, so the view has to be focused and the rows counted afresh; the
  // row may be gone by now.
  if (!FocusDrawing()) return;
  RecomputeRows();
  if (row >= 0 && row < rowCount_) DrawThumbnails(row);
}

void TRowListView::DrawThumbnails(int16_t row) {
  const int16_t thumbnails = CountThumbnails(row);
  for (int16_t t = 1; t <= thumbnails; ++t) {
    const LongRect r = GetThumbnailRect(row, t);
    DrawThumbnail(row, t, RectToWindowShortRect(r));
    if (!IsThumbnailFramed(row, t)) continue;
    LongRect frame = r;
    // The frame reaches two pixels beyond the picture, which is both the pen's width and the gap
    // between neighbouring thumbnails.
    frame.Inset(-2, -2);
    PenState pen;
    SavePortPenState(pen);
    SetPortForeRGB(kListBlack);
    SetPortPenPattern(kSolidForePattern);
    SetPortPenSize(2, 2);
    FrameShortRect(RectToWindowShortRect(frame));
    RestorePortPenState(pen);
  }
}

void TRowListView::InvalidateRowThumbnails(int16_t row) {
  RecomputeRows();
  if (row < 0 || row >= rowCount_) return;
  const int16_t thumbnails = CountThumbnails(row);
  for (int16_t t = 1; t <= thumbnails; ++t) InvalidateRect(GetThumbnailRect(row, t));
}

void TRowListView::UpdateWindowNow() {
  if (TWindow* window = GetWindow()) window->UpdateNow();
}

// ---------------------------------------------------------------------------
// Coordinates

LongPoint TRowListView::ScreenToLocal(ShortPoint screenPoint) { return ScreenToLocalOf(this, screenPoint); }

LongPoint TRowListView::ScreenToLocalOf(TView* view, ShortPoint screenPoint) {
  // The conversion works in the current port, so the view is focused first. It stays focused
  // afterwards, which matters when the view is the icon bar.
  view->FocusDrawing();
  ShortPoint p = screenPoint;
  ScreenPointToLocal(p);
  return view->WindowToLocalPoint(p.Packed());
}

int16_t TRowListView::RowUnder(LongPoint point) const {
  // Negative positions are refused before the division, which rounds toward zero: -5 / 35 would
  // name row 0.
  if (point.v < 0 || point.h < 0 || point.h >= GetSize().h) return kRowNowhere;
  const int32_t row = point.v / RowHeight();
  return row < rowCount_ ? int16_t(row) : kRowNowhere;
}

// Finds the drop target under a screen point: first the rows, then the icons of the bar, then
// whether the point is in the palette window at all. Rows count only inside the visible part of
// the list.
int16_t TRowListView::RowAt(ShortPoint screenPoint, int16_t draggedRow) {
  if (FocusDrawing()) {
    const LongPoint local = ScreenToLocal(screenPoint);
    if (GetVisibleRect().ContainsPoint(local)) {
      const int32_t half = RowHeight() / 2;
      for (int16_t row = 0; row < rowCount_; ++row) {
        LongRect r = GetRowRect(row, true);
        // During a drag the row boundaries move half a row away from the dragged one, so a
        // neighbour becomes the target only past its middle. At height 35, dragging row 2 makes it
        // answer for 53 to 122, row 1 for 18 to 53 and row 3 for 122 to 157, with no gap or
        // overlap.
        if (draggedRow >= 0 && draggedRow < rowCount_) {
          if (row == draggedRow) {
            r.top -= half;
            r.bottom += half;
          } else if (row < draggedRow) {
            r.top -= half;
            r.bottom -= half;
          } else {
            r.top += half;
            r.bottom += half;
          }
        }
        if (r.ContainsPoint(local)) return row;
      }
    }
  }
  if (iconBar_ != nullptr && iconBar_->FocusDrawing()) {
    const LongPoint local = ScreenToLocalOf(iconBar_, screenPoint);
    const int16_t icon = iconBar_->IconAt(local);
    // Icon 0 becomes -1 and icon 2 becomes -3; DrawTargetFeedback turns the number back the same
    // way.
    if (icon >= 0) return int16_t(-1 - icon);
  }
  TWindow* window = GetWindow();
  RECT frame{};
  if (window != nullptr && GetWindowRect(window->PortWindow(), &frame) && screenPoint.h >= frame.left &&
      screenPoint.h < frame.right && screenPoint.v >= frame.top && screenPoint.v < frame.bottom)
    return kRowNowhere;
  return kRowOutsidePalette;
}

void TRowListView::ScrollToRow(int16_t row) {
  if (row < 0) return;
  const LongRect r = GetRowRect(row, true);
  ScrollRectIntoView(r, r.Size(), true);
  // Scrolled pixels are brought up to date at once, since drag feedback is inverted on top of what
  // is on the screen.
  UpdateWindowNow();
}

// ---------------------------------------------------------------------------
// Clicks

bool TRowListView::HandleMouseDown(LongPoint point, void* eventData, int32_t) {
  EventRecord event;
  if (eventData != nullptr) event = *static_cast<EventRecord*>(eventData);
  RecomputeRows();
  // Only the lines between two rows can be hit, so the one under the last row is left out. With
  // the Alt key down but no clickable separator at the point, the press is handled as an ordinary
  // one.
  if ((event.modifiers & kAltModifier) && rowCount_ > 1) {
    for (int16_t row = 0; row <= rowCount_ - 2; ++row) {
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
    // Forgetting the row keeps a press here from forming half of a double click on a row.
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
    // Each thumbnail owns a slot of its width plus 2: at width 30, a point 40 past the columns
    // gives 1 + 40 / 32 = 2. A slot beyond the row's thumbnails counts as the text, number 0.
    const int32_t t = 1 + (point.h - columnsWidth) / (thumbnailSize_.h + 2);
    if (t <= CountThumbnails(row)) thumbnail = int16_t(t);
  }
  // The click count alone is not enough: two quick clicks on different rows are handled as two
  // single ones.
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
      // While the pointer is beside the column the last row stays current, and coming back
      // continues from there.
      if (local.h >= left && local.h < left + kRowIconColumnWidth && rowCount_ > 0) {
        // Above or below the list the first or last row counts: with 4 rows of 35, a point at 200
        // gives 5, limited to 3.
        const int16_t under = int16_t(std::clamp<int32_t>(local.v / RowHeight(), 0, rowCount_ - 1));
        if (under != current) {
          ColumnDragTo(row, under, column);
          current = under;
        }
      }
      UpdateWindowNow();
      // Tested at the end, so the row under the release point is still handled.
      if (step.released) break;
    }
  }
  EndColumnTracking();
  UpdateWindowNow();
}

// On rows the marks are inverted, so a second call with the same arguments removes them and the
// flag is not consulted. On an icon the flag selects which of two glyph styles is drawn.
void TRowListView::DrawTargetFeedback(int16_t target, int16_t dragged, bool upward, bool on) {
  if (target == kRowNowhere || target == kRowOutsidePalette) return;
  if (target < 0) {
    if (iconBar_ == nullptr || !iconBar_->FocusDrawing()) return;
    const int16_t icon = int16_t(-1 - target);
    const LongRect cell = iconBar_->IconCellRect(icon);
    DrawCenteredGlyph(iconBar_->GetIconGlyph(icon), iconBar_->RectToWindowShortRect(cell), on ? 3 : 4);
    // The list is focused again, because the glyph was drawn in the icon bar.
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
  // With the boundary at 70 the two lines fall on 69 and 71 in a list with thumbnails, and on 69
  // and 70 in one without.
  const int32_t first = boundary - 1;
  const int32_t second = boundary + separator;
  InvertShortRect(RectToWindowShortRect({first, 3, first + 1, width - 3}));
  InvertShortRect(RectToWindowShortRect({second, 3, second + 1, width - 3}));
  // The ends taper inward, 7, 5 and 3 pixels high for lines at 69 and 71. They take up the three
  // columns that the lines leave free at each side, since a pixel inverted twice would vanish.
  for (int32_t step = 0; step < 3; ++step) {
    const int32_t reach = 3 - step;
    InvertShortRect(RectToWindowShortRect({first - reach + 1, step, second + reach, step + 1}));
    InvertShortRect(RectToWindowShortRect({first - reach + 1, width - 1 - step, second + reach, width - step}));
  }
  const int16_t below = upward ? target : int16_t(target + 1);
  if (hasThumbnails_ && below < rowCount_ && GetSeparatorStyle(below) == 2)
    InvertShortRect(RectToWindowShortRect({first - 1, 3, first, width - 3}));
}

// Keeps the rectangle's size and only moves it: its top left corner is taken to client coordinates
// by the port origin, then to the screen by the window.
ShortRect TRowListView::ScreenRectOf(TView* view, const LongRect& rect) {
  ShortRect r = view->RectToWindowShortRect(rect);
  const ShortPoint origin = view->GetPortOrigin();
  POINT topLeft{r.left - origin.h, r.top - origin.v};
  if (TWindow* window = view->GetWindow()) ClientToScreen(window->PortWindow(), &topLeft);
  return r.OffsetCopy({int16_t(topLeft.y - r.top), int16_t(topLeft.x - r.left)});
}

// The previous outline must be off the screen before this is called, as its position is
// overwritten here and could no longer be erased. TrackRow hides it first.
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
    ShortRect limits = ScreenRectOf(this, GetVisibleRect());
    if (iconBar_ != nullptr && iconBar_->FocusDrawing()) {
      LongRect bar = iconBar_->GetVisibleRect();
      bar.right -= 15;
      if (!bar.IsEmpty()) limits = limits.Union(ScreenRectOf(iconBar_, bar));
      FocusDrawing();
    }
    const ShortRect before = r;
    PinRectInside(r, {limits.top, limits.left}, {limits.bottom, limits.right});
    // Pinning may have moved the row outline, and the thumbnail outline follows by the same
    // distance to keep its place within it.
    if (!t.IsEmpty()) t = t.OffsetCopy({int16_t(r.top - before.top), int16_t(r.left - before.left)});
  }
  outline_ = r;
  outlineThumbnail_ = t;
  XorOutline();
  SetDropHighlightAt(pointer, row, thumbnail);
}

void TRowListView::HideDragOutline() {
  // An empty outline means that nothing is on the screen; toggling it again would leave a stray
  // frame.
  if (outline_.IsEmpty()) return;
  XorOutline();
  outline_ = {};
  outlineThumbnail_ = {};
}

// Drawing and erasing are the same call, so outline_ and outlineThumbnail_ must not change between
// the two. It draws on the desktop port, which lets the outline leave the palette, and then puts
// the previous port back.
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
    // An image window is highlighted only if its view would take the drop; anywhere else the
    // highlight is cleared.
    TRasterView* view = window->RasterView();
    if (view != nullptr && CanDropRowOnDocument(row, thumbnail, view)) target = view;
  }
  SetHighlightedView(target);
}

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

// Follows a press on a row until the button is released, ending in a click, a drop or nothing.
// Each pass erases the outline, draws it at the new point, finds the target there and, if that
// changed, moves the feedback.
void TRowListView::TrackRow(int16_t row, int16_t thumbnail, const EventRecord& event) {
  RecomputeRows();
  bool draggable = false;
  // A row can be dragged if at least one other row or bar icon would take it; the space outside
  // the palette is not asked about here. Without a possible drag or click the press ends at once.
  for (int16_t r = 0; r < rowCount_ && !draggable; ++r) draggable = r != row && CanDropRow(row, thumbnail, r);
  if (iconBar_ != nullptr)
    for (int16_t i = 0; i < iconBar_->GetIconCount() && !draggable; ++i)
      draggable = int16_t(-1 - i) != row && CanDropRow(row, thumbnail, int16_t(-1 - i));
  const bool clickable = IsRowClickable(row);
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
  // The target and direction are remembered because removing an inverted mark needs exactly the
  // arguments that drew it.
  auto showFeedback = [&](int16_t of) {
    shown = kRowNowhere;
    if (of == kRowNowhere || of == kRowOutsidePalette || (of == row && !dragging && quietPress)) return;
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
    // Sideways movement does not count. Pressed at 100, the drag starts at 96 or 104, not at 97 or
    // 103.
    if (draggable && !dragging && std::abs(step.pointer.v - start.v) > kDragSlop) {
      // The press mark goes before dragging is set and is shown again after it, since a quiet
      // press has no mark but a drag does.
      removeFeedback();
      dragging = true;
      draggedRow_ = row;
      if (iconBar_ != nullptr) {
        iconBar_->SetDragState(row, thumbnail);
        FocusDrawing();
      }
      SetCursorFromId(kRowDragCursor);
      showFeedback(target);
    } else {
      HideDragOutline();
    }
    showOutline(step.pointer);
    int16_t next = RowAt(step.pointer, dragging ? row : kRowNowhere);
    // The row itself counts only if it is clickable, another target only during a drag and if it
    // accepts the row. What remains is reduced to outside the palette or nowhere.
    if (!((next == row && clickable) || (dragging && next != row && CanDropRow(row, thumbnail, next))))
      next = next == kRowOutsidePalette ? kRowOutsidePalette : kRowNowhere;
    if (next == kRowOutsidePalette && !CanDropRow(row, thumbnail, kRowOutsidePalette)) next = kRowNowhere;
    if (next != target) {
      // Outline and feedback must be gone before a scroll, which would carry the inverted pixels
      // along with the rows.
      HideDragOutline();
      removeFeedback();
      const bool offRows = next == kRowNowhere || next == kRowOutsidePalette;
      if (dragging && offRows && rowCount_ > 0) {
        // Held above or below the list: one row further, scrolled into view.
        const ShortRect visible = ScreenRectOf(this, GetVisibleRect());
        const bool besideList = step.pointer.h >= visible.left && step.pointer.h < visible.right;
        const int16_t from = target >= 0 ? target : row;
        // With 5 rows, target 2 and the pointer below the list, the target becomes 3. On the next
        // pass the pointer again gives no row, which differs from 3, so the list moves on one row
        // per pass until it reaches row 4.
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

  // Dragging a row away and back to its own place also ends here, as a click with the release's
  // point and modifiers.
  if (target == row) {
    if (thumbnail == 0)
      ClickRow(row, release);
    else
      ClickThumbnail(row, thumbnail, release);
  } else if (target != kRowNowhere && CanDropRow(row, thumbnail, target)) {
    DropRow(row, thumbnail, target, release);
  }
  draggedRow_ = -1;
  UpdateWindowNow();
}

// ---------------------------------------------------------------------------
// Cursor

void TRowListView::ApplyCursor(LongPoint point, PortRegion*) {
  RecomputeRows();
  // Uses the tests of HandleMouseDown in the same order, so the cursor announces what a press
  // would do. A separator whose cursor is 0 falls through to the row under the point.
  if (QueryAltKeyState()) {
    for (int16_t row = 0; row <= rowCount_ - 2; ++row)
      if (GetSeparatorRect(row).ContainsPoint(point) && IsSeparatorClickable(row)) {
        if (const int16_t cursor = GetSeparatorCursor(row); cursor != 0) {
          SetCursorFromId(cursor);
          return;
        }
      }
  }
  const int16_t row = RowUnder(point);
  if (row >= 0 && IsRowClickable(row)) {
    SetCursorFromId(kClickableRowCursor);
    return;
  }
  SetCursorFromRecord(kArrowCursorRecord);
}
