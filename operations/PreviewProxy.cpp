/*
 * Shows a small copy of the document that can be zoomed and scrolled inside a preview dialog, and
 * computes the command's result for the areas being drawn. BuildProxy nests the views, a scroller
 * in the background item and the proxy view in the scroller, and scrolls to the part of interest.
 * Around each drawn area the view puts the result in or takes it out and then restores what was
 * there, so the proxy can show another state than the document. Button, readout and scroll events
 * end in the cluster, which updates the buttons and the readout. The open proxy is kept in one
 * file-level pointer, set on opening and cleared on closing.
 */
#include "operations/PreviewProxy.h"

#include <algorithm>

#include "framework/controls/Button.h"
#include "framework/controls/StaticText.h"
#include "framework/dialogs/TGDialog.h"
#include "framework/views/ClassRegistry.h"
#include "imagedata/commands/ImageOpCommand.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/PreviewFilterDialog.h"
#include "toolbox/CountedStringServices.h"
#include "toolbox/EngineGeometry.h"
#include "toolbox/Failure.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/ShapeDrawing.h"
#include "imageviews/ImageViewIdle.h"

namespace {

constexpr FourCharCode kPlusItem = FourCC("plus");
constexpr FourCharCode kMinusItem = FourCC("minu");
constexpr FourCharCode kReadoutItem = FourCC(" mag");
constexpr FourCharCode kBackgroundItem = FourCC("bgnd");
// The general strings: the readout's texts.
constexpr uint16_t kGeneralStrings = 1002;
constexpr uint16_t kMagnifiedBefore = 11, kMagnifiedAfter = 12, kActualSize = 13, kReducedBefore = 14,
                   kReducedAfter = 15;
// Dragging shows the pixels from before down to this reduction.
constexpr int16_t kDragShowsBeforeDownTo = -4;

TProxyView* gOpenProxy = nullptr;

// A text of the general list, or the one given while the list has none.
CountedString GeneralString(uint16_t item, const char* fallback) {
  // An empty text counts as missing, so the readout stays legible without the string list.
  CountedString text = ListString(kGeneralStrings, item);
  return text.Length() > 0 ? text : CountedString(fallback);
}

// Restores a command's proxy-drawing flag when it goes out of scope.
class TProxyDrawing {
 public:
  // Sets the flag and keeps its earlier value in one step, so nested uses restore correctly. The
  // command must not be null; both users test it first.
  explicit TProxyDrawing(TImageOpCommand* command) : command_(command), old_(command->SetKeepEngaged(true)) {}
  ~TProxyDrawing() { command_->SetKeepEngaged(old_); }
  TProxyDrawing(const TProxyDrawing&) = delete;
  TProxyDrawing& operator=(const TProxyDrawing&) = delete;

 private:
  TImageOpCommand* command_;
  bool old_;
};

}  // namespace

TProxyView* OpenProxyView() { return gOpenProxy; }

// ---- Cluster ----

int32_t TProxyCluster::DoEvent(EventCode code, THandlerNode* source, void* data) {
  auto* item = dynamic_cast<TView*>(source);
  const FourCharCode id = item != nullptr ? item->Identifier() : kNoFourCC;
  if (proxy_ != nullptr) {
    if (code == kButtonHitEvent && (id == kPlusItem || id == kMinusItem)) {
      // ZoomIn and ZoomOut test no limits in their own code, so the range is checked here before
      // either is called.
      if (id == kPlusItem && proxy_->Zoom() < kMaxZoom) proxy_->ZoomIn();
      if (id == kMinusItem && proxy_->Zoom() > proxy_->GetMinZoom()) proxy_->ZoomOut();
      UpdateButtons();
    } else if (code == kProxyReadoutClickedEvent && id == kReadoutItem) {
      // A click on the readout goes straight back to actual size.
      proxy_->ZoomKeepingCenter(1);
      UpdateButtons();
    } else if (code == kProxyScrolledEvent) {
      UpdateButtons();
    }
  }
  return TView::DoEvent(code, source, data);
}

// Has to follow each change of zoom. The buttons are dimmed at the same limits that DoEvent tests,
// and the readout text is refreshed with them.
void TProxyCluster::UpdateButtons() {
  if (proxy_ == nullptr) return;
  if (auto* plus = dynamic_cast<TControl*>(FindSubView(kPlusItem))) plus->SetDimmed(proxy_->Zoom() >= kMaxZoom, true);
  if (auto* minus = dynamic_cast<TControl*>(FindSubView(kMinusItem)))
    minus->SetDimmed(proxy_->GetMinZoom() >= proxy_->Zoom(), true);
  proxy_->UpdateTitle();
}

// ---- Background ----

LongPoint TProxyBackground::InnerSize() const {
  // One pixel on each side is left for the black frame. The lower bound of 1 keeps GetMinZoom from
  // dividing by zero when the background is tiny.
  const LongPoint size = GetSize();
  return {std::max<int32_t>(size.v - 2, 1), std::max<int32_t>(size.h - 2, 1)};
}

void TProxyBackground::SuperviewFrameChanged(const LongRect& oldFrame, const LongRect& newFrame, bool redraw) {
  TView::SuperviewFrameChanged(oldFrame, newFrame, redraw);
  if (IsShown()) InvalidateRect(GetExtent());
}

void TProxyBackground::Draw(const LongRect& rect) {
  LongRect frame = GetExtent();
  // The frame follows the scroller, grown by one pixel on each side, as a small image does not
  // fill the background. Without a scroller the frame is the background's own edge.
  if (scroller_ != nullptr) {
    const LongRect inner = scroller_->GetFrame();
    frame = {inner.top - 1, inner.left - 1, inner.bottom + 1, inner.right + 1};
  }
  const LongPoint offset = GetLongOffset();
  const auto paint = [&](const LongRect& r) {
    if (!r.IsEmpty()) PaintRectWithForeColor(r.OffsetBackCopy(offset).ToShortRect());
  };
  ResetPortPen();
  // Everything outside the framed image in the port's foreground colour.
  TRectDifference outside;
  // Cutting out the framed part first means the image is not painted over; the intersection limits
  // the work to the area being redrawn.
  outside.Construct(frame, GetExtent().Intersect(rect));
  LongRect piece;
  while (outside.Next(piece)) paint(piece);
  // A 1-pixel black frame around the image.
  Rgb48Color saved;
  GetPortForeRGB(saved);
  SetPortForeRGB({0, 0, 0});
  paint({frame.top, frame.left, frame.top + 1, frame.right});
  paint({frame.bottom - 1, frame.left, frame.bottom, frame.right});
  paint({frame.top, frame.left, frame.bottom, frame.left + 1});
  paint({frame.top, frame.right - 1, frame.bottom, frame.right});
  SetPortForeRGB(saved);
}

// ---- Scroller ----

void TProxyScroller::AdjustFrame() {
  if (background_ == nullptr) return;
  TView* content = SubviewAt(1);
  const LongPoint inner = background_->InnerSize();
  LongPoint size = content != nullptr ? content->GetSize() : LongPoint{1, 1};
  // Missing or empty content counts as 1 x 1, so the scroller always gets a frame with some area.
  if (size.v <= 0 || size.h <= 0) size = {1, 1};
  // The scroller shrinks to a small image and is centred. With a background of 102 x 102 the inner
  // size is 100 x 100; content 60 high and 300 wide gives a scroller of 60 x 100 at top 21, left
  // 1.
  size = {std::min(size.v, inner.v), std::min(size.h, inner.h)};
  const LongPoint outer = background_->GetSize();
  const LongPoint at{(outer.v - size.v) / 2, (outer.h - size.h) / 2};
  const bool shown = background_->IsVisibleInTree();
  SetFrame({at.v, at.h, at.v + size.v, at.h + size.h}, shown);
  AdjustScrollBars(shown);
  // The black frame moves with the scroller, so the whole background has to be drawn again.
  if (shown) background_->InvalidateRect(background_->GetExtent());
}

void TProxyScroller::ScrollBy(LongPoint delta, bool redraw) {
  TImageScroller::ScrollBy(delta, redraw);
  // Announced after the base has scrolled, so that whoever handles the event sees the new
  // position.
  if (TView* super = GetSuperview()) super->HandleEvent(kProxyScrolledEvent, this, nullptr);
}

// ---- Proxy view ----

TProxyView::~TProxyView() {
  // Closing normally clears the pointer already. The test leaves it alone when another proxy has
  // opened since.
  if (gOpenProxy == this) {
    gOpenProxy = nullptr;
    SetFilterPreviewView(nullptr);
  }
}

void TProxyView::OpenSubviews() {
  gOpenProxy = this;
  SetFilterPreviewView(this);
  TRasterView::OpenSubviews();
}

void TProxyView::NotifyClosing() {
  if (gOpenProxy == this) {
    gOpenProxy = nullptr;
    SetFilterPreviewView(nullptr);
  }
  // Leaves the command without the proxy's drawing flag, since the command can outlive this view.
  if (command_ != nullptr) command_->SetKeepEngaged(false);
  TRasterView::NotifyClosing();
}

TProxyScroller* TProxyView::ProxyScroller() const { return dynamic_cast<TProxyScroller*>(GetSuperview()); }

void TProxyView::UpdateTitle() {
  if (readout_ == nullptr) return;
  const int16_t zoom = Zoom();
  CountedString text;
  if (zoom == 1) {
    text = GeneralString(kActualSize, "1:1");
  } else {
    // Negative zooms are reductions: with the fallback texts -4 reads "1:4" and 3 reads "3:1".
    const bool reduced = zoom < 0;
    text = GeneralString(reduced ? kReducedBefore : kMagnifiedBefore, reduced ? "1:" : "");
    text.Append(std::to_string(reduced ? -zoom : zoom));
    text.Append(GeneralString(reduced ? kReducedAfter : kMagnifiedAfter, reduced ? "" : ":1"));
  }
  readout_->SetText(text, true);
  // At 1:1 a click on the readout would change nothing, so it is disabled there.
  readout_->SetEnabledAndRedraw(zoom != 1, true);
}

// Finds the zoom at which the whole image fits the inner area, rounding the ratio up. With an
// inner area of 100 x 100, an image 450 high and 320 wide needs 5 and 4, so the result is -5,
// unless kMinZoom stops it sooner. An image that fits already gives 1.
int16_t TProxyView::GetMinZoom() const {
  if (background_ == nullptr || Document() == nullptr) return kMinZoom;
  const LongPoint inner = background_->InnerSize();
  const LongPoint image = Document()->BoundsRef().Size();
  const int32_t n = std::max((image.v + inner.v - 1) / inner.v, (image.h + inner.h - 1) / inner.h);
  if (n <= 1) return 1;
  return int16_t(std::max<int32_t>(-n, kMinZoom));
}

void TProxyView::ZoomIn() {
  const int16_t zoom = Zoom();
  // Zoom values run -3, -2, 1, 2 with nothing between -2 and 1, so a plain step would land on -1.
  // ZoomOut makes the same jump the other way.
  ZoomKeepingCenter(zoom == -2 ? int16_t(1) : int16_t(zoom + 1));
  // The content has changed size, so the scroller must be fitted and centred again.
  if (TProxyScroller* scroller = ProxyScroller()) scroller->AdjustFrame();
}

void TProxyView::ZoomOut() {
  const int16_t zoom = Zoom();
  ZoomKeepingCenter(zoom == 1 ? int16_t(-2) : int16_t(zoom - 1));
  if (TProxyScroller* scroller = ProxyScroller()) scroller->AdjustFrame();
}

void TProxyView::CentreAt(TRasterView* view, LongPoint point) {
  TProxyScroller* scroller = ProxyScroller();
  if (scroller == nullptr || background_ == nullptr) return;
  LongPoint image, proxy;
  // The point comes in the coordinates of the clicked view and goes through image coordinates into
  // the proxy's. At view zoom 2, a vertical position of 200 is image row 100, which is 25 in a
  // proxy at -4.
  DividePointRounded(image, point, view->Zoom(), false);
  MultiplyPointRounded(proxy, image, Zoom(), false);
  const LongPoint half{(background_->GetSize().v - 2) / 2, (background_->GetSize().h - 2) / 2};
  // The rectangle is about as large as the inner area and centred on the point, so bringing it
  // into view centres the proxy there.
  scroller->RevealRect({proxy.v - half.v, proxy.h - half.h, proxy.v + half.v, proxy.h + half.h}, {0, 0}, true);
}

void TProxyView::SetDragging(bool on) {
  // Zooms below -4, such as -5, ignore both the start and the end of a drag and go on showing the
  // result.
  if (Zoom() < kDragShowsBeforeDownTo) return;
  dragging_ = on;
  if (!on) {
    // The drawing after the drag runs with dragging_ off, which brings the result back.
    InvalidateImage();
    return;
  }
  // The whole proxy redrawn at once, with the views drawing immediately.
  bool& deferred = ImageViewInteractionFlag();
  const bool saved = deferred;
  deferred = false;
  // Puts the shared flag back if drawing fails, since other image views depend on it too.
  FailureCleanup restore([&] { deferred = saved; });
  if (FocusDrawing()) RenderUpdateRegion(GetExtent());
  restore.Unregister();
  deferred = saved;
}

void TProxyView::ShowResult(const LongRect& imageRect) {
  // The dialog does the computing, so a proxy in another kind of window draws the plain pixels.
  auto* dialog = dynamic_cast<TPreviewFilterDialog*>(GetWindow());
  if (dialog == nullptr || command_ == nullptr) return;
  LongRect viewRect;
  ScaleLongRect(viewRect, imageRect, Zoom());
  TProxyDrawing drawing(command_);
  dialog->PreviewArea(this, viewRect, false, Zoom());
}

void TProxyView::HideResult(const LongRect& imageRect) {
  if (command_ == nullptr) return;
  // The command has changed nothing outside its work rectangle, so only the common part needs to
  // be taken back.
  const LongRect area = imageRect.Intersect(command_->WorkRect());
  if (area.IsEmpty()) return;
  TProxyDrawing drawing(command_);
  command_->ProcessWithProgress(area, false);
}

// The proxy should show the result except during a drag, while the planes hold it only when
// ResultShown says so. If the two disagree, the area is switched before drawing: preview off and
// no drag puts the result in, preview on during a drag takes it out. In the other two cases the
// planes already fit.
void TProxyView::BeforeDrawImage(const LongRect& imageRect) {
  if (command_ == nullptr) return;
  const bool shown = command_->ResultShown();
  if (!shown && !dragging_) ShowResult(imageRect);
  if (shown && dragging_) HideResult(imageRect);
}

void TProxyView::AfterDrawImage(const LongRect& imageRect) {
  if (command_ == nullptr) return;
  // Reverses BeforeDrawImage for the same area by testing the same two conditions, which therefore
  // must not change while the image is drawn.
  const bool shown = command_->ResultShown();
  if (!shown && !dragging_) HideResult(imageRect);
  if (shown && dragging_) ShowResult(imageRect);
}

// ---- Building ----

TProxyView* BuildProxy(TView* cluster, TImageOpCommand* command, TRasterView* target) {
  auto* background = dynamic_cast<TProxyBackground*>(cluster->FindSubView(kBackgroundItem));
  // The background is the one item the proxy cannot do without; a missing readout is allowed and
  // skipped by UpdateTitle.
  if (background == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  auto* scroller = new TProxyScroller;
  // Covers the scroller's set-up, and is dropped once scroller and background know each other.
  FailureCleanup freeScroller([scroller] { scroller->Free(); });
  scroller->InitScroller(background, {0, 0}, {1, 1}, kSizeFixed, kSizeFixed, {1, 1}, false, false);
  scroller->SetScrollUnits({1, 1}, 0, 0);
  scroller->SetBackground(background);
  background->SetScroller(scroller);
  freeScroller.Unregister();

  auto* proxy = new TProxyView;
  proxy->SetBackground(background);
  proxy->SetReadout(dynamic_cast<TStaticText*>(cluster->FindSubView(kReadoutItem)));
  proxy->SetMayBecomeActive(false);
  // A failure frees the view and passes on.
  proxy->SetDocument(target->Document());
  proxy->SetCommand(command);
  scroller->AddSubview(proxy);
  // Comes after AddSubview, because the scroller takes its size from its content.
  scroller->AdjustFrame();
  proxy->SetShowsTargetsOnly(false);
  // Takes over the target view's channels, so that the proxy shows the same ones as the document
  // window.
  proxy->SetChannels(target->TargetMask(), target->GetShownChannels(), target->AlphaDisplayChannel(), false, false);

  // Centred on a selection wholly inside the visible part of the document
  // window, else on the visible part.
  LongRect visible;
  if (target->IsVisibleInTree()) ScaleRectOutward(visible, target->GetVisibleRect(), target->Zoom());
  LongPoint centre{(visible.top + visible.bottom) / 2, (visible.left + visible.right) / 2};
  TImageDocument* document = target->Document();
  if (document->HasSelection()) {
    LongRect area;
    PlaneRef mask;
    bool whole = false;
    document->GetSelectionAreaClipped(area, mask, whole);
    // A selection that is empty after clipping, or partly out of sight, leaves the centre on the
    // visible part.
    if (!area.IsEmpty() && visible.ContainsRect(area))
      centre = {(area.top + area.bottom) / 2, (area.left + area.right) / 2};
  }
  if (centre.v != 0 || centre.h != 0) {
    // The dialog is not on the screen yet: nothing may be moved on it.
    const LongPoint size = background->GetSize();
    scroller->SetShown(false, false);
    // ScrollToPoint is given the top left corner, hence the centre less half the background: a
    // centre row of 200 with a height of 102 gives 149.
    scroller->ScrollToPoint({centre.v - size.v / 2, centre.h - size.h / 2}, false);
    scroller->SetShown(true, false);
  }
  // The dialog is open already: the proxy opens as it joins it.
  scroller->OpenSubviews();
  // A cluster of another class still gets a working proxy, but its buttons are not linked to it.
  if (auto* proxyCluster = dynamic_cast<TProxyCluster*>(cluster)) {
    proxyCluster->SetProxy(proxy);
    proxyCluster->UpdateButtons();
  }
  return proxy;
}

void RegisterProxyClasses() {
  // Registered by name for views that come from a template; the scroller and the proxy view are
  // created in BuildProxy and need no entry.
  RegisterObjectClass<TProxyCluster>("TProxyCluster");
  RegisterObjectClass<TProxyBackground>("TProxyBackground");
}
