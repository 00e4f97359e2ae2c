#pragma once
// The Layers palette's list: the layers of the active view's document, top
// layer first, with an eye and a link column, up to two thumbnails (the
// layer and its mask) and the layer's name; a row for a floating selection
// sits right above the current layer. Below it, the icon bar with the
// new-layer icon and the trash. Structural changes are posted as layer
// commands; visibility, links and clipping are changed on the layers
// directly.
#include <array>
#include <cstdint>
#include <functional>

#include "imageviews/palettes/IconListView.h"
#include "imageviews/palettes/RowListView.h"

class TImageDocument;
class TLayeredImage;

// LayerRow's answer for the floating selection's row.
constexpr int16_t kFloatRowLayer = -3;
// Layers the visibility snapshot of a column drag covers (a document never
// has more).
constexpr int16_t kLayerSnapshotSize = 6;
// Cursors over the separator between two rows while Alt is held.
constexpr int16_t kGroupCursor = 1048;
constexpr int16_t kUngroupCursor = 1049;

// What the list calls of the parts that own these actions; each registers
// its entry. Empty entries do nothing, and the drop tests answer false.
struct LayerListServices {
  // The guided interface's layers palette follows the layers.
  std::function<void()> syncGuidedLayersPalette;
  // Draws a layer's thumbnail (layer -1: the flat document's own) or its
  // mask's from its render cache; answers whether the cache was valid.
  std::function<bool(TImageDocument* document, int16_t layer, bool mask, const ShortRect& rect)> drawThumbnail;
  // A stale thumbnail was met: the thumbnail updater runs again.
  std::function<void()> rescheduleThumbnails;
  // A layer's thumbnail went stale (layer -1: every one of the document, or
  // of every document when there is none): the guided layers panel, which
  // keeps renderings of its own size, lets its renderings of them go stale
  // too.
  std::function<void(TImageDocument* document, int16_t layer, bool freeBuffer)> layerThumbnailStale;
};
LayerListServices& GetLayerListServices();

// A plain layer stands for the background: it is neither dragged nor a
// drop target.
bool IsBackgroundLayer(const TLayeredImage& image, int16_t layer);

class TLayerListView : public TRowListView {
 public:
  TLayerListView() = default;

  int16_t CountRows() override;
  ShortPoint GetThumbnailSize() override;
  int16_t CountThumbnails(int16_t row) override;
  bool IsThumbnailFramed(int16_t row, int16_t thumbnail) override;
  int16_t GetSeparatorCursor(int16_t row) override;
  int16_t GetSeparatorStyle(int16_t row) override;
  bool IsSeparatorClickable(int16_t row) override;
  void ClickSeparator(int16_t row) override;
  void DrawThumbnail(int16_t row, int16_t thumbnail, const ShortRect& rect) override;
  void GetRowName(int16_t row, CountedString& name) override;
  uint8_t GetRowTextStyle(int16_t row) override;
  int16_t GetColumnIcon(int16_t row, int16_t column, bool& dimmed) override;
  void BeginColumnTracking() override;
  void EndColumnTracking() override;
  void ColumnMouseDown(int16_t row, int16_t column, const EventRecord& event) override;
  bool TracksColumnDrag(int16_t, int16_t) override { return true; }
  void ColumnDragTo(int16_t startRow, int16_t row, int16_t column) override;
  bool IsRowClickable(int16_t row) override;
  void ClickRow(int16_t row, const EventRecord& event) override;
  bool CanDropRow(int16_t row, int16_t thumbnail, int16_t target) override;
  bool CanDropRowOnDocument(int16_t row, int16_t thumbnail, TRasterView* view) override;
  void DropRow(int16_t row, int16_t thumbnail, int16_t target, const EventRecord& event) override;
  void DoubleClickRow(int16_t row) override;
  void ClickThumbnail(int16_t row, int16_t thumbnail, const EventRecord& event) override;
  void DoubleClickThumbnail(int16_t row, int16_t) override { DoubleClickRow(row); }
  bool IsRowHighlighted(int16_t row, bool& dimmed) override;

  // The layer of a row (top row first); kFloatRowLayer for the floating
  // selection's row, or the current layer with floatAsLayer. Negative row
  // codes come back unchanged.
  int16_t RowToLayer(int16_t row, bool floatAsLayer) const;
  void ScrollToLayer(int16_t layer);
  void DrawLayerThumbnailsNow(int16_t layer);
  void InvalidateLayerThumbnails(int16_t layer);
  bool HasFloatRow() const { return hasFloatRow_; }
  bool IsTracking() const { return tracking_; }
  // Whether the eye of the layer needs help before it shows anything: the
  // view shows no composite channel, or the layer is clipped to a hidden
  // base (given back in base).
  bool IsEyeDimmed(int16_t layer, int16_t& base);

 private:
  TRasterView* SourceView();
  TImageDocument* SourceDocument();
  TLayeredImage* SourceImage();
  int16_t RowOfLayer(int16_t layer) const;
  void EyeMouseDown(int16_t layer, const EventRecord& event);
  void LinkMouseDown(int16_t layer);
  void SyncGuidedLayers();
  void RedrawList();

  bool hasFloatRow_ = false;
  bool tracking_ = false;
  int16_t trackedCurrentLayer_ = 0;
  std::array<uint8_t, kLayerSnapshotSize> visibilitySnapshot_{};
  bool assisted_ = false;
  bool linkTracking_ = false;
  int16_t linkValue_ = 0;
};

class TLayerIconView : public TIconListView {
 public:
  // The new-layer icon and the trash.
  int16_t GetIconCount() override { return 2; }
  int16_t GetIconGlyph(int16_t icon) override { return icon; }
};

// Registers the list and its icon bar with the class registry.
void RegisterLayerListClasses();
