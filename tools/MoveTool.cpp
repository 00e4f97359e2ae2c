/*
 * Turns presses of the move tools into move trackers and a press of the pick-layer tool into a
 * layer selection. The three tools are single instances made at first use. For a key or a view the
 * base class chooses first, and the overrides replace its answer only when that answer is the tool
 * itself. The move tools' mouse handlers read the modifiers at the press and pass them to
 * StartMoveTracker as two flags, outline only and duplicate.
 */
#include "tools/MoveTool.h"

#include "framework/commands/EventRecord.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/commands/ImageCommand.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/SheetOptions.h"
#include "pixels/BlendArithmetic.h"
#include "editing/MouseSample.h"
#include "tools/MoveTracker.h"
#include "imageviews/RasterView.h"
#include "imageviews/palettes/LayersPanel.h"

TMoveTool* GetMoveTool() {
  static TMoveTool tool;
  return &tool;
}

TLayerMoveTool* GetLayerMoveTool() {
  static TLayerMoveTool tool;
  return &tool;
}

TPickLayerTool* GetPickLayerTool() {
  static TPickLayerTool tool;
  return &tool;
}

void TMoveTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  if (view == nullptr || event == nullptr || view->Document() == nullptr) return;
  const bool alt = (event->modifiers & kAltModifier) != 0;
  const bool control = (event->modifiers & kControlModifier) != 0;
  // With both keys down but a keyed tool other than the selected one, outlineOnly is false while
  // alt still holds, so the press duplicates.
  const bool outlineOnly = alt && control && KeyedTool() == SelectedTool();
  StartMoveTracker(view, *event, outlineOnly, alt && !outlineOnly);
}

void TLayerMoveTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  if (view == nullptr || event == nullptr) return;
  TImageDocument* document = view->Document();
  if (document == nullptr) return;
  const bool alt = (event->modifiers & kAltModifier) != 0;
  const bool control = (event->modifiers & kControlModifier) != 0;
  if (document->HasSelection()) {
    StartMoveTracker(view, *event, alt && control, alt && !control);
    return;
  }
  // Without a selection the layer itself moves, so Alt and Ctrl have no effect here, and a
  // document with a depth above 8 starts no tracker.
  if (document->Depth() > 8) return;
  StartMoveTracker(view, *event, false, false);
}

TTool* TLayerMoveTool::ToolForKey(const ModifierState& modifiers) {
  TTool* tool = TTool::ToolForKey(modifiers);
  if (tool != this) return tool;
  if (modifiers.command != 0 && modifiers.option == 0) return GetPickLayerTool();
  return this;
}

TTool* TPickLayerTool::ToolForView(TView* view, LongPoint point) {
  TTool* tool = TTool::ToolForView(view, point);
  if (tool != this) return tool;
  const TImageDocument* document = ImageDocumentOfView(view);
  if (document != nullptr && !document->IsFlat()) return this;
  return GetLayerMoveTool();
}

// Walks down the layers with remaining as the share of 255 that still shows through. A top layer
// at opacity 128 covers 128 and leaves 127, so the walk stops there. A top layer at 100 leaves
// 155, and an opaque one below it then wins with 155.
int16_t PickLayerAt(const TLayeredImage& image, LongPoint pixel) {
  if (image.HasNoLayers() || !image.Bounds().ContainsPoint(pixel)) return -1;
  int remaining = 255, best = 0;
  int16_t picked = -1;
  const bool inverted = image.CurrentLayerMaskInverted();
  for (int16_t index = int16_t(image.CountLayers() - 1); index >= 0; --index) {
    if (!image.IsLayerVisible(index) || image.GetLayerListFlag(index) != 0) continue;
    SheetOptions options;
    image.GetLayerOptions(index, options);
    int coverage = blend::Mul1(remaining, options.opacity);
    // A layer's pixels outside its transparency plane are clear.
    if (image.LayerHasTransparency(index))
      if (const PlaneRef& transparency = image.GetLayerChannelRef(index, kTransparencySlot))
        coverage = transparency->ContainsPoint(pixel.v, pixel.h)
                       ? blend::Mul1(coverage, transparency->GetPixel(pixel.v, pixel.h))
                       : 0;
    // A point outside the mask's plane leaves the coverage as it is, unlike a point outside the
    // transparency plane.
    if (coverage != 0 && image.LayerHasMask(index))
      if (const PlaneRef& mask = image.GetLayerMaskRefAt(index); mask && mask->ContainsPoint(pixel.v, pixel.h)) {
        const int value = mask->GetPixel(pixel.v, pixel.h);
        coverage = blend::Mul1(coverage, inverted ? 255 - value : value);
      }
    // On a tie the upper layer stays picked.
    if (coverage > best) {
      picked = index;
      best = coverage;
      if (coverage == 255) break;
    }
    remaining = blend::Mul1(remaining, 255 - coverage);
    // A lower layer can cover at most remaining, so none can beat best from here on.
    if (best >= remaining) break;
  }
  return best > 0 ? picked : -1;
}

void TPickLayerTool::MouseDown(TRasterView* view, const EventRecord* event, void*) {
  if (view == nullptr || event == nullptr || view->Document() == nullptr) return;
  const TLayeredImage* image = view->Document()->GetLayeredImage();
  if (image == nullptr) return;
  const ShortPoint screen{int16_t(event->where.y), int16_t(event->where.x)};
  const int16_t layer = PickLayerAt(*image, view->ViewToImagePoint(ScreenToViewPoint(view, screen)));
  if (layer < 0) return;
  PostSelectLayerCommand(view, layer, true);
  ShowLayerRowForView(view, layer);
}
