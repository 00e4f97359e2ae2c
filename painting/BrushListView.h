#pragma once
// The brushes palette's grid: the brush list in cells of 32 pixels, the
// current tool's brush highlighted. A click gives the brush to the tool, a
// double click on the highlighted one opens its options.
#include <cstdint>
#include <memory>

#include "imageviews/ViewBuffer.h"

class TBrush;

inline constexpr int32_t kBrushCellSize = 32;
inline constexpr int32_t kBrushGridMinimumColumns = 6;
inline constexpr int32_t kBrushGridMinimumRows = 2;

class TBrushListView : public TBufferedSubView {
 public:
  ~TBrushListView() override;

  // min((width + 1) / 32, brush count), at least 6.
  int32_t ColumnCount() const;
  // (brush count - 1) / columns + 1, at least 2.
  int32_t RowCount() const;
  LongRect CellRect(int32_t position) const;
  // Height rows x 32 - 1, never less than the enclosing view's.
  void Refit();

  void Draw(const LongRect& update) override;
  // The columns follow the enclosing view's width.
  void SuperviewFrameChanged(const LongRect& oldFrame, const LongRect& newFrame, bool redraw) override;
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  void ApplyCursor(LongPoint point, PortRegion* region) override;

  // Follows the current tool: its soft painting and its brush.
  void SyncWithTool();
  // A click at a point of the grid (2 for a double click).
  void DoMouseDown(LongPoint point, int16_t clicks);
  // Appends the brush, or without one a copy of the selected brush (a new
  // computed brush when it has none or cannot be copied), and selects it.
  void AddBrush(std::unique_ptr<TBrush> brush);
  // -1: the selected one.
  void DeleteBrush(int32_t position);
  void EditSelectedBrush();
  void SelectFirstBrush();
  // The list changed under the grid.
  void ListChanged();

  bool HasSelection() const { return selected_ != -1; }
  int32_t Selected() const { return selected_; }
  bool Pending() const { return pending_; }
  bool SoftThumbnails() const { return soft_; }

 protected:
  // The cells, the brushes' thumbnails (soft or as outlines) and the highlight.
  void DrawCells(const LongRect& update, bool soft);

 private:
  void Select(int32_t position);
  void OfferSelected();
  void ShowCell(int32_t position);

  int32_t selected_ = -1;
  bool pending_ = false;
  bool soft_ = true;
};

// The one grid (none before the palette is built).
TBrushListView* GetBrushListView();
// Both sync the grid with the tool when there is one.
void UpdateBrushListView();
void UpdateBrushListViewNow();
