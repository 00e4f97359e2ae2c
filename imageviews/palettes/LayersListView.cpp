/*
 * Feeds the rows of the Layers list from the document behind its source view and turns clicks,
 * column drags and drops into layer changes. Rows run from the top layer down, with an extra row
 * for floating pixels when they match the target channels; almost every method first maps its row
 * through RowToLayer. Selecting, reordering, creating and deleting layers goes through posted
 * commands, while visibility, link groups and the list flag are written to the image directly. Eye
 * and link drags run as BeginColumnTracking, ColumnMouseDown, ColumnDragTo and EndColumnTracking,
 * sharing a visibility snapshot and the link value.
 */
#include "imageviews/palettes/LayersListView.h"

#include <algorithm>

#include "framework/application/Application.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/Window.h"
#include "imagedata/commands/DefloatCommand.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/LayerDrag.h"
#include "imagedata/commands/LayerMaskCommands.h"
#include "imagedata/commands/LayerOptionsCommand.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "platform/user/WindowManager.h"
#include "appframe/EditorApplication.h"
#include "toolbox/EventPolling.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/RasterView.h"
#include "imageviews/palettes/LayerThumbnails.h"
#include "imageviews/palettes/ThumbnailSize.h"

namespace {

constexpr uint16_t kFloatRowNameItem = 106;
constexpr int16_t kEyeGlyph = 0;
constexpr int16_t kFloatMarkGlyph = 3;
constexpr int16_t kLinkGlyph = 4;
constexpr int16_t kEyeColumn = 0;
constexpr int16_t kLinkColumn = 1;
// The two icons are addressed as negative rows. RowToLayer returns negative rows unchanged, so
// these codes can still be compared after the mapping.
constexpr int16_t kNewLayerIconRow = -1;
constexpr int16_t kTrashIconRow = -2;

ChannelMaskBits CompositeMaskOf(const TImageDocument& document) {
  return ChannelMask(document.CompositeChannel());
}

// The layer mask has the channel index that follows from the number of stored channels, the same
// slot in which its thumbnail is rendered.
ChannelMaskBits LayerMaskChannelOf(const TImageDocument& document) {
  return ChannelMask(document.GetStoredChannelCount());
}

ChannelMaskBits TargetOf(TRasterView* view) { return view != nullptr ? view->TargetMask() : 0; }

void SetViewChannels(TRasterView* view, ChannelMaskBits target, ChannelMaskBits shown) {
  view->SetChannels(target, shown, view->AlphaDisplayChannel(), true, true);
}

bool IsAltDown(const EventRecord& event) { return (event.modifiers & kAltModifier) != 0; }

}  // namespace

LayerListServices& GetLayerListServices() {
  // Built at the first call, so services can be registered regardless of the order in which static
  // objects are initialised.
  static LayerListServices services;
  return services;
}

bool IsBackgroundLayer(const TLayeredImage& image, int16_t layer) { return image.IsPlainLayer(layer); }

// ---------------------------------------------------------------------------
// The source

TRasterView* TLayerListView::SourceView() {
  // The source may be another kind of view, so the cast is made after the test; otherwise the list
  // behaves as if it had no document.
  TView* source = Source();
  return IsRasterView(source) ? static_cast<TRasterView*>(source) : nullptr;
}

TImageDocument* TLayerListView::SourceDocument() {
  TRasterView* view = SourceView();
  return view != nullptr ? view->Document() : nullptr;
}

TLayeredImage* TLayerListView::SourceImage() {
  TImageDocument* document = SourceDocument();
  return document != nullptr ? document->GetLayeredImage() : nullptr;
}

void TLayerListView::SyncGuidedLayers() {
  if (auto& sync = GetLayerListServices().syncGuidedLayersPalette) sync();
}

void TLayerListView::RedrawList() { ForceRedraw(); }

// ---------------------------------------------------------------------------
// Rows

int16_t TLayerListView::CountRows() {
  // Also sets hasFloatRow_, which RowToLayer reads together with the row count. Both must come
  // from the same count, or rows map to the wrong layers. Three layers with matching floating
  // pixels give 4 rows.
  TImageDocument* document = SourceDocument();
  hasFloatRow_ = false;
  if (document == nullptr) return 0;
  hasFloatRow_ = document->FloatChannelsMatch(TargetOf(SourceView()));
  return int16_t(document->GetLayeredImage()->CountLayers() + (hasFloatRow_ ? 1 : 0));
}

// The floating row sits directly above the current layer. With 3 layers, a floating row and
// current layer 1, the rows 0 to 3 give r = 3, 2, 1, 0. Row 0 is above the floating row and
// becomes layer 4 - 0 - 2 = 2, row 1 is the floating row, and rows 2 and 3 are layers 1 and 0.
// With floatAsLayer the floating row answers as the current layer, here 1.
int16_t TLayerListView::RowToLayer(int16_t row, bool floatAsLayer) const {
  if (row < 0) return row;
  const int16_t count = RowCount();
  const int16_t r = int16_t(count - row - 1);
  if (!hasFloatRow_) return r;
  auto* self = const_cast<TLayerListView*>(this);
  TLayeredImage* image = self->SourceImage();
  const int16_t current = image != nullptr ? image->GetCurrentLayerIndex() : 0;
  if (current >= r) return r;
  if (current - r == -1) return floatAsLayer ? current : kFloatRowLayer;
  return int16_t(count - row - 2);
}

// The inverse of RowToLayer, found by trying each row. It passes false so that the floating row is
// not mistaken for the current layer's row; -1 means that no row shows the layer.
int16_t TLayerListView::RowOfLayer(int16_t layer) const {
  for (int16_t row = 0; row < RowCount(); ++row)
    if (RowToLayer(row, false) == layer) return row;
  return -1;
}

ShortPoint TLayerListView::GetThumbnailSize() {
  TImageDocument* document = SourceDocument();
  if (LayerThumbnailSize() == 0 || document == nullptr) return {0, 0};
  return ComputeThumbnailSize(LayerThumbnailSize(), document->GetLayeredImage()->Bounds(), false);
}

// Thumbnails are numbered from 1: 1 is the layer's picture and 2 its mask. The floating row has
// none.
int16_t TLayerListView::CountThumbnails(int16_t row) {
  TImageDocument* document = SourceDocument();
  if (document == nullptr || !HasThumbnails()) return 0;
  const int16_t layer = RowToLayer(row, false);
  if (layer == kFloatRowLayer) return 0;
  if (document->IsFlat()) return 1;
  return document->GetLayeredImage()->LayerHasMask(layer) ? 2 : 1;
}

bool TLayerListView::IsThumbnailFramed(int16_t row, int16_t thumbnail) {
  TImageDocument* document = SourceDocument();
  if (document == nullptr) return false;
  if (!document->IsFlat() && RowToLayer(row, false) != document->GetLayeredImage()->GetCurrentLayerIndex())
    return false;
  const ChannelMaskBits target = TargetOf(SourceView());
  const ChannelMaskBits wanted = thumbnail == 1 ? CompositeMaskOf(*document) : LayerMaskChannelOf(*document);
  // Every wanted bit must be in the target; a partial overlap gives no frame.
  return (target & wanted) == wanted;
}

void TLayerListView::GetRowName(int16_t row, CountedString& name) {
  TLayeredImage* image = SourceImage();
  if (image == nullptr) return;
  const int16_t layer = RowToLayer(row, false);
  if (layer == kFloatRowLayer) {
    name = CountedString(GetAppString(kFloatRowNameItem));
    return;
  }
  image->GetLayerName(layer, name);
}

uint8_t TLayerListView::GetRowTextStyle(int16_t row) {
  TImageDocument* document = SourceDocument();
  if (document == nullptr) return 0;
  TLayeredImage* image = document->GetLayeredImage();
  const int16_t layer = RowToLayer(row, false);
  // These cases come first, so a plain layer is italic even when the layer above it has its list
  // flag set.
  if (document->IsFlat() || layer == kFloatRowLayer || image->IsPlainLayer(layer)) return kRowTextItalic;
  // Underlines the base of a flagged run: the layer's own flag is clear and the one above is set.
  // If layers 1, 2 and 3 have the flags 0, 1, 1, layer 1 is underlined. The bound keeps the top
  // layer from asking for a layer above it.
  if (image->GetLayerListFlag(layer) == 0 && layer < image->CountLayers() - 1 &&
      image->GetLayerListFlag(int16_t(layer + 1)) != 0)
    return kRowTextUnderline;
  return 0;
}

// A layer's separator follows its list flag, 2 when set and 0 otherwise. The floating row's
// follows the current layer: 2 when that layer's transparency is locked, else 1, with plain layers
// and flat documents giving 1 as well.
int16_t TLayerListView::GetSeparatorStyle(int16_t row) {
  TImageDocument* document = SourceDocument();
  if (document == nullptr) return 0;
  TLayeredImage* image = document->GetLayeredImage();
  const int16_t layer = RowToLayer(row, false);
  if (layer != kFloatRowLayer) return !document->IsFlat() && image->GetLayerListFlag(layer) != 0 ? 2 : 0;
  const int16_t current = image->GetCurrentLayerIndex();
  if (document->IsFlat() || image->IsPlainLayer(current)) return 1;
  return image->LayerTransparencyLocked(current) ? 2 : 1;
}

bool TLayerListView::IsSeparatorClickable(int16_t row) {
  TImageDocument* document = SourceDocument();
  return document != nullptr && HasThumbnails() && !document->IsFlat() && RowToLayer(row, false) > 0;
}

// Uses the same conditions as IsSeparatorClickable, so the two must be changed together. The
// cursor tells what a click would do: a flag already set would be cleared, hence the ungroup
// cursor.
int16_t TLayerListView::GetSeparatorCursor(int16_t row) {
  TImageDocument* document = SourceDocument();
  if (document == nullptr || !HasThumbnails() || document->IsFlat()) return 0;
  const int16_t layer = RowToLayer(row, false);
  if (layer <= 0) return 0;
  return document->GetLayeredImage()->GetLayerListFlag(layer) != 0 ? kUngroupCursor : kGroupCursor;
}

void TLayerListView::ClickSeparator(int16_t row) {
  TImageDocument* document = SourceDocument();
  if (document == nullptr || document->IsFlat()) return;
  TLayeredImage* image = document->GetLayeredImage();
  const int16_t layer = RowToLayer(row, true);
  // The flag is written straight to the image, with no command to refresh the views, so the
  // channels are invalidated here.
  image->SetLayerListFlag(layer, image->GetLayerListFlag(layer) != 0 ? 0 : 1);
  document->InvalidateAllChannels(true);
  SyncGuidedLayers();
}

bool TLayerListView::IsRowHighlighted(int16_t row, bool& dimmed) {
  dimmed = false;
  TImageDocument* document = SourceDocument();
  if (document == nullptr) return false;
  const int16_t layer = RowToLayer(row, false);
  // While there is a floating row it takes the highlight from the current layer.
  bool highlighted = layer == kFloatRowLayer;
  if (!hasFloatRow_) highlighted = layer == document->GetLayeredImage()->GetCurrentLayerIndex();
  const ChannelMaskBits target = TargetOf(SourceView());
  // The highlight is dimmed when the target contains neither the composite nor the layer mask, for
  // instance when just an extra channel is being edited.
  dimmed = (target & (CompositeMaskOf(*document) | LayerMaskChannelOf(*document))) == 0;
  return highlighted;
}

bool TLayerListView::IsRowClickable(int16_t row) {
  TRasterView* view = SourceView();
  // The trash icon takes drops but no clicks.
  if (view == nullptr || row == kTrashIconRow) return false;
  if (row == kNewLayerIconRow) return CanAddLayer(view, false);
  return view->Document() != nullptr && !view->Document()->IsFlat();
}

// ---------------------------------------------------------------------------
// The eye and link columns

bool TLayerListView::IsEyeDimmed(int16_t layer, int16_t& base) {
  // Tells whether a layer's eye is on without the layer showing, either because the view does not
  // show the composite or because the base of its flagged run is hidden. A hidden base is handed
  // back so that EyeMouseDown can turn it on too; base stays -1 otherwise.
  base = -1;
  TRasterView* view = SourceView();
  TImageDocument* document = SourceDocument();
  if (view == nullptr || document == nullptr) return false;
  if ((view->GetShownChannels() & CompositeMaskOf(*document)) == 0) return true;
  if (document->IsFlat()) return false;
  TLayeredImage* image = document->GetLayeredImage();
  if (layer < 0 || image->GetLayerListFlag(layer) == 0) return false;
  // Walks down to the nearest layer without the flag. With the flags 0, 0, 1, 1 for layers 0 to 3,
  // layer 3 passes layer 2 and stops at layer 1.
  int16_t b = int16_t(layer - 1);
  while (b > 0 && image->GetLayerListFlag(b) != 0) --b;
  if (b >= 0 && image->IsLayerVisible(b)) return false;
  base = b;
  int16_t visible = 0;
  for (int16_t i = 0; i < image->CountLayers(); ++i) visible += image->IsLayerVisible(i) ? 1 : 0;
  // With exactly one visible layer the eye is not dimmed, although base has been set by then.
  return visible != 1;
}

int16_t TLayerListView::GetColumnIcon(int16_t row, int16_t column, bool& dimmed) {
  dimmed = false;
  TImageDocument* document = SourceDocument();
  if (document == nullptr) return kNoColumnIcon;
  TLayeredImage* image = document->GetLayeredImage();
  if (column == kEyeColumn) {
    // The floating row shows the eye of the current layer. During a drag the eyes come from the
    // snapshot, which EndColumnTracking has yet to apply; layers beyond the snapshot are read from
    // the image.
    const int16_t layer = RowToLayer(row, true);
    const bool visible = tracking_ && layer >= 0 && layer < kLayerSnapshotSize
                             ? visibilitySnapshot_[size_t(layer)] != 0
                             : image->IsLayerVisible(layer);
    if (!visible) return kNoColumnIcon;
    int16_t base = -1;
    dimmed = IsEyeDimmed(layer, base);
    return kEyeGlyph;
  }
  if (column == kLinkColumn) {
    const int16_t current = tracking_ ? trackedCurrentLayer_ : image->GetCurrentLayerIndex();
    const int16_t layer = RowToLayer(row, false);
    if (layer == kFloatRowLayer) return kFloatMarkGlyph;
    if (!document->IsFlat() && image->IsInGroup(layer, current)) return kLinkGlyph;
    // A flat document has nothing to link, so a press in the column shows a dimmed link while it
    // lasts.
    if (document->IsFlat() && linkTracking_) {
      dimmed = true;
      return kLinkGlyph;
    }
  }
  return kNoColumnIcon;
}

// Must run before ColumnMouseDown, which already edits the snapshot. Eye clicks and drags change
// this copy, so the image is not recomposed for every row the mouse passes.
void TLayerListView::BeginColumnTracking() {
  tracking_ = true;
  TLayeredImage* image = SourceImage();
  trackedCurrentLayer_ = image != nullptr ? image->GetCurrentLayerIndex() : 0;
  visibilitySnapshot_.fill(0);
  if (image == nullptr) return;
  const int16_t count = std::min<int16_t>(image->CountLayers(), kLayerSnapshotSize);
  for (int16_t i = 0; i < count; ++i) visibilitySnapshot_[size_t(i)] = image->IsLayerVisible(i) ? 1 : 0;
}

void TLayerListView::ColumnMouseDown(int16_t row, int16_t column, const EventRecord& event) {
  // A press on the floating row acts on the current layer.
  const int16_t layer = RowToLayer(row, true);
  if (column == kEyeColumn)
    EyeMouseDown(layer, event);
  else if (column == kLinkColumn)
    LinkMouseDown(layer);
}

void TLayerListView::EyeMouseDown(int16_t layer, const EventRecord& event) {
  TRasterView* view = SourceView();
  TImageDocument* document = SourceDocument();
  if (view == nullptr || document == nullptr || layer < 0) return;
  TLayeredImage* image = document->GetLayeredImage();
  int16_t base = -1;
  if (IsEyeDimmed(layer, base) && !document->QuickMaskOn()) {
    // The click first makes the eye take effect: the view shows the
    // composite, and the layer and its hidden base become visible.
    assisted_ = true;
    // The target channels stay as they are; just the shown channels change to the composite.
    SetViewChannels(view, view->TargetMask(), CompositeMaskOf(*document));
    auto show = [&](int16_t i) {
      if (document->IsFlat() || i < 0 || image->IsLayerVisible(i)) return;
      // This path writes to the image at once and keeps the snapshot in step, as GetColumnIcon
      // draws from the snapshot during tracking. The assisted_ flag makes the rest of the drag do
      // nothing and EndColumnTracking skip its own update.
      image->SetLayerVisible(i, true);
      if (i < kLayerSnapshotSize) visibilitySnapshot_[size_t(i)] = 1;
      document->InvalidateAllChannels(true);
    };
    show(layer);
    if (base != -1) {
      show(base);
      SyncGuidedLayers();
    }
    RedrawList();
    return;
  }
  const int16_t count = std::min<int16_t>(image->CountLayers(), kLayerSnapshotSize);
  // The eye of a single layer cannot be switched off by a click.
  if (image->CountLayers() > 1 && layer < kLayerSnapshotSize) {
    if (IsAltDown(event)) {
      // Alt shows the clicked layer alone, or all layers when it already is alone. From 1, 1, 0 an
      // Alt click on layer 1 gives 0, 1, 0, and a second one gives 1, 1, 1.
      bool onlyThis = true;
      for (int16_t i = 0; i < count; ++i) onlyThis = onlyThis && (visibilitySnapshot_[size_t(i)] != 0) == (i == layer);
      for (int16_t i = 0; i < count; ++i) visibilitySnapshot_[size_t(i)] = onlyThis || i == layer ? 1 : 0;
    } else {
      visibilitySnapshot_[size_t(layer)] = visibilitySnapshot_[size_t(layer)] != 0 ? 0 : 1;
    }
  }
  RedrawList();
}

void TLayerListView::LinkMouseDown(int16_t layer) {
  // Link groups are numbers on the sheets, with 0 for no group, and unlike visibility they change
  // at once. Clicking a layer in the current layer's group removes it, otherwise it joins that
  // group. linkValue_ keeps the outcome for ColumnDragTo to spread over further rows.
  linkTracking_ = true;
  TImageDocument* document = SourceDocument();
  if (document != nullptr && !document->IsFlat() && layer >= 0) {
    TLayeredImage* image = document->GetLayeredImage();
    const SheetRef& current = image->GetCurrentSheet();
    const SheetRef& sheet = image->GetSheet(layer);
    if (sheet->groupNumber != 0 && sheet->groupNumber == current->groupNumber) {
      linkValue_ = 0;
    } else if (current->groupNumber != 0) {
      linkValue_ = current->groupNumber;
    } else {
      auto used = [&](int16_t number) {
        for (int16_t i = 0; i < image->CountLayers(); ++i)
          if (image->GetSheet(i)->groupNumber == number) return true;
        return false;
      };
      // Takes the lowest free number from 1 up: with groups 1 and 3 in use the new group is 2. The
      // current layer gets the number as well, or the clicked layer would be linked to nothing.
      int16_t unused = 1;
      while (used(unused)) ++unused;
      linkValue_ = unused;
      current->groupNumber = unused;
    }
    sheet->groupNumber = linkValue_;
  }
  RedrawList();
}

void TLayerListView::ColumnDragTo(int16_t startRow, int16_t row, int16_t column) {
  if (assisted_) return;
  TImageDocument* document = SourceDocument();
  if (document == nullptr) return;
  TLayeredImage* image = document->GetLayeredImage();
  // Each call covers the whole span from the starting row, so a fast drag that skips rows leaves
  // no gaps. Rows the mouse has left again keep their new state.
  const int16_t first = std::min(startRow, row);
  const int16_t last = std::max(startRow, row);
  if (column == kEyeColumn) {
    const int16_t from = RowToLayer(startRow, true);
    if (from < 0 || from >= kLayerSnapshotSize) return;
    // The starting layer was already switched by the press, so its state is what the drag copies
    // to the other rows.
    const uint8_t state = visibilitySnapshot_[size_t(from)];
    for (int16_t r = first; r <= last; ++r) {
      const int16_t layer = RowToLayer(r, true);
      if (layer >= 0 && layer < kLayerSnapshotSize) visibilitySnapshot_[size_t(layer)] = state;
    }
  } else if (column == kLinkColumn && !document->IsFlat()) {
    // When unlinking, only members of the tracked current layer's group are released; layers in
    // other groups and the current layer itself keep their numbers.
    const int16_t trackedGroup = image->GetSheet(trackedCurrentLayer_)->groupNumber;
    for (int16_t r = first; r <= last; ++r) {
      const int16_t layer = RowToLayer(r, true);
      if (layer < 0) continue;
      const SheetRef& sheet = image->GetSheet(layer);
      if (linkValue_ != 0)
        sheet->groupNumber = linkValue_;
      else if (layer != trackedCurrentLayer_ && sheet->groupNumber == trackedGroup)
        sheet->groupNumber = 0;
    }
  }
  RedrawList();
}

void TLayerListView::EndColumnTracking() {
  tracking_ = false;
  // An assisted click has already changed the image, so there is no snapshot to apply.
  if (assisted_) {
    assisted_ = false;
    return;
  }
  TImageDocument* document = SourceDocument();
  if (document == nullptr) {
    linkTracking_ = false;
    return;
  }
  TLayeredImage* image = document->GetLayeredImage();
  if (linkTracking_) {
    // Group numbers were set during the drag; here ClearLonelyGroups goes over the result, and a
    // redraw follows if it changed something.
    const bool changed = !document->IsFlat() && ClearLonelyGroups(*image);
    if (changed || document->IsFlat()) RedrawList();
    linkTracking_ = false;
  }
  if (document->IsFlat()) return;
  bool changed = false;
  const int16_t count = std::min<int16_t>(image->CountLayers(), kLayerSnapshotSize);
  for (int16_t i = 0; i < count; ++i) {
    const bool wanted = visibilitySnapshot_[size_t(i)] != 0;
    // Layers that end as they began are skipped, so a drag that changes nothing neither redraws
    // the image nor raises the change count.
    if (wanted == image->IsLayerVisible(i)) continue;
    image->SetLayerVisible(i, wanted);
    changed = true;
  }
  if (!changed) return;
  document->InvalidateAllChannels(true);
  // One step for the whole drag, however many layers it switched.
  document->SetChangeCount(document->GetChangeCount() + 1);
  SyncGuidedLayers();
  RedrawList();
}

// ---------------------------------------------------------------------------
// Clicks

void TLayerListView::ClickRow(int16_t row, const EventRecord& event) {
  TRasterView* view = SourceView();
  TImageDocument* document = SourceDocument();
  if (view == nullptr || document == nullptr) return;
  const ChannelMaskBits composite = CompositeMaskOf(*document);
  if (row == kNewLayerIconRow) {
    // Alt creates the layer without asking for options first.
    const bool ask = !IsAltDown(event);
    if (document->FloatChannelsMatch(composite))
      PostLayerFromFloatCommand(view, ask);
    else
      PostNewLayerAboveCurrent(view, ask);
    return;
  }
  if (row < 0) return;
  // Read before a command is posted, because the tests below concern the target the user clicked
  // with.
  const ChannelMaskBits targetBefore = view->TargetMask();
  RedrawList();
  TLayeredImage* image = document->GetLayeredImage();
  // The floating row differs from the current layer here, so a click on it posts a selection of
  // the current layer. A click on the current layer's own row instead drops matching floating
  // pixels into it.
  if (RowToLayer(row, false) != image->GetCurrentLayerIndex())
    PostSelectLayerCommand(view, RowToLayer(row, true), true);
  else if (document->FloatChannelsMatch(targetBefore))
    PostImageCommand(NewDefloatCommand(document, true));
  // If the target was neither composite nor layer mask, clicking a row returns to editing and
  // showing the composite, except in quick mask mode.
  if ((targetBefore & (composite | LayerMaskChannelOf(*document))) == 0 && !document->QuickMaskOn())
    SetViewChannels(view, composite, composite);
  UpdateNow();
}

void TLayerListView::ClickThumbnail(int16_t row, int16_t thumbnail, const EventRecord& event) {
  TRasterView* view = SourceView();
  TImageDocument* document = SourceDocument();
  if (view == nullptr || document == nullptr) return;
  if (document->QuickMaskOn()) {
    TRowListView::ClickThumbnail(row, thumbnail, event);
    return;
  }
  TLayeredImage* image = document->GetLayeredImage();
  const int16_t layer = RowToLayer(row, true);
  const bool alt = QueryAltKeyState();
  const bool shift = QueryShiftKeyState();
  // Control on a mask thumbnail switches the mask on or off and leaves the selection and channels
  // alone.
  if (thumbnail == 2 && QueryControlKeyState()) {
    PostImageCommand(NewLayerFlagCommand(document, layer, !image->IsLayerMaskDisabled(layer), false));
    return;
  }
  const ChannelMaskBits composite = CompositeMaskOf(*document);
  const ChannelMaskBits maskChannel = LayerMaskChannelOf(*document);
  const ChannelMaskBits t = thumbnail == 1 ? composite : maskChannel;
  const ChannelMaskBits v = view->GetShownChannels();
  ChannelMaskBits target = t;
  ChannelMaskBits visible = v;
  // Alt shows the clicked thumbnail's channels alone; a second Alt click on the mask brings the
  // composite back.
  if (alt) {
    if (v != t)
      visible = t;
    else if (thumbnail == 2)
      visible = composite;
  } else if (shift && v != t) {
    // Shift adds or removes the clicked channels. With the composite shown, Shift on the mask
    // shows both, and a second time leaves the composite. Hiding the composite moves the target to
    // the mask, so that editing does not go on in hidden channels. When nothing else is shown, the
    // outer test leaves the view unchanged.
    if ((v & t) == t) {
      visible = v & ~t;
      if (thumbnail == 1) target = maskChannel;
    } else {
      visible = v | t;
    }
  }
  PostSelectLayerAndTargetCommand(view, layer, target, visible);
}

void TLayerListView::DoubleClickRow(int16_t row) {
  TRasterView* view = SourceView();
  TImageDocument* document = SourceDocument();
  if (view == nullptr || document == nullptr) return;
  const ChannelMaskBits composite = CompositeMaskOf(*document);
  TLayeredImage* image = document->GetLayeredImage();
  // Floating pixels have no layer options; a double click offers to make them a layer, and Alt
  // skips the question.
  if (RowToLayer(row, false) == kFloatRowLayer) {
    if (document->FloatChannelsMatch(composite) && CanAddLayer(view, false))
      PostLayerFromFloatCommand(view, !QueryAltKeyState());
    return;
  }
  // The first click of the double click made the row's layer current.
  const int16_t layer = image->GetCurrentLayerIndex();
  if (!document->IsFlat() && !image->IsPlainLayer(layer)) {
    DoLayerOptions(view, layer);
    return;
  }
  // A flat document or plain layer has no options either, so the double click turns it into a real
  // layer, provided the mode allows layers and the target is exactly the composite. Otherwise it
  // beeps.
  if (ModeAllowsLayers(document->Mode(), document->Depth()) && view->TargetMask() == composite) {
    PostMakeLayerCommand(view, true);
    return;
  }
  if (gApplication != nullptr) gApplication->Beep();
}

// ---------------------------------------------------------------------------
// Drag and drop

bool TLayerListView::CanDropRow(int16_t row, int16_t thumbnail, int16_t target) {
  TRasterView* view = SourceView();
  TImageDocument* document = SourceDocument();
  if (view == nullptr || document == nullptr || row == target) return false;
  TLayeredImage* image = document->GetLayeredImage();
  const int16_t from = RowToLayer(row, false);
  const bool floatMatches = document->FloatChannelsMatch(CompositeMaskOf(*document));
  const bool targetIsRow = target >= 0 && target < RowCount();
  // Negative targets keep their codes, so onto is either a layer, the floating row or one of the
  // special places.
  const int16_t onto = targetIsRow ? RowToLayer(target, false) : target;
  if (from == kFloatRowLayer) {
    if (target == kRowOutsidePalette) return floatMatches;
    if (target == kTrashIconRow) return true;
    if (target == kNewLayerIconRow) return floatMatches && CanAddLayer(view, false);
    // Floating pixels cannot go to the bottom row: DropRow would turn a downward drop on layer 0
    // into layer -1.
    if (targetIsRow) return floatMatches && target != RowCount() - 1 && onto != kFloatRowLayer;
    return false;
  }
  if (from < 0) return false;
  if (target == kRowOutsidePalette) return thumbnail < 2;
  // The last layer cannot be thrown away, but its mask can.
  if (target == kTrashIconRow) return image->CountLayers() > 1 || thumbnail == 2;
  if (target == kNewLayerIconRow) return thumbnail < 2 && CanAddLayer(view, false);
  if (!targetIsRow || thumbnail >= 2 || document->IsFlat()) return false;
  if (IsBackgroundLayer(*image, from)) return false;
  const int16_t current = image->GetCurrentLayerIndex();
  // Just layers below the current one may be dropped on the floating row. With current layer 1,
  // layer 0 is accepted and layer 2 refused.
  if (onto == kFloatRowLayer) return from < current;
  if (IsBackgroundLayer(*image, onto)) return false;
  // With a floating row present, a layer from below is refused on the current layer's own row. The
  // floating row above it takes that drop, since DropRow maps it to the current layer.
  return !(hasFloatRow_ && onto == current && onto > from);
}

bool TLayerListView::CanDropRowOnDocument(int16_t row, int16_t thumbnail, TRasterView* target) {
  TRasterView* view = SourceView();
  // A mask cannot be dragged to a document by itself.
  if (view == nullptr || thumbnail == 2) return false;
  const int16_t layer = RowToLayer(row, false);
  if (layer == kFloatRowLayer) return CanCopyLayerBetween(view, target);
  return CanDropImageOn(view, layer, target);
}

void TLayerListView::DropRow(int16_t row, int16_t thumbnail, int16_t target, const EventRecord& event) {
  TRasterView* view = SourceView();
  TImageDocument* document = SourceDocument();
  if (view == nullptr || document == nullptr) return;
  const int16_t from = RowToLayer(row, false);
  // Taken with floatAsLayer, so a drop on the floating row counts as one on the current layer,
  // while negative codes pass through.
  const int16_t onto = RowToLayer(target, true);
  if (onto == kRowOutsidePalette) {
    const ShortPoint at{int16_t(event.where.y), int16_t(event.where.x)};
    TImageWindow* window = ImageWindowAtPoint(at);
    TRasterView* targetView = window != nullptr ? window->RasterView() : nullptr;
    if (targetView == nullptr || targetView->Document() == nullptr) return;
    // Points are (vertical, horizontal). The start value lies outside bounds that begin at 0, so a
    // view that cannot be focused falls through to the centre below.
    LongPoint point{-1, -1};
    if (targetView->FocusDrawing()) {
      POINT client{event.where.x, event.where.y};
      ScreenToClient(window->PortWindow(), &client);
      point = targetView->ViewToImagePoint(
          targetView->WindowToLocalPoint(ShortPoint{int16_t(client.y), int16_t(client.x)}.Packed()));
    }
    // Shift, or a point outside the image, places the drop in the middle: bounds of 400 by 600
    // from 0 give (200, 300).
    const LongRect bounds = targetView->Document()->BoundsRef();
    if (!bounds.HasPoint(point) || (event.modifiers & kShiftModifier))
      point = {(bounds.top + bounds.bottom) / 2, (bounds.left + bounds.right) / 2};
    bool done = false;
    if (from == kFloatRowLayer)
      done = DoDragImage(view, targetView, point, false);
    else
      done = DoDragLayer(view, from, targetView, point);
    if (done) window->Select();
    return;
  }
  if (onto == kTrashIconRow) {
    if (from == kFloatRowLayer)
      DoDelete(view);
    else if (thumbnail == 2)
      ToggleLayerMask(document, from);
    else
      PostDeleteLayerCommand(view, from);
    return;
  }
  if (onto == kNewLayerIconRow) {
    if (from == kFloatRowLayer)
      PostLayerFromFloatCommand(view, true);
    else
      DoDuplicate(view, from);
    return;
  }
  if (onto < 0) return;
  // Floating pixels come to lie above the given layer. With 4 layers and current layer 2 they are
  // in row 1. Dropped on row 2, layer 2, they move down past it, so the command gets 2 - 1 = 1;
  // dropped on row 0, layer 3, it gets 3.
  if (from == kFloatRowLayer)
    PostMoveFloatToLayerCommand(view, int16_t(target > row ? onto - 1 : onto));
  else
    PostLayerOrderCommand(view, from, onto);
}

// ---------------------------------------------------------------------------
// Thumbnails

void TLayerListView::DrawThumbnail(int16_t row, int16_t thumbnail, const ShortRect& rect) {
  TImageDocument* document = SourceDocument();
  if (document == nullptr) return;
  TLayeredImage* image = document->GetLayeredImage();
  LayerListServices& services = GetLayerListServices();
  const int16_t layer = document->IsFlat() ? int16_t(-1) : RowToLayer(row, true);
  const bool mask = thumbnail == 2;
  // Draws whatever the cache holds, even if stale, and asks for an idle pass in that case. During
  // the updater's own pass the same call renders first.
  const bool valid = services.drawThumbnail && services.drawThumbnail(document, layer, mask, rect);
  if (!valid && services.rescheduleThumbnails) services.rescheduleThumbnails();
  if (!mask || layer < 0 || !image->IsLayerMaskDisabled(layer)) return;
  // A disabled mask is crossed out in red.
  PenState pen;
  SavePortPenState(pen);
  SetPortForeRGB({0xFFFF, 0, 0});
  SetPortPenPattern(kSolidForePattern);
  // The pen grows with the thumbnail setting: 2, 3 or 4 pixels for sizes 1, 2 and 3.
  const int16_t p = int16_t(LayerThumbnailSize() + 1);
  SetPortPenSize(p, p);
  const int16_t width = int16_t(rect.right - rect.left);
  const int16_t height = int16_t(rect.bottom - rect.top);
  // Leaves 2 pixels free on each side and takes off the pen's own width. At width 30 with a pen of
  // 2, the stroke runs 24 from left + 2 to left + 26 and covers up to left + 28.
  const int16_t dh = int16_t(width - p - 4);
  const int16_t dv = int16_t(height - p - 4);
  MovePenTo(int16_t(rect.left + 2), int16_t(rect.top + 2));
  DrawLineBy(dh, dv);
  MovePenTo(int16_t(rect.right - p - 2), int16_t(rect.top + 2));
  DrawLineBy(int16_t(-dh), dv);
  SetPortPenSize(1, 1);
  RestorePortPenState(pen);
  SetPortForeRGB({0, 0, 0});
}

void TLayerListView::ScrollToLayer(int16_t layer) {
  // The layers or the floating row may have changed since the last drawing, so the rows are
  // counted again before RowOfLayer searches them.
  RecomputeRows();
  const int16_t row = RowOfLayer(layer);
  if (row >= 0) ScrollToRow(row);
}

// Called by the idle updater while its rendering flag is set, so drawing the row leads back to
// DrawThumbnail and renders the stale caches. A layer without a row is ignored.
void TLayerListView::DrawLayerThumbnailsNow(int16_t layer) {
  RecomputeRows();
  const int16_t row = RowOfLayer(layer);
  if (row >= 0) DrawRowThumbnails(row);
}

// Marks the thumbnails for a later redraw, where DrawLayerThumbnailsNow draws at once.
void TLayerListView::InvalidateLayerThumbnails(int16_t layer) {
  RecomputeRows();
  const int16_t row = RowOfLayer(layer);
  if (row >= 0) InvalidateRowThumbnails(row);
}

void RegisterLayerListClasses() {
  RegisterObjectClass<TLayerListView>("TLayerListView");
  RegisterObjectClass<TLayerIconView>("TLayerIconView");
}
