/*
 * Lays out, measures and draws a scrolling list of equally high rows made of icon columns,
 * thumbnails, a name and an optional mark, and turns points into rows. RecomputeRows reads the
 * source, the row count and the thumbnail size into members; drawing, measuring and the cursor
 * code call it first, and the geometry methods rely on those cached values. Text rectangles also
 * depend on the shared mark width, so ComputeMarkWidth has to run before rows are drawn. Row codes
 * from 0 up are rows, and RowAt adds negative codes for the linked icon bar's icons and for places
 * outside both.
 */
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

constexpr Rgb48Color kListWhite{0xFFFF, 0xFFFF, 0xFFFF};
constexpr Rgb48Color kListLightGrey{0xDFDF, 0xDFDF, 0xDFDF};
constexpr Rgb48Color kListBlack{0, 0, 0};
constexpr Rgb48Color kDimmedIcon{0x7F7F, 0x7F7F, 0x7F7F};
constexpr int16_t kUIFontNumber = 999;
constexpr int16_t kListTextSize = 9;
// Name, mark and column icons share a band of this height, centred in the row, so they stay level
// beside tall thumbnails.
constexpr int16_t kTextBandHeight = 16;
// The mark before a row's mark character (the shortcut key word).
constexpr uint16_t kMarkPrefixItem = 16;
// The column icons: 16 x 16 one-bit pictures of 32 bytes each, drawn
// scaled into 14 x 14 pixels.
class ColumnIcons {
 public:
  ColumnIcons() {
    // If loading fails, the null handle makes Draw do nothing and leaves the destructor nothing to
    // release.
    if (GetResourceChecked(FourCC("SICN"), kRowColumnIconsId, handle_) != 0) handle_ = nullptr;
  }
  ~ColumnIcons() {
    if (handle_ != nullptr) ReleaseResourceChecked(handle_);
  }
  // A copy would release the same handle a second time.
  ColumnIcons(const ColumnIcons&) = delete;
  ColumnIcons& operator=(const ColumnIcons&) = delete;

  void Draw(int16_t icon, ShortPoint topLeft, bool dimmed) const {
    if (handle_ == nullptr || icon < 0) return;
    const int32_t size = GetHandleLogicalSize(handle_);
    // Skips an icon that would run past the resource's end: 96 bytes hold icons 0 to 2, and icon 3
    // would need 128.
    if ((icon + 1) * 32 > size) return;
    const uint8_t* bits = HandleData<uint8_t>(handle_) + icon * 32;
    SetPortForeRGB(dimmed ? kDimmedIcon : kListBlack);
    for (int y = 0; y < 14; ++y) {
      const int sy = y * 16 / 14;
      const uint16_t row = uint16_t(bits[sy * 2] << 8 | bits[sy * 2 + 1]);
      int runStart = -1;
      // Runs one step past the last pixel, where `on` is false, so that a run touching the right
      // edge is painted too.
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

// Measuring and drawing both set the font here, which keeps measured widths true for the drawn
// text.
void SetListFont(uint8_t style) {
  SetPortFontNumber(kUIFontNumber);
  SetPortTextSize(kListTextSize);
  SetPortTextStyle(style);
}

}  // namespace

TRowListView::~TRowListView() {
  // Whichever of the list and its bar goes first unlinks the other.
  if (iconBar_ != nullptr && iconBar_->RowList() == this) iconBar_->SetRowList(nullptr);
  // Keeps an image window from staying highlighted when the list goes away during a drag.
  if (highlighted_ != nullptr && highlighted_->ImageWindow() != nullptr)
    highlighted_->ImageWindow()->SetDropHighlight(false);
}

// ---------------------------------------------------------------------------
// Rows and geometry

void TRowListView::SetSource(TView* source) {
  // Kept apart from source_, which RecomputeRows derives anew on each call. Setting null lets the
  // list follow the active image view again.
  setSource_ = source;
  RecomputeRows();
  ForceRedraw();
}

// Refreshes the cached state and fits scroller and frame to it. The thumbnail members must be set
// before RowHeight is used below.
void TRowListView::RecomputeRows() {
  source_ = setSource_ != nullptr ? setSource_ : static_cast<TView*>(ActiveImageView());
  // CountRows is asked only when there is a source, and a negative answer counts as no rows.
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
  // Passing false matters: with a redraw SetFrame would update the window at once, and this code
  // also runs inside Draw.
  if (wanted.bottom != frame.bottom) TRowListView::SetFrame(wanted, false);
}

// Thumbnails get 4 spare pixels, and 16 is the least height, so dividing by the result is
// possible. Thumbnails 32 high give 36, plus 1 for the separator line, 37 in all; 12 high gives 16
// + 1.
int16_t TRowListView::RowHeight() const {
  const int16_t height = thumbnailSize_.v > 12 ? int16_t(thumbnailSize_.v + 4) : int16_t(16);
  return int16_t(height + (hasThumbnails_ ? 1 : 0));
}

// The separator is the row's last pixel line. At a height of 37, row 2 spans 74 to 111 with it and
// 74 to 110 without.
LongRect TRowListView::GetRowRect(int16_t row, bool withSeparator) const {
  const int32_t height = RowHeight();
  LongRect r{row * height, 0, row * height + height, GetSize().h};
  if (!withSeparator && hasThumbnails_) r.bottom -= 1;
  return r;
}

// A clickable band of 5 pixels around the line below the row. At a height of 37, row 0 gives 34 up
// to 39, two pixels on either side of the line at 36.
LongRect TRowListView::GetSeparatorRect(int16_t row) const {
  const int32_t boundary = (row + 1) * int32_t(RowHeight());
  return {boundary - 3, 0, boundary + 2, GetSize().h};
}

LongRect TRowListView::GetThumbnailRect(int16_t row, int16_t thumbnail) {
  const LongRect content = GetRowRect(row, false);
  // Thumbnails count from 1 and stand 2 pixels apart; HandleMouseDown divides by the same step, so
  // the two must change together.
  const int32_t left = kRowIconColumnWidth * iconColumns_ + 3 + (thumbnail - 1) * (thumbnailSize_.h + 2);
  const int32_t top = (content.top + content.bottom - thumbnailSize_.v) / 2;
  return {top, left, top + thumbnailSize_.v, left + thumbnailSize_.h};
}

LongRect TRowListView::GetTextRect(int16_t row) {
  const LongRect content = GetRowRect(row, false);
  int32_t left = kRowIconColumnWidth * iconColumns_;
  const int16_t thumbnails = CountThumbnails(row);
  // Two thumbnails 32 wide take 2 * 34 + 1 = 69 pixels, and the name starts 2 further on.
  if (thumbnails > 0) left += thumbnails * (thumbnailSize_.h + 2) + 1;
  left += 2;
  int32_t right = content.right - 5;
  // Uses the width last set by ComputeMarkWidth, and gives the space away only in rows that have a
  // mark.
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
  // At least as high as the superview, so the empty space below the last row belongs to the list
  // and clicks there reach it.
  if (const TView* super = GetSuperview()) height = std::max(height, super->GetSize().v);
  rect.bottom = rect.top + height;
}

// Text can be measured only with a port set. An offscreen drawing in progress keeps its port;
// otherwise the view's own focus is tried, then the scratch port. The port chosen stays current
// after the call.
bool TRowListView::FocusForMeasuring() {
  if (GetCurrentPort() != nullptr && DrawingOffscreen()) return true;
  if (FocusDrawing()) return true;
  if (ScratchPort() == nullptr) return false;
  SetCurrentPort(ScratchPort());
  return true;
}

// Finds one width for the marks of all rows, so that they line up. It is 0 when no row has a mark
// or no port is available.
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
  // A widest mark of 15 pixels gives 20 with its spare 5 and is raised to 24; one of 30 gives 35.
  markWidth_ = any ? std::max<int16_t>(24, width) : 0;
  return markWidth_;
}

LongPoint TRowListView::GetPreferredSize() {
  RecomputeRows();
  ComputeMarkWidth();
  // Without a port the height is still right, and the width is reported as 0.
  if (!FocusForMeasuring()) return {rowCount_ * int32_t(RowHeight()), 0};
  int32_t width = 0;
  for (int16_t row = 0; row < rowCount_; ++row) {
    CountedString name;
    GetRowName(row, name);
    const uint8_t style = GetRowTextStyle(row);
    SetListFont(style);
    // The 7 is the 2 pixels before the name and the 5 after it in GetTextRect. The terms here must
    // match that method and DrawRowText, or names would be cut short at the preferred width.
    int32_t w = MeasureCountedString(name) + kRowIconColumnWidth * iconColumns_ + 7;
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
    // The line takes pixel 15 of the column, just right of the icon, which covers pixels 1 to 14.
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
  // Has to come before the rows, since GetTextRect and the mark's rectangle use its result.
  ComputeMarkWidth();
  for (int16_t row = 0; row < rowCount_; ++row) {
    const LongRect full = GetRowRect(row, true);
    if (full.Intersect(update).IsEmpty()) continue;
    DrawRow(row, update);
  }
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
    // From here on the row is treated without its separator, so the highlight does not paint over
    // the line.
    content.bottom -= 1;
  }
  bool dimmed = false;
  if (IsRowHighlighted(row, dimmed)) {
    fill = dimmed ? kListLightGrey : kListWhite;
    LongRect inner = content;
    inner.Inset(1, 1);
    SetPortForeRGB(fill);
    PaintRectWithForeColor(RectToWindowShortRect(inner));
    // The highlight has just covered the column lines in this row, so they are drawn again,
    // limited to the update area.
    DrawColumnLines(content.Intersect(update));
  }
  SetPortForeRGB(kListBlack);
  // Text is drawn against the row's own fill, which differs from the button face in a highlighted
  // row.
  SetPortBackRGB(fill);

  const LongRect textRect = GetTextRect(row);
  DrawRowText(row, textRect);

  if (const uint8_t mark = GetRowMark(row); mark != 0) {
    CountedString text(GetAppString(kMarkPrefixItem));
    text.Append(std::string(1, char(mark)));
    SetListFont(0);
    // Fills the strip at the right edge that GetTextRect left free for it.
    const LongRect markRect{textRect.top, content.right - markWidth_, textRect.bottom, content.right};
    DrawTextInShortRectStyled(text.Text(), text.Length(), RectToWindowShortRect(markRect), 0, false, false, false);
  }

  ColumnIcons icons;
  for (int16_t k = 0; k < iconColumns_; ++k) {
    bool iconDimmed = false;
    const int16_t icon = GetColumnIcon(row, k, iconDimmed);
    if (icon == kNoColumnIcon) continue;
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
  // In double-byte scripts the underline is taken out of the style and drawn below as a line of
  // its own.
  if (IsDoubleByteScript() && (style & kRowTextUnderline)) {
    style = uint8_t(style & ~kRowTextUnderline);
    underlineByHand = true;
  }
  SetListFont(style);
  // Styled text gets 4 pixels less, the same 4 that GetPreferredSize adds for it.
  const int32_t room = style == 0 ? textRect.right - textRect.left : textRect.right - textRect.left - 4;
  if (MeasureCountedString(name) > room) {
    // A name that is too wide is condensed first and then cut to the room left; a negative room in
    // a very narrow list counts as 0.
    style |= kRowTextCondensed;
    SetListFont(style);
    TruncateStringToWidth(name, int(std::max<int32_t>(room, 0)));
  }
  const ShortRect r = RectToWindowShortRect(textRect);
  DrawTextInShortRectStyled(name.Text(), name.Length(), r, 0, false, false, false);
  if (underlineByHand) {
    // Measured after the truncation, so the line is as long as the text really drawn.
    const int16_t width = MeasureCountedString(name);
    SetPortForeRGB(kListBlack);
    PaintRectWithForeColor({int16_t(r.top + 12), r.left, int16_t(r.top + 13), int16_t(r.left + width)});
  }
  SetListFont(0);
}

void TRowListView::DrawRowThumbnails(int16_t row) {
  if (!FocusDrawing()) return;
  RecomputeRows();
  // The index is checked after the recount, because the caller's row may no longer exist.
  if (row >= 0 && row < rowCount_) DrawThumbnails(row);
}

void TRowListView::DrawThumbnails(int16_t row) {
  const int16_t thumbnails = CountThumbnails(row);
  for (int16_t t = 1; t <= thumbnails; ++t) {
    const LongRect r = GetThumbnailRect(row, t);
    DrawThumbnail(row, t, RectToWindowShortRect(r));
    if (!IsThumbnailFramed(row, t)) continue;
    LongRect frame = r;
    // The frame is grown by the pen's thickness, so it runs in the 2-pixel gap around the
    // thumbnail and not over the picture.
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

// Paints pending changes at once; the tracking loops do not return to the event loop, so feedback
// would otherwise wait for the release.
void TRowListView::UpdateWindowNow() {
  if (TWindow* window = GetWindow()) window->UpdateNow();
}

// ---------------------------------------------------------------------------
// Coordinates

LongPoint TRowListView::ScreenToLocal(ShortPoint screenPoint) { return ScreenToLocalOf(this, screenPoint); }

LongPoint TRowListView::ScreenToLocalOf(TView* view, ShortPoint screenPoint) {
  // The point conversion works on the current port, so the view is focused first. It stays
  // focused, and a caller that passes another view must focus the list again before drawing in it.
  view->FocusDrawing();
  ShortPoint p = screenPoint;
  ScreenPointToLocal(p);
  return view->WindowToLocalPoint(p.Packed());
}

int16_t TRowListView::RowUnder(LongPoint point) const {
  // Negative values are refused before the division, which rounds toward zero and would turn v =
  // -5 into row 0.
  if (point.v < 0 || point.h < 0 || point.h >= GetSize().h) return kRowNowhere;
  const int32_t row = point.v / RowHeight();
  return row < rowCount_ ? int16_t(row) : kRowNowhere;
}

// Finds the drop target under a screen point by asking the list, then the icon bar, then the
// window's frame. The order matters, as the frame encloses both views.
int16_t TRowListView::RowAt(ShortPoint screenPoint, int16_t draggedRow) {
  if (FocusDrawing()) {
    const LongPoint local = ScreenToLocal(screenPoint);
    if (GetVisibleRect().ContainsPoint(local)) {
      const int32_t half = RowHeight() / 2;
      for (int16_t row = 0; row < rowCount_; ++row) {
        LongRect r = GetRowRect(row, true);
        // While a row is dragged, the zones shift by half a row so that a neighbour becomes the
        // target only past its middle. With 16-pixel rows and row 2 dragged, row 2 owns 24 to 56,
        // row 1 owns 8 to 24 and row 3 starts at 56. A negative draggedRow leaves the bounds as
        // drawn.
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
    // Icon 0 becomes -1 and icon 1 becomes -2; DrawTargetFeedback decodes them with the same
    // formula.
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
  // The scrolled rows are painted now because TrackRow inverts pixels on them right afterwards.
  UpdateWindowNow();
}

// ---------------------------------------------------------------------------
// Cursor

void TRowListView::ApplyCursor(LongPoint point, PortRegion*) {
  RecomputeRows();
  if (QueryAltKeyState()) {
    for (int16_t row = 0; row <= rowCount_ - 2; ++row)
      if (GetSeparatorRect(row).ContainsPoint(point) && IsSeparatorClickable(row)) {
        // A cursor of 0 means the separator has none of its own, and the search goes on to the
        // ordinary row cursor.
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
