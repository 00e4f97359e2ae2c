#pragma once
// The list a palette shows as rows: a few 16-pixel icon columns at the left,
// optional thumbnails, a text and an optional mark at the right end. The
// view draws the rows, reports clicks in the icon columns, on rows, on
// thumbnails and on the separators between rows, and lets the user drag a
// row onto another row, onto an icon of its companion icon bar or onto an
// image window. What the rows stand for is left to the concrete list, which
// answers the virtual questions below.
//
// Row codes: rows count from 0 at the top; -1 - i is icon i of the icon
// bar, -100 nowhere inside the palette, -101 outside the palette window.
#include <cstdint>

#include "framework/commands/EventRecord.h"
#include "toolbox/CountedString.h"
#include "toolbox/LongRect.h"
#include "toolbox/ShortRect.h"
#include "imageviews/ViewBuffer.h"

class TIconListView;
class TRasterView;
struct PortRegion;

constexpr int16_t kRowNowhere = -100;
constexpr int16_t kRowOutsidePalette = -101;
// GetColumnIcon's answer for an empty cell.
constexpr int16_t kNoColumnIcon = 7;
constexpr int16_t kRowIconColumnWidth = 16;
// Icons of the columns, 16 x 16 one-bit pictures.
constexpr int16_t kRowColumnIconsId = 2670;
constexpr int16_t kClickableRowCursor = 1052;
constexpr int16_t kRowDragCursor = 1202;
// Text style bits the rows use.
constexpr uint8_t kRowTextItalic = 2;
constexpr uint8_t kRowTextUnderline = 4;
constexpr uint8_t kRowTextCondensed = 0x20;

class TRowListView : public TBufferedSubView {
 public:
  TRowListView() = default;
  ~TRowListView() override;

  void SetFrame(const LongRect& rect, bool redraw) override;
  // The bottom reaches the larger of the superview's height and the last
  // row's bottom, so that clicks below the rows reach the list.
  void GetFrameVirtual(LongRect& rect) const override;
  void Draw(const LongRect& rect) override;
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  void ApplyCursor(LongPoint point, PortRegion* region) override;

  // ---- What the concrete list answers ----
  // Null follows the active image view.
  virtual void SetSource(TView* source);
  virtual int16_t CountRows() { return 0; }
  virtual bool HasThumbnails() { return thumbnailSize_.v != 0; }
  // (v, h); (0, 0) without thumbnails.
  virtual ShortPoint GetThumbnailSize() { return {0, 0}; }
  virtual int16_t CountThumbnails(int16_t) { return 0; }
  virtual bool IsThumbnailFramed(int16_t, int16_t) { return false; }
  virtual int16_t GetSeparatorCursor(int16_t) { return 0; }
  // 0, 1 or 2: the look of the line under the row.
  virtual int16_t GetSeparatorStyle(int16_t) { return 0; }
  virtual bool IsSeparatorClickable(int16_t) { return false; }
  virtual void ClickSeparator(int16_t) {}
  virtual void DrawThumbnail(int16_t, int16_t, const ShortRect&) {}
  virtual void GetRowName(int16_t, CountedString&) {}
  virtual uint8_t GetRowTextStyle(int16_t) { return 0; }
  // A character shown at the right end; 0 for none.
  virtual uint8_t GetRowMark(int16_t) { return 0; }
  virtual int16_t GetColumnIcon(int16_t, int16_t, bool& dimmed) {
    dimmed = false;
    return kNoColumnIcon;
  }
  virtual void BeginColumnTracking() {}
  virtual void EndColumnTracking() {}
  virtual void ColumnMouseDown(int16_t, int16_t, const EventRecord&) {}
  virtual bool TracksColumnDrag(int16_t, int16_t) { return false; }
  virtual void ColumnDragTo(int16_t, int16_t, int16_t) {}
  // For an icon code: whether the icon is enabled.
  virtual bool IsRowClickable(int16_t) { return true; }
  virtual void ClickRow(int16_t, const EventRecord&) {}
  // thumbnail 0 is the row itself; target a row or an icon code.
  virtual bool CanDropRow(int16_t, int16_t, int16_t) { return false; }
  virtual bool CanDropRowOnDocument(int16_t, int16_t, TRasterView*) { return false; }
  // The event carries the release point (screen) and the modifier keys.
  virtual void DropRow(int16_t, int16_t, int16_t, const EventRecord&) {}
  virtual void DoubleClickRow(int16_t) {}
  virtual void ClickThumbnail(int16_t row, int16_t, const EventRecord& event) { TrackRow(row, 0, event); }
  virtual void DoubleClickThumbnail(int16_t row, int16_t) { DoubleClickRow(row); }
  virtual void ClickBelowRows(const EventRecord&) {}
  virtual bool IsRowHighlighted(int16_t, bool& dimmed) {
    dimmed = false;
    return false;
  }

  // ---- Geometry and services ----
  void SetIconBar(TIconListView* bar) { iconBar_ = bar; }
  TIconListView* IconBar() const { return iconBar_; }
  TView* Source() const { return source_; }
  int16_t RowCount() const { return rowCount_; }
  int16_t IconColumns() const { return iconColumns_; }
  int16_t LastClickedRow() const { return lastClickedRow_; }
  // The row being dragged just now (-1 when none), also while its drop or
  // click is handled.
  int16_t DraggedRow() const { return draggedRow_; }
  ShortPoint ThumbnailSize() const { return thumbnailSize_; }
  int16_t MarkWidth() const { return markWidth_; }
  // The source, the row count, the thumbnail size and flag from the
  // concrete list; the enclosing scroller scrolls by whole rows.
  void RecomputeRows();
  int16_t RowHeight() const;
  // Local coordinates.
  LongRect GetRowRect(int16_t row, bool withSeparator) const;
  LongRect GetSeparatorRect(int16_t row) const;
  LongRect GetThumbnailRect(int16_t row, int16_t thumbnail);
  LongRect GetTextRect(int16_t row);
  int16_t ComputeMarkWidth();
  LongPoint GetPreferredSize();
  void DrawRowThumbnails(int16_t row);
  void InvalidateRowThumbnails(int16_t row);
  // The row code under a screen point; while a row is dragged the target
  // changes only past the middle of the neighbouring row.
  int16_t RowAt(ShortPoint screenPoint, int16_t draggedRow);
  void ScrollToRow(int16_t row);
  void TrackRow(int16_t row, int16_t thumbnail, const EventRecord& event);
  void TrackColumn(int16_t row, int16_t column, const EventRecord& event);

 protected:
  void SetIconColumns(int16_t columns) { iconColumns_ = columns; }
  // Screen and local coordinates (the view's port is made current).
  LongPoint ScreenToLocal(ShortPoint screenPoint);
  static LongPoint ScreenToLocalOf(TView* view, ShortPoint screenPoint);
  static ShortRect ScreenRectOf(TView* view, const LongRect& rect);
  bool IsInPaletteWindow(ShortPoint screenPoint);

 private:
  int16_t RowUnder(LongPoint point) const;
  // A port to measure texts in: the one drawn into, the view's, or the
  // scratch port.
  bool FocusForMeasuring();
  void DrawColumnLines(const LongRect& rect);
  void DrawRow(int16_t row, const LongRect& update);
  void DrawRowText(int16_t row, const LongRect& textRect);
  // Each thumbnail of the row, framed where asked (the port is focused).
  void DrawThumbnails(int16_t row);
  // Drawn in XOR: drawing it again removes it (icons take their companion overlay).
  void DrawTargetFeedback(int16_t target, int16_t dragged, bool upward, bool on);
  // The outline follows the pointer; kept inside the list and its icon bar
  // unless the row can leave the palette.
  void ShowDragOutline(int16_t row, int16_t thumbnail, ShortPoint pointer, bool keepInside);
  void HideDragOutline();
  void XorOutline();
  void SetDropHighlightAt(ShortPoint pointer, int16_t row, int16_t thumbnail);
  void SetHighlightedView(TRasterView* view);
  void UpdateWindowNow();

  TView* source_ = nullptr;
  TView* setSource_ = nullptr;
  int16_t iconColumns_ = 2;
  int16_t rowCount_ = 0;
  bool hasThumbnails_ = false;
  int16_t lastClickedRow_ = -1;
  int16_t draggedRow_ = -1;
  int16_t markWidth_ = 0;
  ShortPoint thumbnailSize_;
  TIconListView* iconBar_ = nullptr;
  // The drag outline shown on the screen just now (empty: none).
  ShortRect outline_;
  ShortRect outlineThumbnail_;
  TRasterView* highlighted_ = nullptr;
};
