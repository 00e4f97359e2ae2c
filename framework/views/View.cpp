/*
 * Implements the node of a view tree: geometry, drawing, mouse and cursor handling, native child
 * windows, adorners and print hooks. Coordinates flow downwards: UpdateCoordinates derives a
 * view's port origin, long offset and visible rectangle from those of its superview. Drawing also
 * runs from a view to its subviews, with FocusDrawing first setting the port to the view's origin
 * and clip. The view so prepared is remembered in gFocusView, which the whole program shares, so
 * drawing a subview takes the focus from its superview. Lookups of the port and window climb the
 * superview chain instead.
 */
#include "framework/views/View.h"

#include <algorithm>

#include "framework/commands/ApplicationHandler.h"
#include "framework/objects/CollectionAdornerList.h"
#include "framework/views/Adorner.h"
#include "framework/views/Scroller.h"
#include "framework/views/SubviewIterator.h"
#include "framework/views/TrackingCommand.h"
#include "framework/views/ViewPrintBehaviour.h"
#include "framework/views/ViewTemplate.h"
#include "framework/views/Window.h"
#include "framework/views/WindowRoutines.h"
#include "framework/views/WindowServices.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PixelTransfer.h"
#include "toolbox/PortRegion.h"
#include "toolbox/PortServices.h"
#include "toolbox/ShapeDrawing.h"

namespace {

// The view whose origin and clip were last set in the port by FocusDrawing. It is a bare pointer,
// so the destructor of that view has to clear it.
TView* gFocusView = nullptr;
bool gPrintingViews = false;

// Kept below the 16-bit limit of 32767, so that coordinates of a view inside this range fit a
// ShortPoint without a long offset.
constexpr int32_t kPlainCoordinateLimit = 30000;
constexpr int32_t kLongOffsetStep = 1024;
constexpr FourCharCode kPopoutButtonID = FourCC("popo");
constexpr FourCharCode kStaticTextClass = FourCC("stat");
constexpr FourCharCode kScrollBarClass = FourCC("ssbr");
constexpr FourCharCode kPopupClass = FourCC("popp");
constexpr int8_t kDrawAdornerPriority = 64;
constexpr int8_t kPrintAdornerPriority = 127;
constexpr LONG kSizeBoxFrameStyle = 0x100;
constexpr int16_t kNotMaskPenMode = 11;
constexpr int16_t kPopupStyleNarrowLabel = 9;

// The Win32 window of the port a view draws into.
HWND PortWindowOf(TView* view) {
  DrawingPort* port = view->GetDrawingPort();
  return port != nullptr && port->pixels != nullptr ? port->pixels->window : nullptr;
}

// Out-of-range coordinates stick at the 16-bit limits instead of wrapping: 40000 becomes 32767,
// not a negative number on the other side of the window.
ShortPoint ClampToShort(LongPoint p) {
  auto clamp = [](int32_t x) { return int16_t(std::clamp<int32_t>(x, -32768, 32767)); };
  return {clamp(p.v), clamp(p.h)};
}

bool InsidePlainRange(const LongRect& r) {
  return r.top >= -kPlainCoordinateLimit && r.left >= -kPlainCoordinateLimit &&
         r.bottom <= kPlainCoordinateLimit && r.right <= kPlainCoordinateLimit;
}

// The port origin part of an offset: the offset itself when it fits 16 bits
// plainly, else its remainder modulo 1024 (with the offset's sign).
int16_t PortOriginPart(int32_t total, bool plain) {
  // For a total of 50000 that is not plain, the remainder is 848 and the caller keeps 49152 as the
  // long offset; for -50000 the two parts are -848 and -49152. Either way the parts add up to the
  // total.
  return plain ? int16_t(total) : int16_t(total % kLongOffsetStep);
}

// The style belongs to the parent of the port's window, so nothing happens while the port has no
// window or that window has no parent.
void ChangeFrameStyleBit(TView* view, bool set) {
  HWND window = PortWindowOf(view);
  if (window == nullptr) return;
  HWND frame = GetParent(window);
  if (frame == nullptr) return;
  LONG style = GetWindowLong(frame, GWL_STYLE);
  style = set ? (style | kSizeBoxFrameStyle) : (style & ~kSizeBoxFrameStyle);
  SetWindowLongPtr(frame, GWL_STYLE, style);
  // Windows caches the frame metrics, so a changed style takes effect only after SWP_FRAMECHANGED;
  // the other flags keep position, size, stacking and activation as they are.
  SetWindowPos(frame, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

TView::TView() = default;

// Takes the view out of everything that still points to it, in an order that matters: subviews go
// while this view can still serve as their superview, and the view leaves its own superview only
// after its subviews and adorners are gone.
TView::~TView() {
  TApplicationHandler* app = TheApplication();
  if (app != nullptr && app->GetTarget() == this) app->SetTarget(app);
  if (gFocusView == this) ClearFocusView();
  if (const auto& forget = DrawingPortServices().forgetToolCursorView) forget(this);
  // Freeing a subview makes its destructor call RemoveSubview on this view, which shortens the
  // list and frees it with the last entry. The loop therefore takes entry 1 again each time and
  // tests subviews_ on every pass. A null entry has no destructor to remove it, so it is deleted
  // directly.
  while (subviews_ != nullptr && subviews_->GetSize() > 0) {
    TView* sub = SubviewAt(1);
    if (sub == nullptr) {
      subviews_->DeleteAt(1);
      continue;
    }
    sub->Free();
  }
  if (subviews_ != nullptr) {
    subviews_->Free();
    subviews_ = nullptr;
  }
  ReleaseAdornerList();
  if (superview_ != nullptr) superview_->RemoveSubview(this);
  if (document_ != nullptr && GetWindowServices().removeView)
    GetWindowServices().removeView(document_, this);
  document_ = nullptr;
}

TBaseObject* TView::Clone() const { RaiseFailure(kUnimplemented, 0); }

// The nearest explicit choice wins: a context set on the view, then the handler of its document,
// and the window when neither is available.
THandlerNode* TView::GetCommandContext() {
  if (commandContext_ != nullptr) return commandContext_;
  if (document_ != nullptr && GetWindowServices().documentHandler)
    return GetWindowServices().documentHandler(document_);
  return GetWindow();
}

// Location, size and scroll offset are stored before AddSubview, because joining the superview
// already computes coordinates from them. The next handler is also set beforehand, and
// SetSuperview leaves a handler that is not null alone.
void TView::InitView(TBaseDocument* document, TView* superview, LongPoint location, LongPoint size,
                     int32_t horizontalSizing, int32_t verticalSizing) {
  SetNextHandler(superview);
  shown_ = true;
  location_ = location;
  size_ = size;
  scrollOffset_ = {};
  cursorId_ = 0;
  document_ = document;
  secondHighlight_ = 1;
  highlightState_ = 4;
  if (superview != nullptr) superview->AddSubview(this);
  if (document != nullptr && GetWindowServices().addView) GetWindowServices().addView(document, this);
  horizontalSizing_ = horizontalSizing;
  verticalSizing_ = verticalSizing;
  longOffset_ = {};
  // Needed although AddSubview has already updated the coordinates: the long offset was just
  // cleared, and a view without a superview has not been through that path at all.
  UpdateCoordinates();
}

void TView::ReadFromStream(TBaseDocument* document, TView* superview, TStreamBase* stream) {
  ViewRecordHeader header;
  FailureFrame frame;
  // The view frees itself when the header cannot be read, so the caller must not free it again
  // after a failure.
  if (!frame.Try([&] { header = ReadViewRecordHeader(stream); })) {
    Free();
    frame.Pop();
  }
  frame.Pop();
  InitView(document, superview, {header.location.v, header.location.h},
           {header.size.v, header.size.h}, header.horizontalSizing, header.verticalSizing);
  SetIdentifier(header.identifier);
  // These fields have to follow InitView, which sets shown_ to true and would overwrite the value
  // from the stream.
  shown_ = header.shown;
  SetHandlerEnabled(header.enabled);
  helpContext_ = header.helpContext;
}

// Subviews finish before the view itself, so FinishBuild can count on a completed subtree.
void TView::FinishBuildTree(TBaseDocument* document) {
  TSubviewIterator it(this);
  for (TView* sub = it.FirstView(); it.More(); sub = it.NextView())
    if (sub != nullptr) sub->FinishBuildTree(document);
  FinishBuild(document);
}

// ---------------------------------------------------------------------------
// Coordinates

void TView::UpdateCoordinates() {
  // A root view coincides with the window's client area: it has no offsets, and its whole extent
  // counts as visible.
  if (superview_ == nullptr) {
    longOffset_ = {};
    portOrigin_ = {};
    visibleRect_ = GetExtent();
  } else {
    const TView& s = *superview_;
    const LongPoint rel = location_.Subtract(scrollOffset_);
    // A local point less this total gives the client position in the window. For a view at v 10 in
    // an unscrolled root the total is -10, so local 0 lands at client 10.
    const LongPoint total{s.longOffset_.v + s.portOrigin_.v - rel.v,
                          s.longOffset_.h + s.portOrigin_.h - rel.h};
    // The extent includes the scroll offset, so even a small view leaves the plain range once it
    // is scrolled far enough, say to 50000.
    const bool plain = InsidePlainRange(GetExtent());
    portOrigin_ = {PortOriginPart(total.v, plain), PortOriginPart(total.h, plain)};
    longOffset_ = plain ? LongPoint{} : LongPoint{total.v - portOrigin_.v, total.h - portOrigin_.h};
    LongRect visible;
    // The frame and the superview's visible rectangle share the superview's coordinates, so they
    // are intersected there and the result is then moved into local ones. A view wholly outside
    // gets an empty rectangle, and so do its subviews in turn.
    if (GetFrame().IntersectChecked(s.visibleRect_, visible))
      visibleRect_ = visible.OffsetBackCopy(rel);
    else
      visibleRect_ = {};
  }
  EachSubview([](TView* sub) { sub->UpdateCoordinates(); });
}

LongRect TView::GetFrame() const {
  return {location_.v, location_.h, location_.v + size_.v, location_.h + size_.h};
}

// The visible content area in local coordinates: a view 100 high and scrolled to 40 has an extent
// from 40 to 140, while its frame stays where it was in the superview.
LongRect TView::GetExtent() const {
  return {scrollOffset_.v, scrollOffset_.h, scrollOffset_.v + size_.v, scrollOffset_.h + size_.h};
}

void TView::SetSizing(int32_t horizontal, int32_t vertical) {
  horizontalSizing_ = horizontal;
  verticalSizing_ = vertical;
}

void TView::StoreScrollOffset(LongPoint offset) { scrollOffset_ = offset; }

// Only stores the values. Offsets and the visible rectangle keep their old state until
// UpdateCoordinates runs, and neither the superview nor the subviews are told.
void TView::StoreLocationAndSize(LongPoint location, LongPoint size) {
  location_ = location;
  size_ = size;
}

LongPoint TView::LocalToSuperPoint(LongPoint p) const {
  return p.Add(location_).Subtract(scrollOffset_);
}
LongRect TView::LocalToSuperRect(const LongRect& r) const {
  return r.OffsetCopy(location_.Subtract(scrollOffset_));
}
LongPoint TView::SuperToLocalPoint(LongPoint p) const {
  return p.Subtract(location_).Add(scrollOffset_);
}
LongRect TView::SuperToLocalRect(const LongRect& r) const {
  return r.OffsetBackCopy(location_.Subtract(scrollOffset_));
}
LongPoint TView::LocalToRootPoint(LongPoint p) const {
  for (const TView* v = this; v->superview_ != nullptr; v = v->superview_) p = v->LocalToSuperPoint(p);
  return p;
}
// Recursion reaches the root first and converts on the way back down, the reverse order of
// LocalToRootPoint. At the root, the point is returned unchanged.
LongPoint TView::RootToLocalPoint(LongPoint p) const {
  if (superview_ != nullptr) p = superview_->RootToLocalPoint(p);
  else return p;
  return SuperToLocalPoint(p);
}
// Only the long offset is added, so the packed point must be in port coordinates, in which the
// port origin is already included, and not in client coordinates.
LongPoint TView::WindowToLocalPoint(uint32_t packedPoint) const {
  const ShortPoint s = ShortPoint::FromPacked(packedPoint);
  return {s.v + longOffset_.v, s.h + longOffset_.h};
}
ShortPoint TView::LocalToWindowPoint(LongPoint p) const { return ClampToShort(p.Subtract(longOffset_)); }
LongRect TView::ShortRectToLocal(const ShortRect& r) const {
  return LongRect::FromShortRect(r).OffsetCopy(longOffset_);
}
ShortRect TView::RectToWindowShortRect(const LongRect& r) const {
  return r.OffsetBackCopy(longOffset_).ToShortRect();
}

void TView::ResizeTo(LongPoint size, bool redraw) {
  SetFrame({location_.v, location_.h, location_.v + size.v, location_.h + size.h}, redraw);
}

void TView::SetSizeDirect(LongPoint size, bool redraw) {
  SetFrameDirect({location_.v, location_.h, location_.v + size.v, location_.h + size.h}, redraw);
}

// Narrows the stored rectangle to the present client area. The client corners can go straight to
// RootToLocalPoint because root and client coordinates are the same. Without a window, the stored
// rectangle is all there is to go by.
LongRect TView::GetVisibleRect() {
  HWND window = PortWindowOf(this);
  if (GetWindow() == nullptr || window == nullptr) return visibleRect_;
  RECT client{};
  GetClientRect(window, &client);
  const LongPoint topLeft = RootToLocalPoint({client.top, client.left});
  const LongPoint bottomRight = RootToLocalPoint({client.bottom, client.right});
  return visibleRect_.Intersect({topLeft.v, topLeft.h, bottomRight.v, bottomRight.h});
}

// This is more than a query: a view that is visible in the tree takes the drawing focus on the
// way.
bool TView::HasVisibleArea() {
  if (!IsVisibleInTree() || !FocusDrawing()) return false;
  return !RectToWindowShortRect(visibleRect_).IsEmpty();
}

// ---------------------------------------------------------------------------
// Tree

TView* TView::SubviewAt(int32_t index) const {
  return subviews_ != nullptr ? static_cast<TView*>(subviews_->At(index)) : nullptr;
}

void TView::AddSubview(TView* view) {
  if (view == nullptr) return;
  if (subviews_ == nullptr) subviews_ = NewObjectDeque();
  subviews_->Append(view);
  view->SetSuperview(this);
}

// Detaches the view without freeing it. The list exists only while it has entries, so code that
// walks subviews_ has to test it for null after a removal.
void TView::RemoveSubview(TView* view) {
  if (subviews_ == nullptr) return;
  subviews_->Delete(view);
  if (view != nullptr) view->SetSuperview(nullptr);
  if (subviews_ != nullptr && subviews_->GetSize() == 0) {
    subviews_->Free();
    subviews_ = nullptr;
  }
}

// Sets only the child's side of the link; AddSubview and RemoveSubview keep the superview's list
// in step, so use those to move a view.
void TView::SetSuperview(TView* view) {
  if (view != superview_) {
    TView* old = superview_;
    superview_ = view;
    // The origin and clip in the port may belong to the old place in the tree, so the next
    // FocusDrawing must set them up afresh.
    ClearFocusView();
    if (view != nullptr) {
      // The handler chain follows the tree only by default: a next handler chosen by someone else
      // is kept, both here and on detaching, where it is cleared only if it was the old superview.
      if (GetNextHandler() == nullptr) SetNextHandler(view);
      AttachPort(GetDrawingPort());
    } else {
      if (GetNextHandler() == old) SetNextHandler(nullptr);
      AttachPort(nullptr);
    }
  }
  UpdateCoordinates();
}

namespace {
// Depth first, back to front; a match is not searched further and a later
// match replaces an earlier one.
void FindIn(const TView* view, FourCharCode identifier, TView*& found) {
  view->EachSubview([&](TView* sub) {
    if (sub->Identifier() == identifier)
      found = sub;
    else
      FindIn(sub, identifier, found);
  });
}
void FindWindowIn(const TView* view, WindowHandle window, TView*& found) {
  view->EachSubview([&](TView* sub) {
    if (sub->GetWindowHandle() == window)
      found = sub;
    else
      FindWindowIn(sub, window, found);
  });
}
}  // namespace

TView* TView::FindSubView(FourCharCode identifier) {
  if (Identifier() == identifier) return this;
  TView* found = nullptr;
  FindIn(this, identifier, found);
  return found;
}

TView* TView::FindSubViewByWindow(WindowHandle window) {
  if (GetWindowHandle() == window) return this;
  TView* found = nullptr;
  FindWindowIn(this, window, found);
  return found;
}

void TView::OpenSubviews() {
  TSubviewIterator it(this);
  for (TView* sub = it.FirstView(); it.More(); sub = it.NextView())
    if (sub != nullptr) sub->OpenSubviews();
}

// The number of passes is limited to 64, so a behaviour that reports an action every time cannot
// keep the view from closing.
void TView::NotifyClosing() {
  // Behaviours hear of it first (a mode that guards the view ends itself);
  // the chain is walked again after each one that acted.
  for (int pass = 0; pass < 64; ++pass) {
    bool acted = false;
    for (TAttachedHandler* b = FirstBehaviour(); b != nullptr; b = b->GetNext())
      if (b->OwnerClosing()) {
        acted = true;
        break;
      }
    if (!acted) break;
  }
  // Dependents of this view are told before its subviews start their own notification, so the news
  // travels from the outside in.
  Changed(kViewClosingChange, this, nullptr, 0);
  TSubviewIterator it(this);
  for (TView* sub = it.FirstView(); it.More(); sub = it.NextView())
    if (sub != nullptr) sub->NotifyClosing();
}

void TView::StoreSizeInto(TScroller* scroller) {
  if (scroller != nullptr) scroller->SetContentSize(size_);
}

// Runs on attaching and, with a null port, on detaching. Print pages are recomputed only when
// there is a port, and subviews are handled before the view itself.
void TView::AttachPort(DrawingPort* port) {
  if (port != nullptr) RecomputePrintPages();
  EachSubview([&](TView* sub) { sub->AttachPort(port); });
  RecomputeCoordinates();
  if (port != nullptr && port->pixels != nullptr && port->pixels->window != nullptr)
    SetWindowPos(port->pixels->window, HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TView::AdjustAndRedrawTree() {
  FitFrameToSizing();
  Redraw(kRedrawInvalidate);
  EachSubview([](TView* sub) { sub->AdjustAndRedrawTree(); });
}

// ---------------------------------------------------------------------------
// Frames and sizing

void TView::SetFrame(const LongRect& rect, bool redraw) {
  // The old frame is kept because both the superview and the subviews are told of the change as a
  // pair of rectangles.
  const LongRect old = GetFrame();
  if (rect != old) {
    location_ = rect.Corner(0);
    size_ = {rect.bottom - rect.top, rect.right - rect.left};
    // Must come before the notifications, since the receivers may compute from this view's new
    // offsets and visible rectangle.
    UpdateCoordinates();
    if (superview_ != nullptr) superview_->SubviewFrameChanged(this, old, rect, redraw);
    TSubviewIterator it(this);
    for (TView* sub = it.FirstView(); it.More(); sub = it.NextView())
      if (sub != nullptr) sub->SuperviewFrameChanged(old, rect, redraw);
  }
  // Done even when the frame is unchanged, so calling SetFrame with the present frame still puts
  // the native windows back in place.
  PlaceChildWindows();
  if (redraw) Redraw(kRedrawInvalidate);
}

void TView::SetLocation(LongPoint point, bool redraw) {
  if (point == location_) return;
  SetFrame({point.v, point.h, point.v + size_.v, point.h + size_.h}, redraw);
}

// Adjusts only the bottom and right edges; the top left corner of the rectangle stays as passed
// in. The loop takes the vertical direction first, then the horizontal one.
void TView::FrameFromSizing(LongRect& rect) const {
  LongRect frame;
  GetFrameVirtual(frame);
  for (int d = 0; d < 2; ++d) {
    const int orientation = d == 0 ? 0 : 1;
    int32_t extent;
    switch (GetSizing(d)) {
      case kSizeFromSuperview:
        extent = superview_ != nullptr ? (d == 0 ? superview_->size_.v : superview_->size_.h)
                                       : frame.Extent(orientation);
        break;
      // Keeps the extent the caller passed in, because SuperviewFrameChanged has already added the
      // superview's growth to it.
      case kSizeGrowsWithSuperview: extent = rect.Extent(orientation); break;
      case kSizeFromSizeField: extent = d == 0 ? size_.v : size_.h; break;
      default: extent = frame.Extent(orientation); break;
    }
    if (d == 0)
      rect.bottom = rect.top + extent;
    else
      rect.right = rect.left + extent;
  }
}

// Growth is applied as a difference: if the superview goes from 100 to 130 high, a growing subview
// from 10 to 50 now ends at 80. FrameFromSizing then settles the modes that do not depend on a
// difference, and SetFrame carries a real change on to the next level.
void TView::SuperviewFrameChanged(const LongRect& oldFrame, const LongRect& newFrame, bool redraw) {
  if (oldFrame == newFrame) return;
  LongRect f = GetFrame();
  if (verticalSizing_ == kSizeGrowsWithSuperview)
    f.bottom += newFrame.Extent(0) - oldFrame.Extent(0);
  if (horizontalSizing_ == kSizeGrowsWithSuperview)
    f.right += newFrame.Extent(1) - oldFrame.Extent(1);
  FrameFromSizing(f);
  if (f != GetFrame()) SetFrame(f, redraw);
  PrintViewSizeChanged();
}

void TView::FitFrameToSizing() {
  LongRect f = GetFrame();
  FrameFromSizing(f);
  if (f != GetFrame()) {
    SetFrame(f, false);
    PrintViewSizeChanged();
  } else {
    // With an unchanged frame, SetFrame is not called and would not have told the subviews, so
    // they are visited here instead.
    TSubviewIterator it(this);
    for (TView* sub = it.FirstView(); it.More(); sub = it.NextView())
      if (sub != nullptr) sub->FitFrameToSizing();
  }
}

// ---------------------------------------------------------------------------
// Focus and drawing

bool TView::FocusDrawing() {
  DrawingPort* port = GetDrawingPort();
  // The setup is skipped only if this view has the focus, its port is still current and, for a
  // port with a window, a device context is bound.
  if (gFocusView == this && port == GetCurrentPort() && port != nullptr &&
      (port->pixels == nullptr || port->pixels->window == nullptr || port->pixels->dc != nullptr))
    return true;
  if (port == nullptr) {
    ClearFocusView();
    return false;
  }
  if (DrawingPortServices().eraseToolCursor) DrawingPortServices().eraseToolCursor();
  if (GetCurrentPort() != port)
    SetCurrentPort(port);
  else if (port->pixels != nullptr && port->pixels->window != nullptr && port->pixels->dc == nullptr)
    BindPortDC(port);  // made current before its window existed
  // The clip is expressed in the coordinates that hold once the port origin below is set, which is
  // why only the long offset is taken off here.
  const ShortRect clip = RectToWindowShortRect(visibleRect_);
  SetPortOrigin(portOrigin_.h, portOrigin_.v);
  ClipPortToRect(clip);
  gFocusView = this;
  if (ThePixelTransferServices().drawToolCursor) ThePixelTransferServices().drawToolCursor();
  return true;
}

bool TView::FocusOnSuperview() {
  return superview_ != nullptr && superview_->FocusDrawing();
}

// Activation kinds only travel down the tree, and TView itself paints nothing for them.
// Invalidation stays with this view, as its visible rectangle already covers its subviews.
void TView::Redraw(int16_t kind) {
  switch (kind) {
    case kRedrawActivate:
    case kRedrawDeactivate:
      EachSubview([&](TView* sub) { sub->Redraw(kind); });
      break;
    case kRedrawUpdateNow:
      if (GetWindow() != nullptr) {
        if (HWND window = PortWindowOf(this)) UpdateWindow(window);
      }
      break;
    case kRedrawInvalidate:
      if (IsVisibleInTree()) InvalidateRect(visibleRect_);
      break;
    case kRedrawFocusFrame: {
      // This kind draws straight into the current port without focusing the view, so the caller
      // has to have the right port and origin set up.
      if (GetCurrentPort() == nullptr) break;
      PenState saved;
      SavePortPenState(saved);
      SetPortPenPattern(kGreyPattern);
      SetPortPenMode(kNotMaskPenMode);
      FrameShortRect(GetExtentInWindow());
      RestorePortPenState(saved);
      break;
    }
    default: break;
  }
}

// Draws back to front: the view's own content, then its subviews, then the highlights on top. The
// rectangle is in local coordinates and is cut down to the visible part first, so a view with
// nothing to show leaves the focus alone.
void TView::DrawContents(const LongRect& rect) {
  if (!IsVisibleInTree()) return;
  LongRect r;
  if (!rect.IntersectChecked(visibleRect_, r)) return;
  if (!FocusDrawing()) return;
  ResetPortPen();
  // With an adorner list, Draw is not called from here; the draw adorner that GetAdornerList puts
  // in each new list takes its place among the others by priority.
  if (adorners_ != nullptr) {
    TAdornerIterator it(this, true);
    for (TAdorner* a = it.FirstAdorner(); it.More(); a = it.NextAdorner()) {
      if (a == nullptr || !a->AppliesTo(this)) continue;
      // Each adorner gets the same pen to start from, whatever the one before it changed.
      PenState saved;
      SavePortPenState(saved);
      a->Draw(this, r);
      RestorePortPenState(saved);
    }
  } else {
    Draw(r);
  }
  bool drewSubviews = false;
  {
    TSubviewIterator it(this);
    for (TView* sub = it.FirstView(); it.More(); sub = it.NextView()) {
      if (sub == nullptr) continue;
      LongRect sr;
      // Translates the area into the subview's coordinates and cuts it to its extent. For an area
      // from 0 to 100 and an unscrolled subview at 80 that is 50 high, this gives -80 to 20, then
      // 0 to 20.
      if (sub->SuperToLocalRect(r).IntersectChecked(sub->GetExtent(), sr)) {
        sub->DrawContents(sr);
        drewSubviews = true;
      }
    }
  }
  // The subviews moved the focus; the highlights draw in this view's place.
  if (drewSubviews && !FocusDrawing()) return;
  ResetPortPen();
  if (adorners_ != nullptr) {
    TAdornerIterator it(this, true);
    for (TAdorner* a = it.FirstAdorner(); it.More(); a = it.NextAdorner()) {
      if (a == nullptr || !a->AppliesTo(this)) continue;
      PenState saved;
      SavePortPenState(saved);
      a->Highlight(this, r, highlightState_, highlightState_);
      RestorePortPenState(saved);
    }
  }
  ShowHighlight(1, highlightState_);
}

void TView::SetRegionToVisibleRect(PortRegion* region) const {
  SetPortRegionToRect(region, RectToWindowShortRect(visibleRect_));
}

bool TView::NeedsUpdate() {
  HWND window = PortWindowOf(this);
  if (window == nullptr) return false;
  RECT update{};
  if (!GetUpdateRect(window, &update, FALSE)) return false;
  // Windows reports the update area in client coordinates. Adding the port origin and long offset
  // makes them local, the exact reverse of the path taken by InvalidateRect.
  const LongRect local{update.top + portOrigin_.v + longOffset_.v, update.left + portOrigin_.h + longOffset_.h,
                       update.bottom + portOrigin_.v + longOffset_.v,
                       update.right + portOrigin_.h + longOffset_.h};
  LongRect meet;
  return local.IntersectChecked(visibleRect_, meet);
}

// ---------------------------------------------------------------------------
// Invalidation

void TView::InvalidateRect(const LongRect& rect) { InvalidateShortRect(RectToWindowShortRect(rect)); }

void TView::InvalidateShortRect(const ShortRect& portRect) {
  HWND window = PortWindowOf(this);
  if (window == nullptr) return;
  // Taking off the port origin turns port coordinates into client ones: with an origin of -10,
  // port 0 becomes client 10. ValidateShortRect needs the same shift to match.
  const RECT r{portRect.left - portOrigin_.h, portRect.top - portOrigin_.v, portRect.right - portOrigin_.h,
               portRect.bottom - portOrigin_.v};
  ::InvalidateRect(window, &r, FALSE);
}

void TView::ValidateShortRect(const ShortRect& portRect) {
  HWND window = PortWindowOf(this);
  if (window == nullptr) return;
  const RECT r{portRect.left - portOrigin_.h, portRect.top - portOrigin_.v, portRect.right - portOrigin_.h,
               portRect.bottom - portOrigin_.v};
  ::ValidateRect(window, &r);
}

// The region is cut to the visible part in a temporary copy, so the caller's region stays as it
// was.
void TView::InvalidateRegion(const PortRegion* portRegion) {
  if (portRegion == nullptr || !FocusDrawing()) return;
  PortRegion* part = NewPortRegionOrFail();
  SetRegionToVisibleRect(part);
  IntersectPortRegions(portRegion, part, part);
  InvalidatePortRegion(part);
  DisposePortRegion(part);
}

// ---------------------------------------------------------------------------
// Scrolling, hit-testing, mouse and cursor

void TView::SetScrollOffset(LongPoint point, bool redraw) {
  if (point == scrollOffset_) return;
  scrollOffset_ = point;
  UpdateCoordinates();
  if (redraw) Redraw(kRedrawInvalidate);
}

// Passes the request upwards, restated in the superview's coordinates at each level; at a plain
// root view it ends without effect.
void TView::ScrollRectIntoView(const LongRect& rect, LongPoint minimumVisible, bool redraw) {
  if (superview_ != nullptr)
    superview_->ScrollRectIntoView(LocalToSuperRect(rect), minimumVisible, redraw);
}

bool TView::IsPointInside(LongPoint point) {
  return IsVisibleInTree() && visibleRect_.ContainsPoint(point);
}

// The subviews are tried before this view, each with the point in its own coordinates. The result
// says that the click was used up, which a disabled view also reports, so that the click does not
// fall through to a view behind it.
bool TView::HandleMouseDown(LongPoint point, void* event, int32_t extra) {
  {
    TSubviewIterator it(this, false);
    for (TView* sub = it.FirstView(); it.More(); sub = it.NextView()) {
      if (sub == nullptr) continue;
      const LongPoint p = sub->SuperToLocalPoint(point);
      if (sub->IsPointInside(p) && sub->HandleMouseDown(p, event, extra)) return true;
    }
  }
  WindowServices& services = GetWindowServices();
  // In help mode a click never starts a command, and it counts as handled even where no help is
  // shown.
  if (services.inContextHelpMode && services.inContextHelpMode()) {
    if (Identifier() != kPopoutButtonID && services.showHelpContext)
      services.showHelpContext(GetHelpContext());
    return true;
  }
  FocusDrawing();
  // A view with a native window of its own gets no tracking command here, static text being the
  // exception.
  if (IsEnabled() && (GetWindowHandle() == nullptr || GetClassID() == kStaticTextClass))
    MakeMouseCommand(point, event, extra);
  return true;
}

bool TView::DispatchHook(intptr_t first, intptr_t second, intptr_t third) {
  HookAction(first, second, third);
  return true;
}

void TView::MakeMouseCommand(LongPoint point, void*, int32_t) {
  auto* command = new TTrackingCommand;
  // The view is both the command's context and the tracked view. The command cannot be undone and
  // causes no change, and without a value object its TrackValue does nothing.
  command->InitTrackingCommand(kTrackingCommandNumber, this, false, false, nullptr, this, nullptr, point);
  PostCommand(command);
}

// The region must come in empty, because an empty region afterwards is the sign that no subview
// has claimed the point. With a null region the subviews are still walked, but no cursor is set.
void TView::TrackCursorAt(LongPoint point, PortRegion* region) {
  {
    TSubviewIterator it(this, false);
    for (TView* sub = it.FirstView(); it.More(); sub = it.NextView()) {
      if (sub == nullptr) continue;
      const LongPoint p = sub->SuperToLocalPoint(point);
      if (!sub->IsPointInside(p)) continue;
      sub->TrackCursorAt(p, region);
      if (region != nullptr) {
        // The subview filled the region from its own position, so it is shifted by location less
        // scroll offset: a subview at h 20 scrolled by 5 moves it 15 to the right.
        const LongPoint by = sub->location_.Subtract(sub->scrollOffset_);
        OffsetPortRegion(region, int16_t(by.h), int16_t(by.v));
      }
      break;
    }
  }
  if (region != nullptr && IsPortRegionEmpty(region) && FocusDrawing()) {
    GetCursorRegion(point, region);
    if (!IsPortRegionEmpty(region)) ApplyCursor(point, region);
  }
}

void TView::ApplyCursor(LongPoint, PortRegion*) {
  if (GetWindowServices().setCursor) GetWindowServices().setCursor(cursorId_);
}

void TView::GetCursorRegion(LongPoint, PortRegion* region) { SetRegionToVisibleRect(region); }

DrawingPort* TView::GetDrawingPort() {
  return superview_ != nullptr ? superview_->GetDrawingPort() : nullptr;
}

TScroller* TView::GetScroller(bool directOnly) {
  if (superview_ == nullptr) return nullptr;
  TScroller* scroller = superview_->GetScroller(directOnly);
  // A scroller found further up the chain does not count as direct; it has to be the superview
  // itself.
  if (directOnly && static_cast<TView*>(scroller) != superview_) return nullptr;
  return scroller;
}

TWindow* TView::GetWindow() { return superview_ != nullptr ? superview_->GetWindow() : nullptr; }

// ---------------------------------------------------------------------------
// Showing, enabling and child windows

void TView::SetShown(bool shown, bool redraw) {
  if (shown == shown_) return;
  if (redraw) {
    // Redraw ignores a view that is not shown, so the flag is raised for the moment of the call.
    // That way hiding a view also invalidates the area it leaves.
    shown_ = true;
    Redraw(kRedrawInvalidate);
  }
  shown_ = shown;
  if (GetWindow() != nullptr) ShowChildWindows(shown);
}

bool TView::IsVisibleInTree() const {
  return shown_ && (superview_ == nullptr || superview_->IsVisibleInTree());
}

bool TView::IsInActiveWindow() { return superview_ != nullptr && superview_->IsInActiveWindow(); }

// Checks the view before its subviews and stops at the first refusal, so the user sees one error
// at a time.
bool TView::ValidateTree() {
  if (int code = GetValidationError(); code != 0) {
    // The entry that is refused has the focus while it says why, and keeps
    // it afterwards.
    HWND own = static_cast<HWND>(GetWindowHandle());
    if (own != nullptr && static_cast<TView*>(GetWindow()) != this && IsWindowVisible(own) && IsWindowEnabled(own))
      SetFocus(own);
    ReportValidationError(code);
    return false;
  }
  TSubviewIterator it(this);
  for (TView* sub = it.FirstView(); it.More(); sub = it.NextView())
    if (sub != nullptr && !sub->ValidateTree()) return false;
  return true;
}

void TView::AbstractFirst() { RaiseFailure(kUnimplemented, 0); }
void TView::AbstractSecond() { RaiseFailure(kUnimplemented, 0); }

void TView::SetEnabledAndRedraw(bool enabled, bool redraw) {
  SetHandlerEnabled(enabled);
  if (GetWindowHandle() != nullptr) EnableWindow(static_cast<HWND>(GetWindowHandle()), enabled);
  if (redraw) Redraw(kRedrawInvalidate);
}

void TView::EnableControlWindow(bool enabled) {
  SetHandlerEnabled(enabled);
  if (GetWindowHandle() != nullptr) EnableWindow(static_cast<HWND>(GetWindowHandle()), enabled);
}

bool TView::TakeFocus() {
  FocusNotification(false);
  if (GetWindowHandle() != nullptr) SetFocus(static_cast<HWND>(GetWindowHandle()));
  return true;
}

// The flag is combined with the view's own state and handed down, so showing a superview does not
// bring up the windows of a subview that is itself hidden.
void TView::ShowChildWindows(bool flag) {
  const bool f = flag && shown_;
  if (HWND own = static_cast<HWND>(GetWindowHandle())) {
    const WindowServices& services = GetWindowServices();
    // A document window's own scroll bars (children of its frame) show and
    // hide with their scroll range, by the window peer.
    const bool skip = GetClassID() == kScrollBarClass && services.peerKindOfWindow &&
                      (services.peerKindOfWindow(own) == 1 || services.peerKindOfWindow(GetParent(own)) == 1);
    if (!skip) {
      ShowWindow(own, f ? SW_SHOWNOACTIVATE : SW_HIDE);
      UpdateWindow(own);
      if (GetClassID() == kPopupClass) {
        if (HWND label = static_cast<HWND>(LabelWindow())) {
          ShowWindow(label, f ? SW_SHOWNOACTIVATE : SW_HIDE);
          UpdateWindow(label);
        }
      }
    }
  }
  EachSubview([&](TView* sub) { sub->ShowChildWindows(f); });
}

// Moves the native windows to match the view frames. Scroll bars are passed over, but their
// subviews are still visited.
void TView::PlaceChildWindows() {
  HWND own = static_cast<HWND>(GetWindowHandle());
  if (own != nullptr && GetClassID() != kScrollBarClass) {
    LongRect frame = GetFrame();
    FrameToWindowClient(this, frame);
    const int32_t label = LabelWidth();
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    // With a label the control keeps its own size and is only moved to the right, so the width and
    // height passed below are then ignored.
    if (label != 0) flags |= SWP_NOSIZE;
    SetWindowPos(own, nullptr, frame.left + label, frame.top, frame.right - frame.left - label,
                 frame.bottom - frame.top, flags);
    if (label != 0) {
      if (HWND labelWindow = static_cast<HWND>(LabelWindow())) {
        // Leaves a gap between label and control: a label width of 60 gives a window 52 wide, or
        // 56 in the narrow style.
        const int32_t width = label - (LabelStyle() == kPopupStyleNarrowLabel ? 4 : 8);
        SetWindowPos(labelWindow, nullptr, frame.left, frame.top + 2, width, frame.bottom - frame.top - 2,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
    }
  }
  EachSubview([](TView* sub) { sub->PlaceChildWindows(); });
}

// ---------------------------------------------------------------------------
// Stand-alone views and help

void TView::FreeWithDocument() {
  // The service takes over when there is a document, so the view does not free itself as well.
  if (document_ != nullptr && GetWindowServices().freeDocument) {
    GetWindowServices().freeDocument(document_);
    return;
  }
  Free();
}

// The nearest view with a context of its own answers for those below it; 0 means that none is set
// up to the root.
int32_t TView::GetHelpContext() const {
  for (const TView* v = this; v != nullptr; v = v->superview_)
    if (v->helpContext_ != 0) return v->helpContext_;
  return 0;
}

// ---------------------------------------------------------------------------
// Adorners

TAdornerList* TView::GetAdornerList() {
  if (adorners_ != nullptr) return adorners_;
  auto* list = new TAdornerList;
  FailureFrame frame;
  if (!frame.Try([&] {
        list->InitAdornerList();
        list->AddUnique(SharedAdorner(kDrawAdornerKey), kDrawAdornerPriority);
      })) {
    list->Free();
  }
  frame.Pop();
  adorners_ = list;
  return adorners_;
}

void TView::AddAdorner(TAdorner* adorner, int8_t priority, bool invalidate) {
  if (adorner == nullptr) return;
  if (adorner == SharedAdorner(kResizeAdornerKey)) ChangeFrameStyleBit(this, true);
  GetAdornerList()->AddUnique(adorner, priority);
  adorner->Attach(this);
  if (invalidate) Redraw(kRedrawInvalidate);
}

void TView::RemoveAdorner(TAdorner* adorner, bool invalidate) {
  if (adorners_ == nullptr || adorner == nullptr) return;
  if (adorner == SharedAdorner(kResizeAdornerKey)) ChangeFrameStyleBit(this, false);
  // Removes one entry at most. The adorner is asked to invalidate while it is still in the list,
  // and is released only after its entry has gone.
  for (int32_t i = adorners_->GetSize(); i >= 1; --i) {
    if (adorners_->AdornerAt(i) != adorner) continue;
    if (invalidate) adorner->Invalidate(this);
    adorners_->DeleteElementsAt(i, 1);
    adorner->Release();
    break;
  }
  // A list with only the draw adorner left is dropped, so DrawContents goes back to calling Draw
  // directly.
  if (adorners_->GetSize() == 1 && adorners_->AdornerAt(1) == SharedAdorner(kDrawAdornerKey)) {
    adorners_->Free();
    adorners_ = nullptr;
  }
}

void TView::RemoveAdorners(FourCharCode key, bool invalidate) {
  if (adorners_ == nullptr) return;
  if (key == kResizeAdornerKey) ChangeFrameStyleBit(this, false);
  // Counting down keeps the remaining indices valid while entries are deleted, which matters here
  // because several adorners can share a key.
  for (int32_t i = adorners_->GetSize(); i >= 1; --i) {
    TAdorner* a = adorners_->AdornerAt(i);
    if (a == nullptr || a->Key() != key) continue;
    if (invalidate) a->Invalidate(this);
    adorners_->DeleteElementsAt(i, 1);
    a->Release();
  }
  if (adorners_->GetSize() == 1 && adorners_->AdornerAt(1) == SharedAdorner(kDrawAdornerKey)) {
    adorners_->Free();
    adorners_ = nullptr;
  }
}

TAdorner* TView::FindAdorner(FourCharCode key) const {
  if (adorners_ == nullptr) return nullptr;
  for (int32_t i = 1; i <= adorners_->GetSize(); ++i) {
    TAdorner* a = adorners_->AdornerAt(i);
    if (a != nullptr && a->Key() == key) return a;
  }
  return nullptr;
}

void TView::ReleaseAdornerList() {
  if (adorners_ == nullptr) return;
  TAdornerList* list = adorners_;
  // The member is cleared first, so anything reached from Release finds a view without adorners.
  adorners_ = nullptr;
  for (int32_t i = list->GetSize(); i >= 1; --i)
    if (TAdorner* a = list->AdornerAt(i)) a->Release();
  list->Free();
}

// ---------------------------------------------------------------------------
// Print behaviour

TPrintBehaviour* TView::FindPrintHandler() const {
  return dynamic_cast<TPrintBehaviour*>(FindAttachedHandler(kPrintBehaviourID));
}

// Pages are computed last, once the handler is attached to the view. The adorner is added without
// invalidating, so attaching alone repaints nothing.
void TView::AttachPrintHandler(TPrintBehaviour* handler) {
  AddAdorner(SharedAdorner(kPrintAdornerKey), kPrintAdornerPriority, false);
  AttachHandler(handler);
  if (handler != nullptr) handler->RecomputePages();
}

void TView::RecomputePrintPages() {
  if (TPrintBehaviour* p = FindPrintHandler()) p->RecomputePages();
}
void TView::PrintRangeHook() {
  if (TPrintBehaviour* p = FindPrintHandler()) p->PrintRangeHook();
}
void TView::PrintViewSizeChanged() {
  if (TPrintBehaviour* p = FindPrintHandler()) p->ViewSizeChanged();
}
void TView::PrintSetupHook() {
  if (TPrintBehaviour* p = FindPrintHandler()) p->PrintSetupHook();
}

// Without a print behaviour the limit is 0 and the flag is left untouched, so the caller should
// set it beforehand.
int32_t TView::PrintLimit(int direction, int32_t coordinate, bool* flag) {
  TPrintBehaviour* p = FindPrintHandler();
  return p != nullptr ? p->PrintLimit(direction, coordinate, flag) : 0;
}

void TView::GetPrintSize(LongPoint& size) {
  size = size_;
  if (TPrintBehaviour* p = FindPrintHandler()) p->AdjustPrintSize(size);
}

void TView::SetPrintOrigin(LongPoint point) {
  if (TPrintBehaviour* p = FindPrintHandler()) p->SetPrintOrigin(point);
}

// ---------------------------------------------------------------------------
// The focus view

void ClearFocusView() { gFocusView = nullptr; }
bool IsCurrentFocusView(const TView* view) { return gFocusView == view; }
TView* CurrentFocusView() { return gFocusView; }
bool IsPrintingViews() { return gPrintingViews; }
void SetPrintingViews(bool printing) { gPrintingViews = printing; }

void SaveFocusState(FocusState& state) {
  state.printing = gPrintingViews;
  state.view = gFocusView;
}

// The saved view is a bare pointer and must still exist at this point.
void RestoreFocusState(const FocusState& state) {
  gPrintingViews = state.printing;
  if (state.view != nullptr) {
    // Without this, FocusDrawing could take its shortcut and leave the port's origin and clip as
    // they are.
    gFocusView = nullptr;
    state.view->FocusDrawing();
  } else {
    ClearFocusView();
  }
}

// ---------------------------------------------------------------------------
// Tests on the current port

bool IsPointInActiveWindowContent(ShortPoint point) {
  DrawingPort* port = GetCurrentPort();
  if (port == nullptr || port->pixels == nullptr || port->pixels->window == nullptr) return false;
  ShortPoint screen = point;
  LocalPointToScreen(screen);
  HWND hit = WindowFromPoint(POINT{screen.h, screen.v});
  return hit != nullptr && (hit == port->pixels->window || IsChild(port->pixels->window, hit));
}

bool IsRectInPortVisRegion(const ShortRect& rect) {
  DrawingPort* port = GetCurrentPort();
  return port != nullptr && DoesRectMeetRegion(rect, port->visibleRegion);
}

// Two separate tests: the rectangle has to meet the visible region and the clip region, each on
// its own. Without a current port the answer is false.
bool IsRectInPortClip(const ShortRect& rect) {
  DrawingPort* port = GetCurrentPort();
  return port != nullptr && DoesRectMeetRegion(rect, port->visibleRegion) &&
         DoesRectMeetRegion(rect, port->clipRegion);
}
