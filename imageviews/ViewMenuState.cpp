/*
 * Gathers the facts that menu items depend on into one record, read from an image view, its
 * document and the layered image. BuildViewMenuState fills the record and tags it; feature units
 * that receive it as a plain context get the full type back through AsViewMenuState, which goes by
 * that tag. TargetsSuitEditing supplies one of the facts and can also be asked on its own.
 */
#include "imageviews/ViewMenuState.h"

#include <algorithm>

#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "toolbox/FourCharCode.h"
#include "imageviews/RasterView.h"

namespace {

constexpr int32_t kViewMenuStateTag = int32_t(FourCC("vmst"));

}  // namespace

// Without a document or a targeted channel the answer is false. The last test fails on a target
// that is not shown: target 0111 with shown 0011 leaves 0100.
bool TargetsSuitEditing(const TRasterView& view) {
  const TImageDocument* document = view.Document();
  if (document == nullptr) return false;
  const ChannelMaskBits target = view.TargetMask();
  if (target == 0) return false;
  const TLayeredImage* image = document->GetLayeredImage();
  const ChannelMaskBits layerChannels = document->LayerChannelsMask();
  // One targeted layer channel is enough to make the current layer's visibility count; images
  // without a layer list skip this test.
  if (image != nullptr && !image->HasNoLayers() && (target & layerChannels) != 0 &&
      !image->IsLayerVisible(image->GetCurrentLayerIndex()))
    return false;
  return (target & ~view.GetShownChannels()) == 0;
}

void BuildViewMenuState(TRasterView& view, ViewMenuState& state) {
  // Resets everything first, so a record used before carries nothing over and the early return
  // below leaves defaults.
  state = ViewMenuState{};
  state.documentState = kViewMenuStateTag;
  state.view = &view;
  state.rasterView = &view;
  TImageDocument* document = view.Document();
  state.document = document;
  state.imageDocument = document;
  state.zoom = view.Zoom();
  state.minimumZoom = view.GetMinZoom();
  state.maximumZoom = view.GetMaxZoom();
  state.targetMask = view.TargetMask();
  state.shownMask = view.GetShownChannels();
  if (document == nullptr) return;
  TLayeredImage* image = document->GetLayeredImage();
  state.image = image;
  state.mode = int32_t(document->Mode());
  state.depth = document->Depth();
  state.channelCount = document->GetStoredChannelCount();
  const ChannelMaskBits target = state.targetMask;
  const ChannelMaskBits composite = ModeCompositeMask(document->Mode());
  state.noLayerList = image == nullptr || image->HasNoLayers();
  if (!state.noLayerList) {
    state.layerCount = image->CountLayers();
    state.currentLayer = image->GetCurrentLayerIndex();
    // Counting stops at 2, which is enough to tell none, one and several apart.
    int16_t visible = 0;
    for (int16_t i = 0; i < state.layerCount && visible < 2; ++i)
      if (image->IsLayerVisible(i)) ++visible;
    state.visibleLayers = visible;
    const ChannelMaskBits layerChannels = document->LayerChannelsMask();
    state.targetsLayerChannels = target == layerChannels;
    // An empty target would pass the mask test alone, so it is ruled out first.
    state.targetsWithinLayerChannels = target != 0 && (target & ~layerChannels) == 0;
    state.hasTransparency = image->LayerHasTransparency(state.currentLayer);
    state.hasLayerMask = image->LayerHasMask(state.currentLayer);
    state.currentLayerPlain = image->IsPlainLayer(state.currentLayer);
  }
  state.targetsEditable = TargetsSuitEditing(view);
  state.targetsComposite = target == composite;
  // Targets outside the composite are ignored: composite 0111 with target 1001 leaves 0001, one
  // channel, so this is true.
  state.singleCompositeChannel = CountBits(target & composite) == 1;
  const int16_t first = FirstChannelInMask(target);
  state.targetsExtraChannel = first < kChannelSlotCount && document->IsExtraChannel(first);
  state.floatMatches = document->FloatChannelsMatch(target);
  state.floatHasTargets = document->FloatHasChannels(target);
  state.hasSelection = document->HasSelection();
  state.selectionCoversAll = document->SelectionCoversAll();
  // A selection can exist and still not be usable, when nothing of its area is left after
  // clipping.
  if (state.hasSelection) {
    LongRect area;
    PlaneRef plane;
    bool full = false;
    document->GetSelectionAreaClipped(area, plane, full);
    state.selectionUsable = !area.IsEmpty();
  }
  const ImageMode mode = document->Mode();
  state.colourMode = (mode == kModeBitmap || (mode == kModeIndexed && ChannelInMask(0, target))) ? 0 : 1;
  state.quickMask = document->QuickMaskOn();
  state.canAddChannel = document->CanAddChannel();
  state.targetsWithinComposite = target != 0 && (target & ~composite) == 0;
}

ViewMenuState* AsViewMenuState(PrefsViewContext& context) {
  // The static_cast checks nothing at run time, so the tag alone decides; only
  // BuildViewMenuState's records may carry it.
  return context.documentState == kViewMenuStateTag ? static_cast<ViewMenuState*>(&context) : nullptr;
}
