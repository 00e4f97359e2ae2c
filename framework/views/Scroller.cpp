/*
 * Scrolls a larger subview within a frame and drives up to two scroll bars. Requests to scroll to
 * a point or reveal a rectangle come down to ScrollBy, which calls DoScroll; that clamps the
 * offset to scrollLimit_, moves the bars, stores the offset and shifts the pixels.
 * UpdateScrollBars goes the other way: it works out the content size and limit and cuts the offset
 * to fit, so it has to run after the content or the frame changes. Index 0 is vertical and 1
 * horizontal throughout.
 */
#include "framework/views/Scroller.h"

#include <algorithm>

#include "framework/streams/Stream.h"
#include "framework/views/ViewTemplate.h"
#include "framework/views/Window.h"
#include "framework/views/WindowRoutines.h"
#include "framework/views/WindowServices.h"
#include "platform/user/ScrollBar.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "toolbox/Failure.h"

namespace {
constexpr DWORD kBarBottomAlign = 0x0004;  // SBS_BOTTOMALIGN
constexpr DWORD kBarRightAlign = 0x0004;   // SBS_RIGHTALIGN
constexpr int kBarThickness = 16;
constexpr intptr_t kVerticalBarId = 500;
constexpr intptr_t kHorizontalBarId = 2;
// One flag for all scrollers; ScrollBy overwrites it even when the offset did not change.
bool gScrollRedraw = false;

int32_t Along(LongPoint p, int index) { return index == 0 ? p.v : p.h; }
}  // namespace

bool ScrollRedrawFlag() { return gScrollRedraw; }
void SetScrollRedrawFlag(bool on) { gScrollRedraw = on; }

ScrollBarViewMaker& GetScrollBarViewMaker() {
  static ScrollBarViewMaker maker;
  return maker;
}

// Rounds to the nearest unit: with unit 16, 20 gives 16 and 25 gives 32, while 3 rounds to 0 and
// is raised to 16. The limit is applied last, so a limit of 10 gives 10.
int32_t RoundToScrollUnit(int32_t distance, int32_t unit, int32_t limit, int) {
  if (unit == 0) return 0;
  int32_t d = (distance + unit / 2) / unit * unit;
  d = std::max(d, unit);
  return std::min(d, limit);
}

TScroller::~TScroller() {
  // Each slot is cleared before its bar is freed, so code that runs during Free and looks up the
  // bar here finds null.
  for (TView*& bar : bars_) {
    if (bar != nullptr) {
      TView* b = bar;
      bar = nullptr;
      b->Free();
    }
  }
}

void TScroller::InitScroller(TView* superview, LongPoint location, LongPoint size, int32_t horizontalSizing,
                             int32_t verticalSizing, LongPoint contentSize, bool verticalBar,
                             bool horizontalBar) {
  InitView(superview != nullptr ? superview->GetDocument() : nullptr, superview, location, size,
           horizontalSizing, verticalSizing);
  contentSize_ = contentSize;
  if (verticalBar) CreateScrollBar(0);
  if (horizontalBar) CreateScrollBar(1);
}

void TScroller::ReadFromStream(TBaseDocument* document, TView* superview, TStreamBase* stream) {
  TView::ReadFromStream(document, superview, stream);
  FailureFrame frame;
  if (!frame.Try([&] {
        const bool vertical = (ReadTemplateShort(stream) & 0xFF) != 0;
        const bool horizontal = (ReadTemplateShort(stream) & 0xFF) != 0;
        // These two longs, and the eight bytes below, are read only to move the stream past them;
        // leaving them out would shift the later reads.
        ReadTemplateLong(stream);
        ReadTemplateLong(stream);
        const int16_t unitV = ReadTemplateShort(stream);
        const int16_t unitH = ReadTemplateShort(stream);
        const uint8_t a = uint8_t(ReadTemplateShort(stream) & 0xFF);
        const uint8_t b = uint8_t(ReadTemplateShort(stream) & 0xFF);
        uint8_t ignored[8];
        stream->Read(ignored, 8);
        if (horizontal) CreateScrollBar(1);
        if (vertical) CreateScrollBar(0);
        scrollUnit_ = {unitV, unitH};
        optionA_ = a;
        optionB_ = b;
        if (vertical || horizontal) UpdateScrollBars(false);
      })) {
    Free();
  }
  frame.Pop();
}

// A true answer also means that GetWindow() is not null, which lets callers use window->Peer()
// without a test.
bool TScroller::InDocumentWindow() {
  TWindow* window = GetWindow();
  return window != nullptr && window->PeerKind() == 1;
}

void TScroller::CreateScrollBar(int index) {
  if (bars_[index] != nullptr) RaiseFailure(kUnimplemented, 0);
  const WindowServices& services = GetWindowServices();
  HWND barWindow = nullptr;
  TWindow* window = GetWindow();
  if (InDocumentWindow()) {
    if (services.peerScrollBar) barWindow = services.peerScrollBar(window->Peer(), index);
  } else {
    HWND parent = GetControlParentWindow(this);
    LongRect f = GetFrame();
    FrameToWindowClient(this, f);
    // The bar lies just outside the frame and overshoots it by one pixel at both ends: a frame
    // from top 10 to bottom 110 gives a vertical bar from 9 to 111. PlaceBarWindow repeats this
    // geometry, so the two must change together.
    if (index == 0)
      barWindow = CreateWindowEx(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT | kBarRightAlign,
                                 f.right, f.top - 1, kBarThickness, f.bottom - f.top + 2, parent,
                                 reinterpret_cast<HMENU>(kVerticalBarId), nullptr, nullptr);
    else
      barWindow = CreateWindowEx(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | kBarBottomAlign, f.left - 1,
                                 f.bottom, f.right - f.left + 2, kBarThickness, parent,
                                 reinterpret_cast<HMENU>(kHorizontalBarId), nullptr, nullptr);
  }
  ScrollBarViewMaker& maker = GetScrollBarViewMaker();
  TView* bar = maker.make != nullptr ? maker.make() : new TView;
  // The bar shares the scroller's superview, since the scroller's own subviews are measured as
  // content.
  bar->InitView(GetDocument(), GetSuperview(), {}, {}, kSizeFixed, kSizeFixed);
  bar->SetWindowHandle(barWindow);
  bars_[index] = bar;
  if (maker.attach != nullptr) maker.attach(bar, this, index);
}

void TScroller::PlaceBarWindow(int index) {
  HWND w = bars_[index] != nullptr ? static_cast<HWND>(bars_[index]->GetWindowHandle()) : nullptr;
  if (w == nullptr) return;
  LongRect f = GetFrame();
  FrameToWindowClient(this, f);
  if (index == 1)
    SetWindowPos(w, nullptr, f.left - 1, f.bottom, f.right - f.left + 2, kBarThickness,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  else
    SetWindowPos(w, nullptr, f.right, f.top - 1, kBarThickness, f.bottom - f.top + 2,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Content is the extent of the first subview, or zero without one. Content 500 high in a view 200
// high gives a limit of 300, and an offset of 350 is cut to 300. The offset is stored directly
// instead of through ScrollBy, so DoScroll does not run and no pixels are shifted here.
void TScroller::UpdateScrollBars(bool) {
  TView* first = SubviewAt(1);
  contentSize_ = first != nullptr ? first->GetExtent().Size() : LongPoint{};
  const LongPoint size = GetSize();
  scrollLimit_ = {std::max(0, contentSize_.v - size.v), std::max(0, contentSize_.h - size.h)};
  const LongPoint offset = GetScrollOffset();
  const LongPoint cut{std::min(offset.v, scrollLimit_.v), std::min(offset.h, scrollLimit_.h)};
  if (cut != offset) {
    StoreScrollOffset(cut);
    RecomputeCoordinates();
  }
  const WindowServices& services = GetWindowServices();
  const bool documentWindow = InDocumentWindow();
  TWindow* window = GetWindow();
  for (int index : {1, 0}) {
    TView* bar = bars_[index];
    if (bar == nullptr) continue;
    const int32_t limit = Along(scrollLimit_, index);
    HWND w = static_cast<HWND>(bar->GetWindowHandle());
    if (documentWindow) {
      if (services.setPeerScrollRange) services.setPeerScrollRange(window->Peer(), index, 0, limit);
      if (limit == 0 && services.setPeerScrollPos) services.setPeerScrollPos(window->Peer(), index, 0);
    } else if (w != nullptr) {
      ::SetScrollRange(w, SB_CTL, 0, limit, TRUE);
      if (limit == 0) ::SetScrollPos(w, SB_CTL, 0, TRUE);
      PlaceBarWindow(index);
      bar->SetHandlerEnabled(IsWindowEnabled(w) != FALSE);
    }
  }
}

void TScroller::SetScrollUnits(LongPoint units, uint8_t optionB, uint8_t optionA) {
  scrollUnit_ = units;
  optionB_ = optionB;
  optionA_ = optionA;
}

// The destructor frees the view held in the slot, so bar passes into the scroller's ownership.
void TScroller::SetScrollBarObject(TView* bar, int index) { bars_[index] = bar; }

void TScroller::AbstractScrollerOperation(intptr_t, intptr_t) { RaiseFailure(kUnimplemented, 0); }

void TScroller::AdjustScrollBars(bool redraw) {
  LongRect content;
  bool any = false;
  EachSubview([&](TView* sub) {
    content = any ? content.Union(sub->GetFrame()) : sub->GetFrame();
    any = true;
  });
  contentSize_ = content.Size();
  const LongPoint size = GetSize();
  const LongPoint limit{contentSize_.v - size.v >= 1 ? contentSize_.v - size.v : 0,
                        contentSize_.h - size.h >= 1 ? contentSize_.h - size.h : 0};
  // Set before SetScrollOffset, because DoScroll clamps to this field.
  scrollLimit_ = limit;
  const LongPoint offset = GetScrollOffset();
  if (offset.v > limit.v || offset.h > limit.h)
    SetScrollOffset({std::min(offset.v, limit.v), std::min(offset.h, limit.h)}, true);
  UpdateScrollBars(redraw);
}

void TScroller::AddScrolledView(TView* view) {
  TView::AddSubview(view);
  if (view == nullptr) return;
  const LongPoint size = GetSize(), sub = view->GetSize();
  scrollLimit_ = {std::max(0, sub.v - size.v), std::max(0, sub.h - size.h)};
  view->StoreSizeInto(this);
  UpdateScrollBars(false);
}

void TScroller::SetFrame(const LongRect& rect, bool redraw) {
  TView::SetFrame(rect, redraw);
  const LongPoint size = GetSize(), offset = GetScrollOffset();
  const LongPoint largest{std::max(0, contentSize_.v - size.v), std::max(0, contentSize_.h - size.h)};
  // Negative or zero: with content 500 and offset 300, a view growing from 200 to 260 leaves at
  // most 240, so back is -60. Scrolling back comes before UpdateScrollBars, which would otherwise
  // cut the offset itself without shifting pixels.
  const LongPoint back{offset.v > largest.v ? largest.v - offset.v : 0,
                       offset.h > largest.h ? largest.h - offset.h : 0};
  if (back != LongPoint{}) ScrollBy(back, redraw);
  UpdateScrollBars(redraw);
}

void TScroller::ScrollToPoint(LongPoint point, bool redraw) {
  const LongPoint offset = GetScrollOffset();
  if (point != offset) ScrollBy(point.Subtract(offset), redraw);
}

void TScroller::ScrollBy(LongPoint delta, bool redraw) {
  DoScroll(delta, redraw);
  const WindowServices& services = GetWindowServices();
  gScrollRedraw = !redraw || (services.scrollLockOn && services.scrollLockOn());
}

void TScroller::DoScroll(LongPoint delta, bool) {
  const LongPoint old = GetScrollOffset();
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires. Offset 280 plus 50 with limit 300 gives 300.
  const LongPoint wanted{std::clamp(old.v + delta.v, 0, std::max(0, scrollLimit_.v)),
                         std::clamp(old.h + delta.h, 0, std::max(0, scrollLimit_.h))};
  if (wanted == old) return;
  const WindowServices& services = GetWindowServices();
  const bool documentWindow = InDocumentWindow();
  TWindow* window = GetWindow();
  for (int index : {0, 1}) {
    TView* bar = bars_[index];
    if (bar == nullptr) continue;
    const int position = Along(wanted, index);
    if (documentWindow) {
      // -1 never equals a clamped position, so without a getter the bar is still set.
      const int now = services.getPeerScrollPos ? services.getPeerScrollPos(window->Peer(), index) : -1;
      if (now != position && services.setPeerScrollPos) services.setPeerScrollPos(window->Peer(), index, position);
    } else if (HWND w = static_cast<HWND>(bar->GetWindowHandle())) {
      if (::GetScrollPos(w, SB_CTL) != position) ::SetScrollPos(w, SB_CTL, position, TRUE);
    }
  }
  StoreScrollOffset(wanted);
  RecomputeCoordinates();
  if (IsVisibleInTree() && window != nullptr) {
    LongRect f = GetFrame();
    FrameToWindowClient(this, f);
    const RECT r{f.left, f.top, f.right, f.bottom};
    if (FocusDrawing()) {
      // Pixels move against the offset, and by the clamped change rather than delta: an offset
      // growing by 20 moves them up 20. The frame is both the scrolled and the clip rectangle, so
      // pixels outside it stay; Windows adds the uncovered strip to the update region.
      if (HWND w = window->PortWindow())
        ::ScrollWindow(w, -(wanted.h - old.h), -(wanted.v - old.v), &r, &r);
    }
  }
}

// Works out for each direction the smallest scroll that shows minimumVisible of rect, capped at
// the view's own size. With an extent of 100 to 300 and a minimum of 20, a rect of 350 to 400
// gives 350 + 20 - 300 = 70, and one of 50 to 90 gives 90 - 20 - 100 = -30. A rect that shows
// enough already gives 0.
void TScroller::RevealRect(const LongRect& rect, LongPoint minimumVisible, bool redraw) {
  const LongRect extent = GetExtent();
  LongPoint delta;
  for (int d = 0; d < 2; ++d) {
    const int32_t size = d == 0 ? extent.bottom - extent.top : extent.right - extent.left;
    const int32_t m = std::min(size, Along(minimumVisible, d));
    const int32_t rStart = d == 0 ? rect.top : rect.left, rEnd = d == 0 ? rect.bottom : rect.right;
    const int32_t eStart = d == 0 ? extent.top : extent.left, eEnd = d == 0 ? extent.bottom : extent.right;
    int32_t change = 0;
    if (rStart + m > eEnd)
      change = rStart + m - eEnd;
    else if (rEnd - m < eStart)
      change = rEnd - m - eStart;
    (d == 0 ? delta.v : delta.h) = change;
  }
  ScrollBy(delta, redraw);
}

// The limit passed is the room left: offset toward the start, scrollLimit_ minus offset toward the
// end. A point 5 below the extent with unit 16 gives 16, or 10 when only 10 remain. A point inside
// gives 0.
void TScroller::AutoScrollDelta(LongPoint point, LongPoint& delta) {
  delta = {};
  const LongRect extent = GetExtent();
  const LongPoint offset = GetScrollOffset();
  if (point.v < extent.top)
    delta.v = -RoundToScrollUnit(extent.top - point.v, scrollUnit_.v, offset.v, 0);
  else if (point.v > extent.bottom)
    delta.v = RoundToScrollUnit(point.v - extent.bottom, scrollUnit_.v, scrollLimit_.v - offset.v, 0);
  if (point.h < extent.left)
    delta.h = -RoundToScrollUnit(extent.left - point.h, scrollUnit_.h, offset.h, 1);
  else if (point.h > extent.right)
    delta.h = RoundToScrollUnit(point.h - extent.right, scrollUnit_.h, scrollLimit_.h - offset.h, 1);
}
