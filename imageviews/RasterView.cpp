/*
 * Keeps one document's on-screen state: which channels edits act on and which are shown, the zoom
 * factor, the frame derived from it, and the program-wide pointer to the active view. Channel
 * edits mostly pass through NormalizeChannelMasks and then SetChannels, which compares old and new
 * state and updates hooks, title and display as needed. Zoom changes store the factor first and
 * then lay out the frame and window, because the extent is computed from the stored factor. Laying
 * out empties the dirty region, so callers that need the whole image redrawn invalidate it
 * afterwards.
 */
#include "imageviews/RasterView.h"

#include <algorithm>

#include "framework/application/Application.h"
#include "framework/application/CommitAllCommands.h"
#include "framework/commands/EventRecord.h"
#include "framework/views/Scroller.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/OffsetRegion.h"
#include "appframe/StatusText.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/Failure.h"
#include "toolbox/ProgressPolling.h"
#include "imageviews/DisplaySetup.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/OutlineCaches.h"
#include "imageviews/SelectionOutline.h"
#include "imageviews/ViewServices.h"
#include "imageviews/ZoomArithmetic.h"
#include "imageviews/palettes/LayersPanel.h"
#include "imageviews/palettes/PaletteModule.h"

namespace {

// A plain pointer that owns nothing; the view's destructor clears it so that it does not outlive
// the view.
TRasterView* gActiveImageView = nullptr;

}  // namespace

// The test compares class IDs, so a derived view counts as long as it keeps GetClassID as it is.
bool IsRasterView(const TView* view) { return view != nullptr && view->GetClassID() == kRasterViewClassID; }

TRasterView* ActiveImageView() { return gActiveImageView; }

// Switches the active view and brings the status bar, palettes, screen mode and zoom caption into
// line with it. Null is accepted and means that no view is active, which the destructor relies on;
// a view that may not become active leaves everything as it was.
void SetActiveImageView(TRasterView* view) {
  if (view == gActiveImageView) return;
  if (view != nullptr && !view->MayBecomeActive()) return;
  // The old view gives up its outline caches while the pointer still leads to it. The pointer is
  // replaced before the hooks run, so code they call that asks for ActiveImageView gets the new
  // view.
  if (gActiveImageView != nullptr) gActiveImageView->ReleaseOutlineCaches();
  gActiveImageView = view;
  UpdateStatusBarInfo(view != nullptr ? reinterpret_cast<TWindow*>(view->ImageWindow()) : nullptr);
  const ImageViewHooks& hooks = GetImageViewHooks();
  if (hooks.activeViewChanged) hooks.activeViewChanged(view);
  RealizeStandardPalettes();
  // The guided layers panel follows the new view (a photo of more than six
  // layers keeps what it shows).
  const auto& syncGuided = GetImageViewServices().syncLayersPalette;
  if (syncGuided && (view == nullptr || view->Document() == nullptr ||
                     view->Document()->GetLayeredImage()->CountLayers() <= 6))
    syncGuided();
  // The Layers palette shows the layers of the new view's document.
  RefreshLayersPanel(nullptr);
  if (view != nullptr && view->Document() != nullptr)
    ShowLayerRowForView(view, view->Document()->GetLayeredImage()->GetCurrentLayerIndex());
  // The hook gets -1 when there is no view or the view has no window.
  int32_t mode = -1;
  if (view != nullptr && view->ImageWindow() != nullptr) mode = view->ImageWindow()->ScreenMode();
  if (hooks.setFrameScreenMode) hooks.setFrameScreenMode(mode);
  if (hooks.updateZoomCaption) hooks.updateZoomCaption();
}

TRasterView::TRasterView() { SetSizing(kSizeFixed, kSizeFixed); }

TRasterView::~TRasterView() {
  if (gActiveImageView == this) SetActiveImageView(nullptr);
  if (gActiveImageView == this) gActiveImageView = nullptr;
  // The display set-up shared by all views holds a plain pointer to the view it was prepared for,
  // which would dangle once this view is gone.
  ForgetPreparedView(this);
  ForgetOutlineEdges();
  caches_.reset();
  SetDisplayColorTable(nullptr, false);
  if (dirty_ != nullptr) {
    dirty_->Free();
    dirty_ = nullptr;
  }
}

void TRasterView::SetDocument(TImageDocument* document) {
  document_ = document;
  // The document must be stored before this, since FitZoom reads its bounds, and the zoom must be
  // set before the extent is taken, since GetImageExtent scales by zoom_.
  zoom_ = FitZoom();
  const LongPoint extent = GetImageExtent();
  FailureFrame frame;
  if (!frame.Try([&] {
        caches_ = std::make_unique<TOutlineCachePair>(*this);
        InitView(document, nullptr, {0, 0}, extent, kSizeFixed, kSizeFixed);
        SetNextHandler(document);
        dirty_ = NewOffsetRegion();
        ResetChannels();
        UpdateDisplay(false);
      })) {
    Free();
  }
  frame.Pop();
}

// ---------------------------------------------------------------------------
// Channels

ChannelMaskBits TRasterView::GetShownChannels() const {
  ChannelMaskBits shown = visible_;
  // In this mode only targets that are also visible are shown, or the targets alone if none is
  // visible. With target 0b0010 and visible 0b0111 the result is 0b0010. The alpha channel is
  // taken out last, so the result can be empty when it is the only target.
  if (showsTargetsOnly_) {
    shown = target_ & visible_;
    if (shown == 0) shown = target_;
    shown &= ~ChannelMask(alphaChannel_);
  }
  return shown;
}

// The masks must be equal: the composite channels plus one extra channel do not count as the
// composite.
bool TRasterView::TargetsComposite() const {
  return document_ != nullptr && target_ == ModeCompositeMask(document_->Mode());
}

// The alpha channel is added separately because GetShownChannels can leave it out.
bool TRasterView::ShowsAnyOf(ChannelMaskBits mask) const {
  return (mask & (GetShownChannels() | ChannelMask(alphaChannel_))) != 0;
}

void TRasterView::SetTargetChannels(ChannelMaskBits mask) {
  // The redraw flag follows the targets-only mode, since only there does a change of target by
  // itself alter what is shown.
  SetChannels(mask, GetShownChannels(), alphaChannel_, showsTargetsOnly_, true);
}

void TRasterView::SetShownChannels(ChannelMaskBits mask, bool redraw) {
  SetChannels(target_, mask, alphaChannel_, redraw, true);
}

void TRasterView::SetChannels(ChannelMaskBits target, ChannelMaskBits visible, int16_t alphaChannel, bool redraw,
                              bool notify) {
  // The old state is read before the members are overwritten, because GetShownChannels works from
  // those members. The notify flag governs only the hook; the title and display are updated either
  // way.
  const ChannelMaskBits oldTarget = target_;
  const ChannelMaskBits oldShown = GetShownChannels();
  const int16_t oldAlpha = alphaChannel_;
  target_ = target;
  visible_ = visible;
  alphaChannel_ = alphaChannel;
  const bool targetChanged = target != oldTarget;
  const bool shownChanged = visible != oldShown;
  const bool alphaChanged = alphaChannel != oldAlpha;
  if (this == gActiveImageView && (targetChanged || shownChanged || alphaChanged)) {
    const ImageViewHooks& hooks = GetImageViewHooks();
    if (notify && hooks.channelsChanged) hooks.channelsChanged(this);
  }
  if (targetChanged) UpdateTitle();
  if (shownChanged || alphaChanged || (targetChanged && showsTargetsOnly_)) UpdateDisplay(redraw);
}

// Turns any three values into a usable set: both masks hold only existing channels, neither is
// empty, and the alpha channel exists or is kNoAlphaChannel. An empty target borrows from visible,
// and an empty visible borrows from target without the alpha channel.
void TRasterView::NormalizeChannelMasks(ChannelMaskBits& target, ChannelMaskBits& visible,
                                        int16_t& alphaChannel) const {
  ChannelPlanes planes;
  document_->GetTargetChannelRefs(planes);
  const ChannelMaskBits existing = ChannelPlanesMask(planes);
  target &= existing;
  visible &= existing;
  ChannelMaskBits alphaBit = existing & ChannelMask(alphaChannel);
  // The quick mask's channel is never accepted as the alpha channel; it stays in the visible mask
  // as an ordinary shown channel.
  if (document_->QuickMaskOn()) alphaBit &= ~ChannelMask(document_->QuickMaskChannelIndex());
  if (target == 0) target = visible;
  visible &= ~alphaBit;
  if (visible == 0) visible = target & ~alphaBit;
  // Reached when borrowing did not help. With target and visible both 0b1000 and alpha channel 3,
  // visible loses bit 3 and target has nothing else to lend, so visible is 0 and the mode's
  // composite is used instead.
  if (target == 0 || visible == 0) {
    visible = ModeCompositeMask(document_->Mode());
    if (document_->QuickMaskOn()) {
      target = ChannelMask(document_->QuickMaskChannelIndex());
      visible |= target;
    } else {
      target = ModeCompositeMask(document_->Mode());
    }
    alphaChannel = kNoAlphaChannel;
  } else if (alphaBit == 0) {
    alphaChannel = kNoAlphaChannel;
  }
}

void TRasterView::RevalidateChannels() {
  // Normalizing works on copies so that the members still hold the old state when SetChannels
  // compares against them.
  ChannelMaskBits target = target_, visible = visible_;
  int16_t alpha = alphaChannel_;
  NormalizeChannelMasks(target, visible, alpha);
  SetChannels(target, visible, alpha, true, true);
}

void TRasterView::ResetChannels() {
  const ChannelMaskBits composite = ModeCompositeMask(document_->Mode());
  target_ = composite;
  visible_ = composite;
  alphaChannel_ = kNoAlphaChannel;
  // Passing false changes only the masks; the hook and the display update follow once below, with
  // the final state.
  if (document_->QuickMaskOn()) ShowMaskChannel(false);
  if (this == gActiveImageView) {
    const ImageViewHooks& hooks = GetImageViewHooks();
    if (hooks.channelsChanged) hooks.channelsChanged(this);
  }
  UpdateTitle();
  UpdateDisplay(true);
}

void TRasterView::ShowMaskChannel(bool redraw) {
  const ChannelMaskBits mask = ChannelMask(document_->QuickMaskChannelIndex());
  // The mask channel becomes the only target but is added to the visible channels, so the image
  // stays in view beneath it.
  target_ = mask;
  visible_ |= mask;
  if (redraw) {
    if (this == gActiveImageView) {
      const ImageViewHooks& hooks = GetImageViewHooks();
      if (hooks.channelsChanged) hooks.channelsChanged(this);
    }
    UpdateDisplay(true);
  }
}

void TRasterView::ChannelInserted(int16_t index) {
  ChannelMaskBits target = RemapMaskForInsertion(index, false, target_);
  ChannelMaskBits visible = RemapMaskForInsertion(index, false, visible_);
  int16_t alpha = alphaChannel_;
  // Channels from the insertion point upwards move up by one: inserting at 3 turns alpha channel 4
  // into 5. kNoAlphaChannel is negative and so stays as it is for any real index.
  if (alpha >= index) ++alpha;
  NormalizeChannelMasks(target, visible, alpha);
  SetChannels(target, visible, alpha, false, true);
  // The shift leaves the shown channels numbered index or higher, those whose numbering the
  // insertion touched. For index 3, shown 0b0111 gives 0 and needs no update, while 0b10111 gives
  // 0b10 and does.
  if ((GetShownChannels() >> index) != 0) UpdateDisplay(false);
}

void TRasterView::ChannelDeleted(int16_t index) {
  // Must be read before the masks are remapped, as the removed channel's bit is gone afterwards.
  // It decides whether SetChannels asks for a redraw.
  const bool wasShown = ChannelInMask(index, GetShownChannels());
  ChannelMaskBits target = RemapMaskForRemoval(index, target_);
  ChannelMaskBits visible = RemapMaskForRemoval(index, visible_);
  int16_t alpha = alphaChannel_;
  if (alpha == index)
    alpha = kNoAlphaChannel;
  else if (alpha > index)
    --alpha;
  NormalizeChannelMasks(target, visible, alpha);
  SetChannels(target, visible, alpha, wasShown, true);
  if ((GetShownChannels() >> index) != 0) UpdateDisplay(false);
}

// ---------------------------------------------------------------------------
// Zoom

void TRasterView::SetZoom(int16_t factor, bool force) {
  const int16_t zoom = NormalizeZoom(factor, GetMinZoom(), GetMaxZoom());
  const bool changed = zoom != zoom_;
  zoom_ = zoom;
  // With force the layout is redone and the window refitted even at an unchanged factor; the title
  // is touched only when the factor really changes.
  if (changed || force) RelayoutAfterZoom(force);
  if (changed) UpdateTitle();
  const ImageViewHooks& hooks = GetImageViewHooks();
  if (hooks.updateZoomCaption) hooks.updateZoomCaption();
}

int16_t TRasterView::FitZoom() {
  LongPoint area;
  GetRememberedFreeImageArea(area);
  const LongRect& bounds = document_->BoundsRef();
  return FitZoomFor(bounds.Size(), area, GetMinZoom());
}

LongPoint TRasterView::GetImageExtent() const {
  if (document_ == nullptr) return {};
  const LongPoint size = document_->BoundsRef().Size();
  // For example, 101 pixels at zoom -2 take 51 view pixels, so the last odd pixel still has room.
  return {ImageToViewCoord(size.v, zoom_, true), ImageToViewCoord(size.h, zoom_, true)};
}

void TRasterView::RelayoutAfterZoom(bool fitWindow) {
  if (fitWindow && WindowAtIdealSize()) {
    // Re-adjusting empties the dirty region; what was pending is redrawn as
    // the new layout invalidates it.
    FitFrameToSizing();
  } else {
    FitFrameToSizing();
  }
  if (window_ != nullptr) {
    if (fitWindow) window_->FitToIdealSize(true);
    RefreshRulers();
  }
}

bool TRasterView::WindowAtIdealSize() const { return window_ != nullptr && window_->WindowAtIdealSize(); }

// ---------------------------------------------------------------------------
// Coordinates

LongPoint TRasterView::ViewToImagePoint(LongPoint p) const { return ViewToImagePointAt(p, zoom_); }
LongRect TRasterView::ViewToImageRect(const LongRect& r) const { return ViewToImageRectAt(r, zoom_); }
LongPoint TRasterView::ImageToViewPoint(LongPoint p) const { return ImageToViewPointAt(p, zoom_); }
LongRect TRasterView::ImageToViewRect(const LongRect& r) const { return ImageToViewRectAt(r, zoom_); }
LongPoint TRasterView::ViewToImageSubpixel(LongPoint p) const { return ViewToImageSubpixelAt(p, zoom_); }
LongPoint TRasterView::ImageSubpixelToView(LongPoint p) const { return ImageSubpixelToViewAt(p, zoom_); }

LongPoint TRasterView::GetVisibleCenter() {
  // A hidden view answers (0, 0), which callers cannot tell from a real centre at the origin.
  if (!IsVisibleInTree()) return {};
  const LongRect visible = GetVisibleRect();
  return {visible.top + (visible.bottom - visible.top) / 2, visible.left + (visible.right - visible.left) / 2};
}

void TRasterView::CenterOnViewPoint(LongPoint p) {
  const LongPoint centre = GetVisibleCenter();
  TScroller* scroller = GetScroller(false);
  if (scroller == nullptr) return;
  const int32_t saved = ImageScrollState();
  if (saved == 1) SetImageScrollState(2);
  FailureFrame frame;
  // The scroll distance is the wanted point less the present centre: from (200, 300) to (260, 280)
  // it is (60, -20). Try holds back a failure, so the scroll state is restored before Pop.
  frame.Try([&] { scroller->ScrollBy(p.Subtract(centre), true); });
  if (saved == 1) SetImageScrollState(saved);
  frame.Pop();
}

// ---------------------------------------------------------------------------
// Fill values

uint8_t TRasterView::BackgroundFillValue(int16_t channel) const {
  return document_->ColorToChannelValue(false, target_, channel, true);
}

uint8_t TRasterView::ForegroundFillValue(int16_t channel) const {
  return document_->ColorToChannelValue(true, target_, channel, true);
}

uint8_t TRasterView::BaseFillValue(int16_t channel) const { return document_->ChannelDefaultValue(target_, channel); }

// ---------------------------------------------------------------------------
// View operations

int32_t TRasterView::DoEvent(EventCode code, THandlerNode* source, void* data) {
  // Returning 1 marks the event as handled; keys that neither handler takes go on to TView.
  if (data != nullptr && code == kKeyDownEventCode && HandleKeyDown(*static_cast<const EventRecord*>(data))) return 1;
  if (data != nullptr && code == kControlKeyEventCode && HandleCommandKey(*static_cast<const EventRecord*>(data)))
    return 1;
  return TView::DoEvent(code, source, data);
}

void TRasterView::ZoomKeepingCenter(int16_t factor) {
  // The centre is kept in image coordinates because view coordinates change with the factor. View
  // point (200, 300) at zoom 2 is image point (100, 150), which at zoom 4 lies at (400, 600), and
  // that is where the view is then centred.
  const LongPoint centre = ViewToImagePoint(GetVisibleCenter());
  SetZoom(factor, false);
  CenterOnViewPoint(ImageToViewPoint(centre));
  InvalidateImage();
}

void TRasterView::MakeMouseCommand(LongPoint point, void* event, int32_t extra) {
  if (const auto& mouseDown = GetImageViewHooks().mouseDown) mouseDown(this, point, event, extra);
}

void TRasterView::TrackCursorAt(LongPoint point, PortRegion* region) {
  // While a long operation's poll hands out events the cursor stays as the
  // operation set it.
  if (IsProgressDispatchingEvent()) return;
  if (const auto& adjust = GetImageViewHooks().adjustCursor) adjust(this, point);
  TView::TrackCursorAt(point, region);
}

void TRasterView::ApplyCursor(LongPoint point, PortRegion* region) {
  // With the tool code installed the tool has shown its cursor already.
  if (!GetImageViewHooks().adjustCursor) TView::ApplyCursor(point, region);
}

void TRasterView::CommitLastCommand() {
  TView::CommitLastCommand();
  NotifyAllDocumentsAndWindows();
}

void TRasterView::Redraw(int16_t kind) {
  // Checking mayBecomeActive_ here keeps the old view's outline from being taken off for a view
  // that SetActiveImageView would refuse.
  if (kind == kRedrawActivate && this != gActiveImageView && mayBecomeActive_) {
    // The outline shows only on the active view.
    if (gActiveImageView != nullptr) gActiveImageView->DrawSelectionEdges(true, nullptr);
    SetActiveImageView(this);
  }
  if (kind == kRedrawActivate) DrawSelectionOutline(false);
  TView::Redraw(kind);
}

void TRasterView::AdjustAndRedrawTree() {
  zoom_ = std::clamp(zoom_, GetMinZoom(), GetMaxZoom());
  ResetChannels();
  UpdateDisplay(false);
  RefreshRulers();
  UpdateTitle();
  RelayoutAfterZoom(true);
  // This must come after the relayout, which empties the dirty region and would discard an earlier
  // invalidation.
  InvalidateImage();
  TView::AdjustAndRedrawTree();
}

void TRasterView::FitFrameToSizing() {
  // Pending areas are in view coordinates of the old layout, so they are dropped. The region is
  // null until SetDocument has made it.
  if (dirty_ != nullptr) dirty_->SetEmpty();
  TView::FitFrameToSizing();
  if (window_ != nullptr) window_->AdjustContent();
}

// Only the bottom and right edges are set, so the frame keeps its position and takes its size from
// the zoomed image.
void TRasterView::FrameFromSizing(LongRect& rect) const {
  const LongPoint extent = GetImageExtent();
  rect.bottom = rect.top + extent.v;
  rect.right = rect.left + extent.h;
}

void TRasterView::RefreshRulers() {
  if (window_ != nullptr) window_->RefreshRulers();
}

void TRasterView::SetScreenMode(int32_t mode) {
  if (window_ != nullptr) window_->SetScreenMode(mode);
}

void TRasterView::UpdateTitle() {
  // ResetChannels calls this while the document is being attached, when there may be no window
  // yet.
  if (window_ == nullptr || document_ == nullptr) return;
  const CountedString& name = document_->FullName();
  window_->SetTitle(name);
  // The whole title is the document's name: a rename replaces all of it.
  window_->SetTitleRange(0, int16_t(window_->Title().Length()));
}

int16_t TRasterView::GetDeviceDepth() const {
  // The depth is that of the main screen; without a device or its pixel map the answer is 1.
  ScreenDevice* device = GetMainScreenDevice();
  if (device == nullptr || device->pixels == nullptr) return 1;
  return device->pixels->pixelSize;
}
