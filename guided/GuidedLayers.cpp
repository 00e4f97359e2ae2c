/*
 * Runs the layers panel of the guided interface, where a column of buttons stands for the front
 * photo's layers, the lowest layer at the bottom. Selecting, adding, deleting and reordering post
 * image commands and leave a note in one shared refresh request about which buttons the change
 * touches. The sync hook then attaches the panel to the front photo, redraws the noted range and
 * clears the note. Small renderings are made apart from drawing, at most one per idle call, and a
 * button paints whatever its cache holds. FinishBuild must run first, because it registers the
 * panel and the hooks that the other functions go through.
 */
#include "guided/GuidedLayers.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/application/Application.h"
#include "framework/controls/Control.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/dialogs/TemplateWindow.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "guided/GuideEngine.h"
#include "guided/GuidedFace.h"
#include "guided/PicturePlacing.h"
#include "guided/PostedCommands.h"
#include "guided/thumbnails/FileThumbListView.h"
#include "guided/thumbnails/GridView.h"
#include "imagedata/ChannelMasks.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/commands/LayerOptionsCommand.h"
#include "imagedata/commands/FloatLayerCommands.h"
#include "imagedata/commands/LayerStructureCommands.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/RenderCache.h"
#include "imagedata/document/Sheet.h"
#include "appframe/Alerts.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Failure.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/TextDrawing.h"
#include "toolbox/Ticks.h"
#include "imageviews/RasterView.h"
#include "imageviews/palettes/LayerThumbnails.h"
#include "imageviews/palettes/LayersListView.h"
#include "imageviews/palettes/PalettePanel.h"
#include "imageviews/palettes/ThumbnailSize.h"

namespace {

constexpr int16_t kThumbnailKind = 1;
// The wait before the idle behaviour looks again, after a pass that was held off, failed or found
// nothing stale.
constexpr uint32_t kThumbnailRetryTicks = 60;
constexpr int16_t kNameLeft = 25, kNameWidth = 75, kNameBaseline = 22;
constexpr int16_t kNameFont = 998, kNameSize = 12;
// The choice cluster holds "lmvl" (merge the layers) and "ldsl" (delete the
// current layer), in this order: a button's place is its choice.
constexpr FourCharCode kChoiceCluster = FourCC("chce");
constexpr int16_t kMergeChoice = 1, kDeleteChoice = 2;

TVXLayersView* gLayersView = nullptr;
TVXLayerThumbnailBehavior* gThumbnails = nullptr;
// Set by the first successful rendering and not reset; until then the buttons draw their names
// without touching the caches.
bool gThumbnailsReady = false;
// The last rendering error shown to the user, kept so that retries hitting the same error don't
// raise the alert again and again.
ErrorCode gLastThumbnailError = 0;

bool ActivityRunning() {
  TGuideShell* shell = GetGuideShell();
  return shell != nullptr && shell->Activity() != nullptr;
}

TImageDocument* DocumentOf(TRasterView* view) { return view != nullptr ? view->Document() : nullptr; }

// The layer buttons' own renderings, one per layer (the photo's own for a
// photo without layers), at the buttons' size: the Layers palette renders
// the layers' thumbnails at a size of its own, and the two are shown at
// once. Each is kept with its layer (held, so that no other layer takes its
// place) until the layer leaves the photo, and goes stale with the layer's
// thumbnail.
struct ButtonThumbnail {
  // Empty for a photo without layers, whose entry is keyed by the document itself.
  SheetRef layer;
  TRenderCache cache;
};
// The photo whose renderings the map holds. One photo is served at a time: asking for another
// one's cache empties the map first.
const TImageDocument* gThumbnailDocument = nullptr;
// Allocated on first use and not destroyed at exit, so held layers aren't released during static
// destruction.
std::map<const void*, std::unique_ptr<ButtonThumbnail>>& ButtonThumbnails() {
  static auto* thumbnails = new std::map<const void*, std::unique_ptr<ButtonThumbnail>>;
  return *thumbnails;
}

void ForgetButtonThumbnails() {
  ButtonThumbnails().clear();
  gThumbnailDocument = nullptr;
}

// The key of a layer's rendering: the layer, or the photo without layers.
const void* ButtonKey(const TImageDocument& document, int16_t layer, SheetRef* sheet) {
  const TLayeredImage* image = document.GetLayeredImage();
  if (image == nullptr) return nullptr;
  // A photo without layers has one rendering whatever index is asked for; the sheet argument stays
  // untouched, so its entry holds no layer.
  if (image->HasNoLayers()) return &document;
  const SheetRef& found = image->GetSheet(layer);
  if (sheet != nullptr) *sheet = found;
  return found ? found.Get() : nullptr;
}

// The rendering a layer button shows; made (empty) when the layer has none.
TRenderCache* ButtonCache(TImageDocument& document, int16_t layer) {
  // Caches of two photos must not mix, because the idle pass and the stale notice look at this one
  // map for the current photo.
  if (&document != gThumbnailDocument) {
    ForgetButtonThumbnails();
    gThumbnailDocument = &document;
  }
  SheetRef sheet;
  const void* key = ButtonKey(document, layer, &sheet);
  if (key == nullptr) return nullptr;
  // Indexing adds a null entry for a new key, filled in just below. The rendering lives on the
  // heap, so the returned pointer stays good while other entries come and go, until its own is
  // erased.
  std::unique_ptr<ButtonThumbnail>& entry = ButtonThumbnails()[key];
  if (!entry) {
    entry = std::make_unique<ButtonThumbnail>();
    entry->layer = sheet;
  }
  return &entry->cache;
}

// Lets go of the renderings of layers the photo no longer has.
void PruneButtonThumbnails(const TImageDocument& document) {
  if (&document != gThumbnailDocument) return;
  const TLayeredImage* image = document.GetLayeredImage();
  // An entry stays if its key is still one of the photo's layers, or the photo itself when it has
  // no layers. Gaining a first layer therefore drops the whole-photo rendering, and flattening
  // drops the layer ones. Comparing addresses works because the held reference keeps a removed
  // layer's address from being reused.
  std::erase_if(ButtonThumbnails(), [&](const auto& entry) {
    if (image == nullptr) return true;
    if (image->HasNoLayers()) return entry.first != &document;
    for (int16_t i = 0; i < image->CountLayers(); ++i)
      if (image->GetSheet(i).Get() == entry.first) return false;
    return true;
  });
}

// A null document marks the whole map stale, and a negative layer does the same for the current
// photo. Notices about other photos are ignored, since nothing of theirs is kept. The caches are
// only marked here; the rendering is left to the idle behaviour, which is woken at the end.
void ButtonThumbnailStale(TImageDocument* document, int16_t layer, bool freeBuffer) {
  if (document != nullptr && document != gThumbnailDocument) return;
  auto& thumbnails = ButtonThumbnails();
  if (document == nullptr || layer < 0) {
    for (auto& entry : thumbnails) entry.second->cache.Invalidate(freeBuffer);
  } else if (const auto found = thumbnails.find(ButtonKey(*document, layer, nullptr)); found != thumbnails.end()) {
    found->second->cache.Invalidate(freeBuffer);
  }
  if (gThumbnails != nullptr) gThumbnails->RunSoon();
}

void RenderButtonCache(TImageDocument& document, int16_t layer, TRenderCache& cache) {
  TLayeredImage* image = document.GetLayeredImage();
  const ShortPoint size = ComputeThumbnailSize(kThumbnailKind, document.BoundsRef(), false);
  ChannelPlanes planes;
  if (image->HasNoLayers())
    image->GetCompositeChannels(planes);
  else
    image->GetLayerChannels(layer, planes);
  cache.Render(planes, document.CompositeChannel(), {size.v, size.h}, &document);
}

int32_t MeasureName(const std::string& text) {
  return MeasureTextRun(reinterpret_cast<const uint8_t*>(text.data()), 0, int32_t(text.size()));
}

// Changes only what differs, so that frequent syncs don't redraw views that are already in the
// wanted state.
void ShowAndEnable(TView* view, bool on, bool redraw) {
  if (view == nullptr) return;
  if (view->IsShown() != on) view->SetShown(on, redraw);
  if (view->IsEnabled() != on) view->SetEnabledAndRedraw(on, redraw);
}

}  // namespace

// The one note passed from a click to the next refresh: kind 1 is a selection, 2 a deletion, 3 an
// addition, 4 a move, and 0 means no note, so everything is redrawn.
LayerRefreshRequest& GuidedLayerRefresh() {
  static LayerRefreshRequest request;
  return request;
}

// Bottoms run from layer 0, lowest on screen, upward, so the values fall. The result is the line
// under the first button whose bottom is at or above the outline's, or the count for the line
// above the top button. With bottoms 120, 90, 60, 30 and the outline's bottom at 70, dragging
// layer 0 gives 2, the line between buttons 1 and 2; dragging layer 1 or 2 there gives -1.
int16_t LayerDropIndex(std::span<const int32_t> buttonBottoms, int32_t outlineBottom, int16_t dragged) {
  const auto count = int16_t(buttonBottoms.size());
  int16_t index = count;
  for (int16_t i = 0; i < count; ++i) {
    if (buttonBottoms[size_t(i)] <= outlineBottom) {
      index = i;
      break;
    }
  }
  // The line between the button passed below and the first one above it:
  // when either is the dragged button, the drop would change nothing.
  if (index - 1 == dragged || (index < count && index == dragged)) return -1;
  return index;
}

int16_t LayerDropTarget(int16_t source, int16_t target) {
  return source < target ? int16_t(target - 1) : target;
}

TVXLayersView* GuidedLayersView() { return gLayersView; }

// Looks a rendering up without making one, so a layer that has not been drawn or rendered yet
// gives null. Layer indexes refer to the photo the map holds now.
const TRenderCache* GuidedLayerThumbnail(int16_t layer) {
  if (gThumbnailDocument == nullptr) return nullptr;
  const auto found = ButtonThumbnails().find(ButtonKey(*gThumbnailDocument, layer, nullptr));
  return found != ButtonThumbnails().end() ? &found->second->cache : nullptr;
}

// ---- The panel ----

TVXLayersView::~TVXLayersView() {
  // A panel that is no longer the registered one leaves the pointer, the caches and the hooks
  // alone, as they belong to its successor.
  if (gLayersView != this) return;
  gLayersView = nullptr;
  ForgetButtonThumbnails();
  if (GetLayerListServices().layerThumbnailStale) GetLayerListServices().layerThumbnailStale = nullptr;
  if (GetImageViewServices().syncLayersPalette) GetImageViewServices().syncLayersPalette = nullptr;
  if (GetLayerListServices().syncGuidedLayersPalette) GetLayerListServices().syncGuidedLayersPalette = nullptr;
}

void TVXLayersView::FinishBuild(TBaseDocument* document) {
  TPicture::FinishBuild(document);
  for (int16_t i = 0; i < kGuidedLayerButtons; ++i) {
    // The button ids are VXL0, VXL1 and so on; the index has to fit in one digit. A button missing
    // from the template leaves a null slot, which the users of Button() check for.
    const char id[5] = {'V', 'X', 'L', char('0' + i), 0};
    buttons_[i] = dynamic_cast<TVXLayerButton*>(FindSubView(FourCC(id)));
    if (buttons_[i] != nullptr) buttons_[i]->SetLayerIndex(i);
  }
  new_ = dynamic_cast<TVXNewLayerButton*>(FindSubView(FourCC("VXLN")));
  delete_ = dynamic_cast<TVXDeleteLayerButton*>(FindSubView(FourCC("VXLD")));
  gLayersView = this;
  // The engine tells the panel of every change of the front photo's layers.
  GetImageViewServices().syncLayersPalette = SyncGuidedLayersPalette;
  GetLayerListServices().syncGuidedLayersPalette = SyncGuidedLayersPalette;
  GetLayerListServices().layerThumbnailStale = ButtonThumbnailStale;
  // One behaviour serves the whole run: a panel built later finds it attached and reuses it.
  if (gThumbnails == nullptr && gApplication != nullptr) {
    gThumbnails = new TVXLayerThumbnailBehavior;
    gApplication->AttachHandler(gThumbnails);
  }
}

bool TVXLayersView::HandleMouseDown(LongPoint point, void* event, int32_t extra) {
  // While an activity runs, the whole panel is closed to clicks: the alert is shown and the click
  // is used up before a subview sees it.
  if (ActivityRunning()) {
    GuideAlert(kLayersWhileActivityAlert);
    return true;
  }
  return TPicture::HandleMouseDown(point, event, extra);
}

// ---- The eye ----

int32_t TVXLayerVisibleButton::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code != kGuideButtonClickEvent) return TVXToggleButton::DoEvent(code, source, data);
  ShowClueCardLater(kEyeClueCard);
  auto* owner = dynamic_cast<TVXLayerButton*>(GetSuperview());
  TVXLayersView* panel = GuidedLayersView();
  TImageDocument* document = panel != nullptr ? DocumentOf(panel->AttachedView()) : nullptr;
  if (owner == nullptr || document == nullptr) return 1;
  TLayeredImage* image = document->GetLayeredImage();
  // A photo without layers has nothing to hide, so the eye is put back to its visible state.
  if (image->HasNoLayers()) {
    SetState(0, true);
    return 1;
  }
  // State 0 of an eye means visible and 1 hidden, the same reading UpdateLayerButtonStates uses
  // when it sets the eyes from the photo.
  image->SetLayerVisible(owner->LayerIndex(), GetState() == 0);
  document->InvalidateAllChannels(true);
  return 1;
}

// ---- A layer button ----

void TVXLayerButton::FinishBuild(TBaseDocument* document) {
  TVXButton::FinishBuild(document);
  // The last character of the button's own id picks its eyes: VXL2 looks for L211 and L201. The
  // first is shown while the layer is current, the second while it is not.
  const char digit = char(Identifier() & 0xFF);
  const char current[5] = {'L', digit, '1', '1', 0};
  const char other[5] = {'L', digit, '0', '1', 0};
  eyes_[0] = dynamic_cast<TVXLayerVisibleButton*>(FindSubView(FourCC(current)));
  eyes_[1] = dynamic_cast<TVXLayerVisibleButton*>(FindSubView(FourCC(other)));
}

void TVXLayerButton::Draw(const LongRect& rect) {
  TVXButton::Draw(rect);
  TVXLayersView* panel = GuidedLayersView();
  TImageDocument* document = panel != nullptr ? DocumentOf(panel->AttachedView()) : nullptr;
  if (document == nullptr) return;
  TLayeredImage* image = document->GetLayeredImage();
  CountedString name;
  image->GetLayerName(index_, name);
  Rgb48Color fore;
  GetPortForeRGB(fore);
  const bool pressed = GetState() != 0;
  SetPortForeRGB(pressed ? Rgb48Color{0xFFFF, 0xFFFF, 0xFFFF} : Rgb48Color{0, 0, 0});
  ApplyTextStyle({kNameFont, 0, kNameSize, {}});
  // The name is shortened to the column's width with the same measure used for centring, so the
  // text style has to be set before this line.
  const std::string text = FitCaption(std::string(name.View()), kNameWidth, MeasureName);
  const ShortRect port = GetExtentInWindow();
  const int32_t width = MeasureName(text);
  // Centres the name in its column: a name 45 wide starts at 25 + (75 - 45) / 2 = 40 from the
  // button's left edge.
  MovePenTo(int16_t(port.left + kNameLeft + (kNameWidth - width) / 2), int16_t(port.top + kNameBaseline));
  DrawTextBytesAtPen(reinterpret_cast<const uint8_t*>(text.data()), 0, int32_t(text.size()));
  SetPortForeRGB(fore);
  if (!gThumbnailsReady) return;
  // This may add an empty cache for the layer, which the idle pass then finds invalid and fills.
  TRenderCache* cache = ButtonCache(*document, index_);
  if (cache == nullptr) return;
  const ShortPoint size = ComputeThumbnailSize(kThumbnailKind, document->BoundsRef(), true);
  const int16_t right = int16_t(port.right - 1);
  // Centres the rendering vertically: 24 high in a button 34 high, it starts 5 down. One taller
  // than the button starts at the top edge instead of above it.
  const int16_t top = int16_t(port.top + std::max(0, (port.bottom - port.top - size.v) / 2));
  // Nothing before the first rendering; a stale one shows until the next.
  if (cache->Buffer() == nullptr) return;
  cache->DrawInto({top, int16_t(right - size.h), int16_t(top + size.v), right}, document);
}

bool TVXLayerButton::HandleMouseDown(LongPoint point, void* event, int32_t extra) {
  // The eyes answer their own clicks.
  for (TVXLayerVisibleButton* eye : eyes_) {
    if (eye == nullptr || !eye->IsShown()) continue;
    const LongPoint inEye = eye->SuperToLocalPoint(point);
    if (eye->IsPointInside(inEye)) return eye->HandleMouseDown(inEye, event, extra);
  }
  TVXLayersView* panel = GuidedLayersView();
  TRasterView* view = panel != nullptr ? panel->AttachedView() : nullptr;
  // Without a photo, or on a disabled button, the click is used up and nothing happens.
  if (view == nullptr || !IsEnabled()) return true;
  if (ClickCountOf(event) >= 2) {
    DoubleClick();
  } else {
    if (GetState() == 0) {
      // The note is left before the command is posted, so the refresh that follows only switches
      // button states and eyes and doesn't repaint the contents. Setting the state here shows the
      // press before the photo's current layer changes.
      GuidedLayerRefresh().kind = 1;
      SetState(1, true);
      PostSelectLayerCommand(view, index_, false);
    }
    // Runs for the current layer too, so a button that is already pressed can still be dragged.
    TrackDrag(point);
  }
  InvalidateRect(GetExtent());
  return true;
}

void TVXLayerButton::DoubleClick() {
  // The panel and its view are not checked again; HandleMouseDown has done so before calling.
  TRasterView* view = GuidedLayersView()->AttachedView();
  TImageDocument* document = view->Document();
  // Double-clicking a photo without layers turns it into a layer, provided the mode allows layers
  // and the view targets exactly the composite channels. Otherwise it beeps.
  if (document->GetLayeredImage()->HasNoLayers()) {
    if (ModeAllowsLayers(document->Mode(), document->Depth()) &&
        view->TargetMask() == ModeCompositeMask(document->Mode()))
      PostImageCommand(NewMakeLayerCommand(view));
    else if (gApplication != nullptr)
      gApplication->Beep();
    return;
  }
  DoLayerOptions(view, index_);
  ShowClueCardLater(kLayerClueCard);
}

void TVXLayerButton::TrackDrag(LongPoint start) {
  // A button released already means a plain click, so no outline is drawn.
  if (!IsMouseStillDown()) return;
  TVXLayersView* panel = GuidedLayersView();
  const int16_t count = GuidedLayerCount(panel->AttachedView());
  std::vector<int32_t> bottoms;
  for (int16_t i = 0; i < count; ++i)
    if (TVXLayerButton* b = panel->Button(i)) bottoms.push_back(b->GetFrame().bottom);
  TVXLayerButton* lowest = panel->Button(0);
  // Every counted button must exist, because a position in the list is used as a layer index; a
  // gap would shift the layers above it.
  if (lowest == nullptr || bottoms.size() != size_t(count)) return;
  const LongRect base = lowest->GetFrame();
  const int32_t height = base.bottom - base.top;
  const LongRect own = GetFrame();
  const LongRect room = panel->GetExtent();

  // Feedback in the panel's coordinates, drawn in its port.
  auto drawOutline = [&](const LongRect& outline) {
    // Drawing the same outline a second time takes it away again. The tracking below depends on
    // this, so the calls must stay paired.
    if (!panel->FocusDrawing()) return;
    PenState saved;
    SavePortPenState(saved);
    ResetPortPen();
    SetPortPenMode(10);
    FrameShortRect(panel->RectToWindowShortRect(outline));
    RestorePortPenState(saved);
  };
  // A left-pointing arrow on the line at the buttons' right edge.
  auto drawMarker = [&](int16_t index, bool erase) {
    if (index < 0 || !panel->FocusDrawing()) return;
    const ShortPoint line = panel->LocalToWindowPoint({base.bottom - index * height, base.right});
    Rgb48Color fore;
    GetPortForeRGB(fore);
    PenState saved;
    SavePortPenState(saved);
    ResetPortPen();
    SetPortPenMode(8);
    // Erasing paints the panel's ground again.
    SetPortForeRGB(erase ? Rgb48Color{0xD6D6, 0xE2E2, 0xF0F0} : Rgb48Color{0xFFFF, 0, 0});
    const auto v = line.v;
    const auto left = int16_t(line.h - 9), right = int16_t(line.h - 1);
    MovePenTo(left, v);
    DrawLineTo(right, v);
    MovePenTo(left, v);
    DrawLineTo(int16_t(left + 3), int16_t(v - 3));
    MovePenTo(left, v);
    DrawLineTo(int16_t(left + 3), int16_t(v + 3));
    RestorePortPenState(saved);
    SetPortForeRGB(fore);
  };

  LongRect outline = own;
  int16_t marked = -1;
  bool shown = false;
  // The grab point and the mouse are both compared in the panel's coordinates, so the outline
  // keeps its offset from the pointer.
  const int32_t grabbed = LocalToSuperPoint(start).v;
  FollowHeldButton(nullptr, [&](ShortPoint screen) {
    const int32_t at = ScreenToViewPoint(panel, screen).v;
    LongRect next = own;
    int32_t by = at - grabbed;
    by = std::clamp(by, room.top - own.top, room.bottom - own.bottom);
    // The shift has been limited so that the outline stays within the panel, however far the mouse
    // goes.
    next.top += by;
    next.bottom += by;
    // Redraws only on a real move, which avoids flicker; the old outline must go before the new
    // one replaces it.
    if (!shown || !(next == outline)) {
      if (shown) drawOutline(outline);
      outline = next;
      drawOutline(outline);
      shown = true;
    }
    const int16_t index = by == 0 ? int16_t(-1) : LayerDropIndex(bottoms, outline.bottom, index_);
    // The marker is repainted only when the line changes. An index of -1 draws nothing, which
    // covers the first mark and a return to a place where the drop would do nothing.
    if (index != marked) {
      drawMarker(marked, true);
      marked = index;
      drawMarker(marked, false);
    }
    return true;
  });
  if (shown) drawOutline(outline);
  // No marked line means the layer would stay where it is, so no command is posted.
  if (marked < 0) return;
  drawMarker(marked, true);
  LayerRefreshRequest& request = GuidedLayerRefresh();
  // At this point the second value is a line between buttons; the drop event's handler replaces it
  // with the layer's final index.
  request.first = index_;
  request.second = marked;
  HandleEvent(kLayerDropEvent, this, nullptr);
}

int32_t TVXLayerButton::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kLayerDropEvent) {
    LayerRefreshRequest& request = GuidedLayerRefresh();
    TVXLayersView* panel = GuidedLayersView();
    TRasterView* view = panel != nullptr ? panel->AttachedView() : nullptr;
    if (view == nullptr) return 1;
    const int16_t source = request.first;
    const int16_t target = LayerDropTarget(source, request.second);
    // RefreshLayerButtons redraws from the lower to the higher of the two values, so it needs the
    // final index and not the line.
    request.second = target;
    PostImageCommand(NewLayerOrderCommand(view, source, target));
    request.kind = 4;
    return 1;
  }
  // A layer button posts no guide command of its own.
  if (code == kGuideButtonClickEvent) return 1;
  return TVXButton::DoEvent(code, source, data);
}

// ---- Adding and deleting ----

int32_t TVXNewLayerButton::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code != kGuideButtonClickEvent) return TVXButton::DoEvent(code, source, data);
  TVXLayersView* panel = GuidedLayersView();
  TRasterView* view = panel != nullptr ? panel->AttachedView() : nullptr;
  if (view == nullptr) return 1;
  TImageDocument* document = view->Document();
  TLayeredImage* image = document->GetLayeredImage();
  // The panel has a fixed number of buttons, and a further layer would have none; this is checked
  // before a floating selection is turned into a layer as well.
  if (image->CountLayers() >= kGuidedLayerButtons) {
    GuideAlert(kTooManyLayersAlert);
    return 1;
  }
  // Floating pixels in the targeted channels become the new layer, in place of an empty one.
  if (document->FloatChannelsMatch(view->TargetMask())) {
    PostImageCommand(NewLayerFromFloatCommand(view));
    return 1;
  }
  // The new layer goes directly above the current one: with layer 2 current it gets index 3, and
  // the refresh repaints from 3 up. The index is read before the command is posted, since adding a
  // layer can change the current one.
  const int16_t added = int16_t(image->GetCurrentLayerIndex() + 1);
  AddGuidedLayer(view);
  LayerRefreshRequest& request = GuidedLayerRefresh();
  request.kind = 3;
  request.first = added;
  ShowClueCardLater(kLayerClueCard);
  return 1;
}

int32_t TVXDeleteLayerButton::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code != kGuideButtonClickEvent) return TVXButton::DoEvent(code, source, data);
  TVXLayersView* panel = GuidedLayersView();
  TRasterView* view = panel != nullptr ? panel->AttachedView() : nullptr;
  if (view == nullptr) return 1;
  TImageDocument* document = view->Document();
  TLayeredImage* image = document->GetLayeredImage();
  // Floating pixels in the targeted channels are what gets deleted, without the dialog; the layers
  // themselves are left alone.
  if (document->FloatChannelsMatch(view->TargetMask())) {
    DoDelete(view);
    return 1;
  }
  if (image->HasNoLayers()) return 1;
  // The last layer can't be deleted, as the photo would have nothing left.
  if (image->CountLayers() < 2) {
    GuideAlert(kOneLayerLeftAlert);
    return 1;
  }
  TLayerDeleteChoice& remembered = LayerDeleteChoice();
  int16_t choice = kDeleteChoice;
  {
    // The inner block closes the dialog's window before a command is posted.
    TTemplateWindow window(kLayerDeleteDialogView);
    TTGDialog* dialog = TemplateDialogAs<TVXLayerDeleteDialog>(window);
    dialog->SelectRadioByKey(kChoiceCluster, remembered.choice == kMergeChoice ? kMergeChoice : kDeleteChoice, false);
    // A cancel ends here, silently.
    remembered.PoseModalExpectOK(dialog);
    choice = dialog->GetRadioIndexByKey(kChoiceCluster) == kMergeChoice ? kMergeChoice : kDeleteChoice;
  }
  // Reached only after an OK, so a cancelled dialog leaves the remembered choice as it was.
  remembered.choice = choice;
  // Read before posting, because the command may change which layer is current; the refresh
  // repaints from this index up.
  const int16_t current = image->GetCurrentLayerIndex();
  if (choice == kMergeChoice)
    PostImageCommand(NewMergeLayersCommand(view, false));
  else
    PostDeleteLayerCommand(view, current);
  LayerRefreshRequest& request = GuidedLayerRefresh();
  request.kind = 2;
  request.first = current;
  return 1;
}

void TLayerDeleteChoice::ReadBlock(TStreamReader* reader) {
  // The base class is given no reader, so the stored point is not handed to it. It is read past
  // below, because the choice comes after it in the block.
  TDialogPosition::ReadBlock(nullptr);
  choice = kDeleteChoice;
  if (reader == nullptr) return;
  reader->ReadPoint();
  // A value other than the merge choice counts as delete, so an unexpected one can't select a
  // button that doesn't exist.
  choice = reader->ReadShort() == kMergeChoice ? kMergeChoice : kDeleteChoice;
}

void TLayerDeleteChoice::WriteBlock(TStreamWriter& writer) {
  // The base class's part goes first and the choice after it; ReadBlock relies on this order.
  TDialogPosition::WriteBlock(writer);
  writer.WriteShort(choice);
}

TLayerDeleteChoice& LayerDeleteChoice() {
  static TLayerDeleteChoice unit;
  return unit;
}

// ---- Following the photo ----

int16_t GuidedLayerCount(TRasterView* view) {
  TImageDocument* document = DocumentOf(view);
  if (document == nullptr) return 0;
  // Counting also tells the panel whether the floating selection matches the view's target, so
  // that state is brought up to date with each refresh.
  if (gLayersView != nullptr) gLayersView->SetFloatMatches(document->FloatChannelsMatch(view->TargetMask()));
  return std::min<int16_t>(document->GetLayeredImage()->CountLayers(), kGuidedLayerButtons);
}

void AddGuidedLayer(TRasterView* view) {
  if (!CanAddLayer(view, false)) {
    GuideAlert(kTooManyLayersAlert);
    return;
  }
  PostNewLayerAboveCurrent(view, false);
}

void UpdateLayerButtonStates() {
  TVXLayersView* panel = GuidedLayersView();
  TImageDocument* document = panel != nullptr ? DocumentOf(panel->AttachedView()) : nullptr;
  if (document == nullptr) return;
  const TLayeredImage* image = document->GetLayeredImage();
  const int16_t count = GuidedLayerCount(panel->AttachedView());
  const int16_t current = image->GetCurrentLayerIndex();
  for (int16_t i = 0; i < count; ++i) {
    TVXLayerButton* button = panel->Button(i);
    if (button == nullptr) continue;
    const bool pressed = i == current;
    if ((button->GetState() != 0) != pressed) button->SetState(pressed ? 1 : 0, true);
    // Each button carries two eyes for its two looks, and one shows at a time: the first on the
    // current layer, the second on the others. When the current layer changes, the visible eye is
    // swapped and takes its state from the photo, not from the eye it replaces.
    TVXLayerVisibleButton* shownEye = button->Eye(pressed ? 0 : 1);
    TVXLayerVisibleButton* hiddenEye = button->Eye(pressed ? 1 : 0);
    ShowAndEnable(hiddenEye, false, true);
    ShowAndEnable(shownEye, true, true);
    if (shownEye != nullptr) {
      const uint8_t hidden = image->IsLayerVisible(i) ? 0 : 1;
      if (shownEye->GetState() != hidden) shownEye->SetState(hidden, true);
    }
  }
}

// Shows as many buttons as there are layers and hides the rest, then repaints the contents of
// those from the first index up to but not including the second. Equal bounds, as in (0, 0),
// repaint no contents and only bring the states up to date.
void ShowLayerButtons(int16_t from, int16_t to) {
  TVXLayersView* panel = GuidedLayersView();
  if (panel == nullptr) return;
  const int16_t count = GuidedLayerCount(panel->AttachedView());
  for (int16_t i = 0; i < kGuidedLayerButtons; ++i) ShowAndEnable(panel->Button(i), i < count, true);
  UpdateLayerButtonStates();
  for (int16_t i = std::max<int16_t>(from, 0); i < std::min(to, count); ++i)
    if (TVXLayerButton* button = panel->Button(i)) button->InvalidateRect(button->GetExtent());
}

void RefreshLayerButtons() {
  TVXLayersView* panel = GuidedLayersView();
  if (panel == nullptr) return;
  LayerRefreshRequest& request = GuidedLayerRefresh();
  const int16_t count = GuidedLayerCount(panel->AttachedView());
  switch (request.kind) {
    case 1: ShowLayerButtons(0, 0); break;
    case 2:
    // Adding or removing a layer shifts those above it, so the repaint runs from the changed index
    // to the top.
    case 3: ShowLayerButtons(request.first, count); break;
    case 4:
      // A move shifts only the layers between its two ends: from 1 to 3, buttons 1, 2 and 3 are
      // repainted, hence the added one.
      ShowLayerButtons(std::min(request.first, request.second),
                       int16_t(std::max(request.first, request.second) + 1));
      break;
    default: ShowLayerButtons(0, count); break;
  }
  // The note serves one refresh. Left in place, it would make a later, unrelated change repaint
  // too few buttons.
  request = {};
}

void SyncGuidedLayersPalette() {
  TVXLayersView* panel = GuidedLayersView();
  if (panel == nullptr) return;
  TRasterView* view = GuideView();
  // With no photo in front, the panel lets go of its view and renderings and hides itself along
  // with its subviews.
  if (view == nullptr || view->Document() == nullptr) {
    panel->AttachView(nullptr);
    ForgetButtonThumbnails();
    ShowAndEnable(panel, false, true);
    panel->EachSubview([](TView* sub) { ShowAndEnable(sub, false, true); });
    return;
  }
  if (panel->AttachedView() != view) {
    panel->AttachView(view);
    ForgetButtonThumbnails();
    // A note left for the previous photo says nothing about this one, so dropping it makes the
    // refresh below repaint everything.
    GuidedLayerRefresh() = {};
  }
  ShowAndEnable(panel, true, true);
  ShowAndEnable(panel->NewButton(), true, true);
  ShowAndEnable(panel->DeleteButton(), true, true);
  RefreshLayerButtons();
}

// ---- Thumbnails ----

TVXLayerThumbnailBehavior::TVXLayerThumbnailBehavior() {
  SetIdentifier(FourCC("VXLB"));
  SetIdleFrequency(0);
}

TVXLayerThumbnailBehavior::~TVXLayerThumbnailBehavior() {
  if (gThumbnails == this) gThumbnails = nullptr;
}

// Cuts short the wait set by the last pass, so that a stale layer is picked up at a coming idle
// call.
void TVXLayerThumbnailBehavior::RunSoon() { SetIdleFrequency(0); }

bool TVXLayerThumbnailBehavior::DoIdle(int phase) {
  // Work is done in phase 1 alone; other phases pass through without changing the wait.
  if (phase != 1) return false;
  auto later = [this] {
    SetLastIdleTick(GetTicks());
    SetIdleFrequency(kThumbnailRetryTicks);
  };
  // Rendering gives way while the application has an idle frequency of its own set or the modal
  // level is above 1, and tries again after the wait.
  if (gApplication == nullptr || gApplication->IdleFrequency() != kNeverIdle || gApplication->ModalLevel() > 1) {
    later();
    return false;
  }
  TVXLayersView* panel = GuidedLayersView();
  TRasterView* view = GuideView();
  TImageDocument* document = DocumentOf(view);
  if (panel == nullptr || !panel->IsShown() || document == nullptr || document->PreviewDialog() != nullptr) {
    later();
    return false;
  }
  PruneButtonThumbnails(*document);
  TLayeredImage* image = document->GetLayeredImage();
  const int16_t top = image->HasNoLayers() ? int16_t(0) : int16_t(image->CountLayers() - 1);
  // Goes from the top layer down and stops after the first stale one, so five stale layers take
  // five idle calls and input is handled in between. Each call starts from the top again and skips
  // the caches that are valid by then.
  for (int16_t i = top; i >= 0; --i) {
    TRenderCache* cache = ButtonCache(*document, i);
    if (cache == nullptr || cache->IsValid()) continue;
    FailureFrame frame;
    // Polling lets the rendering be broken off, which arrives here as a failure; the cache then
    // stays invalid and a later pass tries it again.
    const bool done = frame.Try([&] {
      TProgressSuspension quiet;
      TBackgroundPolling polling;
      RenderButtonCache(*document, i, *cache);
    });
    if (done) {
      frame.Pop();
      gThumbnailsReady = true;
      // Layers beyond the last button are rendered too, but there is no button to repaint for
      // them.
      if (i < kGuidedLayerButtons)
        if (TVXLayerButton* button = panel->Button(i)) button->InvalidateRect(button->GetExtent());
      SetIdleFrequency(0);
      return false;
    }
    frame.Catch();
    // The error and message are copied out before the frame is popped.
    const ErrorCode error = frame.Error();
    const MessageNumber message = frame.Message();
    frame.Pop();
    // An interruption is an ordinary outcome and stays silent. Other errors are shown when they
    // differ from the last one shown, since the same layer would otherwise raise an alert at every
    // retry.
    if (error != kBackgroundInterruptedError && error != gLastThumbnailError) {
      gLastThumbnailError = error;
      gApplication->ShowError(error, message != 0 ? message : kThumbnailFailureMessage);
    }
    later();
    return false;
  }
  // Nothing is stale, so the pass rests until the wait is over or RunSoon wakes it.
  later();
  return false;
}

// Called for its effect alone: the remembered delete choice is created at installation instead of
// at the first click on the delete button.
void InstallGuidedLayers() { LayerDeleteChoice(); }
