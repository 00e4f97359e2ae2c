/*
 * Keeps a floating window that holds several panels as tabs and shows one of them under a title
 * strip. The panels stand in a 1-based deque, but only the front one is a subview; SelectPanelAt
 * makes that swap, and adding, replacing and removing go through it. InitPalette has to run before
 * panels are added, because it measures the strip they are placed under. The zoom state is worked
 * out from the window's size, and the front panel's user size remembers what to return to. The
 * shown and placed flags feed the saved state.
 */
#include "imageviews/palettes/FloatPalette.h"

#include <algorithm>
#include <memory>

#include "framework/application/Application.h"
#include "framework/objects/ObjectDeque.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "framework/views/Adorner.h"
#include "framework/views/WindowRoutines.h"
#include "platform/user/WindowManager.h"
#include "appframe/MenuManager.h"
#include "toolbox/EventPolling.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/PaletteRecord.h"
#include "toolbox/PortRegion.h"
#include "toolbox/ScreenDeviceUnderView.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewBuffer.h"
#include "imageviews/palettes/PaletteDrag.h"
#include "imageviews/palettes/PaletteModule.h"
#include "imageviews/palettes/PalettePanel.h"
#include "imageviews/palettes/PaletteTitle.h"

namespace {

constexpr int8_t kResizeAdornerPriority = 127;
// Content height of a collapsed palette, unless GetCollapsedHeight takes it from the title strip.
constexpr int16_t kCollapsedHeight = 15;
constexpr uint8_t kKoreanCharset = 129;
constexpr LONG kSizableStyleBit = 0x100;
constexpr LONG kMenuBoxStyleBit = 0x1;

// The frame is the parent of the port's window, or that window itself when it has no parent. Null
// while there is no port window, so callers test the result before they touch the style bits.
HWND FrameWindowOfPalette(const TWindow* window) {
  HWND port = window->PortWindow();
  if (port == nullptr) return nullptr;
  HWND parent = GetParent(port);
  return parent != nullptr ? parent : port;
}

}  // namespace

// The cast rests on the class ID being equal, so a view with another ID gives null, as a null view
// does.
TFloatPalette* AsFloatPalette(TView* view) {
  return view != nullptr && view->GetClassID() == kFloatPaletteClassID ? static_cast<TFloatPalette*>(view)
                                                                        : nullptr;
}

// Until a resizable panel comes forward and sets its own limits, the palette may be as large as
// the desktop. Points are (height, width).
TFloatPalette::TFloatPalette() {
  const ShortRect screen = GetDesktopPort() != nullptr ? GetDesktopPort()->portRect : ShortRect{};
  SetSizeLimits({0, 0}, {int16_t(screen.bottom - screen.top), int16_t(screen.right - screen.left)});
}

// Panels leave from the last to the first, so the front one stays put until it is last itself;
// removing the final panel selects index 0, which leaves no front. Each panel forgets this palette
// on the way, and the deque is empty when it is freed.
TFloatPalette::~TFloatPalette() {
  while (panels_ != nullptr && panels_->GetSize() > 0)
    RemovePanel(static_cast<TPalettePanel*>(panels_->Last()), false);
  if (panels_ != nullptr) panels_->Free();
  panels_ = nullptr;
  // The shared list holds plain pointers, so the palette has to take itself out before it is gone.
  if (listed_) {
    auto& list = FloatingPalettes();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

// ---------------------------------------------------------------------------
// Set-up

void TFloatPalette::FinishBuild(TBaseDocument* document) {
  TFloatWindow::FinishBuild(document);
  InitPalette();
}

// Panels are placed directly below the strip: with a strip whose bottom is at 15, the origin is
// (15, 0). A palette built without a strip puts them at (0, 0).
void TFloatPalette::InitPalette() {
  title_ = FindSubView(kPaletteTitleID);
  popout_ = FindSubView(kPalettePopoutID);
  if (title_ != nullptr) {
    const LongRect f = title_->GetFrame();
    panelOrigin_ = {int16_t(f.bottom), 0};
  } else {
    panelOrigin_ = {};
  }
  // The content is never erased before drawing.
  RemoveAdorners(kEraseAdornerKey, false);
  // The size as built, strip included. It serves as the full and the base size while no panel is
  // in front.
  const LongPoint size = GetSize();
  baseSize_ = {int16_t(size.v), int16_t(size.h)};
  shown_ = false;
  placed_ = false;
  hasSizeBox_ = FindAdorner(kResizeAdornerKey) != nullptr;
  // The caption keeps its zoom box; the panels' menus are in the popout
  // button, so the caption has no menu box.
  if (HWND frame = FrameWindowOfPalette(this)) {
    const LONG_PTR style = GetWindowLongPtr(frame, GWL_STYLE);
    if (style & kMenuBoxStyleBit) SetWindowLongPtr(frame, GWL_STYLE, style & ~LONG_PTR(kMenuBoxStyleBit));
  }
  // The flag keeps a second call from listing the palette twice; the destructor reads it too.
  if (!listed_) {
    FloatingPalettes().push_back(this);
    listed_ = true;
  }
}

// ---------------------------------------------------------------------------
// Handler operations

int32_t TFloatPalette::DoEvent(EventCode code, THandlerNode* source, void* data) {
  // The toggle means that a second event opens a collapsed palette again. The event still goes on
  // to the window class.
  if (code == kCollapsePaletteEvent) Zoom(kZoomCollapsed, true);
  return TFloatWindow::DoEvent(code, source, data);
}

int32_t TFloatPalette::DoMenuCommand(CommandNumber command) {
  // A palette's window does not take the Close command.
  return TCommandHandler::DoMenuCommand(command);
}

// Passes over the window class just as DoMenuCommand does, so menu set-up and command handling
// follow the same path.
void TFloatPalette::DoSetupMenus() { TCommandHandler::DoSetupMenus(); }

// Commands start at the active image view, so a palette in use does not cut the image off from
// them. Without an image the next handler takes them.
THandlerNode* TFloatPalette::GetCommandContext() {
  if (TRasterView* view = ActiveImageView()) return view;
  return GetNextHandler();
}

void TFloatPalette::Redraw(int16_t kind) {
  // An immediate update marks the frame as settled, and from then on WriteState saves it instead
  // of an empty rectangle.
  if (kind == kRedrawUpdateNow) placed_ = true;
  // A person sized the frame: the front panel's user size follows.
  if (kind == kRedrawInvalidate && !zooming_ && hasSizeBox_ && front_ != nullptr && front_->IsResizable()) {
    const LongPoint size = GetSize();
    // The user size covers the panel alone, so the origin comes off: a content 215 high under a
    // 15-high strip stores 200. Zoom raises zooming_ around its own SetFrame, or collapsing would
    // overwrite the size to return to.
    front_->SetUserSize({int16_t(size.v - panelOrigin_.v), int16_t(size.h - panelOrigin_.h)});
  }
  // ScreenChanged stores what it finds, so one change of screen forces one full redraw.
  if (ScreenChanged()) ForceRedraw();
  TFloatWindow::Redraw(kind);
}

// The buffers go first, while the window and its views are still whole.
void TFloatPalette::Close() {
  ReleaseViewBuffers(this);
  TFloatWindow::Close();
}

bool TFloatPalette::HandleMouseDown(LongPoint point, void* event, int32_t extra) {
  TPalettePanel* options = GetPaletteModuleHooks().toolOptionsPanel ? GetPaletteModuleHooks().toolOptionsPanel()
                                                                     : nullptr;
  // Edits in the options panel are applied before the press does anything else, unless that panel
  // is the front one here and the press may belong to it.
  if (front_ == nullptr || front_ != options) ApplyOptionsPanelEdits(this);
  // A press outside the content is a press in the caption: the palette drags.
  if (!GetExtent().ContainsPoint(point)) {
    // The point is relative to the content, while DragWindow works in screen coordinates.
    const LongPoint screen = point.Add(GetLocation());
    DragWindow({int16_t(screen.v), int16_t(screen.h)});
    return true;
  }
  return TFloatWindow::HandleMouseDown(point, event, extra);
}

void TFloatPalette::CloseAndFree() {
  // On quitting the flag keeps its value, so a state saved afterwards still records that the
  // palette was open.
  if (gApplication == nullptr || !gApplication->Quitting()) shown_ = false;
  if (GetPaletteModuleHooks().paletteClosing) GetPaletteModuleHooks().paletteClosing(this);
  TFloatWindow::CloseAndFree();
}

void TFloatPalette::ResizeWindow(LongPoint size) {
  TFloatWindow::ResizeWindow(size);
  if (front_ != nullptr) {
    // The size is read back because the window class may have settled on another one than was
    // asked for.
    const LongPoint now = GetSize();
    front_->SetUserSize({int16_t(now.v - panelOrigin_.v), int16_t(now.h - panelOrigin_.h)});
  }
}

void TFloatPalette::Select() { RaisePaletteWindowIfNeeded(this); }

void TFloatPalette::ZoomBoxClicked() {
  // Ctrl is tested first and wins when Alt is held as well.
  if (QueryControlKeyState())
    Zoom(kZoomBaseSize, true);
  else if (QueryAltKeyState())
    Zoom(kZoomCollapsed, true);
  else
    Zoom(kZoomFull, true);
}

// The strip and the popout button are live over their whole area while shown; elsewhere the front
// panel decides, in its own coordinates.
bool TFloatPalette::IsLivePoint(LongPoint point) {
  for (TView* header : {title_, popout_}) {
    if (header != nullptr && header->IsShown() && header->IsPointInside(header->SuperToLocalPoint(point)))
      return true;
  }
  return front_ != nullptr && front_->IsLivePoint(front_->SuperToLocalPoint(point));
}

// Ask this before AddPanel, which appends without looking at the count. A palette without a title
// strip takes no panels.
bool TFloatPalette::CanAcceptPanel() const {
  return title_ != nullptr && (panels_ == nullptr || panels_->GetSize() < kMaximumPanelsPerPalette);
}

// With a resizable front panel the width grows to the largest minimum width among all tabs: a
// front panel of 180 beside one that needs 200 gives 200. The origin is added at the end, but not
// to baseSize_, which already includes the strip.
void TFloatPalette::GetFullContentSize(ShortPoint& size) {
  if (front_ == nullptr) {
    size = baseSize_;
    return;
  }
  front_->GetBaseSize(size);
  if (front_->IsResizable() && panels_ != nullptr) {
    panels_->Each([&](TBaseObject* o) {
      size.h = std::max(size.h, static_cast<TPalettePanel*>(o)->MinimumSize().h);
    });
  }
  size = size.Add(panelOrigin_);
}

int16_t TFloatPalette::GetCollapsedHeight() {
  // On a Korean system the strip shows its whole text.
  if (title_ != nullptr && GetSystemFontCharset() == kKoreanCharset) return int16_t(title_->GetSize().v - 1);
  return kCollapsedHeight;
}

// A panel that returns 0 has no compact form, and the result equals the collapsed height.
// Otherwise one extra pixel is added: 15 + 20 + 1 = 36 for a panel that asks for 20.
int16_t TFloatPalette::GetCompactHeight() {
  const int16_t n = front_ != nullptr ? front_->GetCompactHeight() : 0;
  return n == 0 ? GetCollapsedHeight() : int16_t(GetCollapsedHeight() + n + 1);
}

// ---------------------------------------------------------------------------
// Panels

int16_t TFloatPalette::PanelCount() const { return panels_ != nullptr ? int16_t(panels_->GetSize()) : 0; }

// Index 0 and indexes past the end give null; SelectPanelAt relies on this to leave the palette
// without a front panel.
TPalettePanel* TFloatPalette::GetPanel(int16_t index) const {
  if (panels_ == nullptr || index < 1 || index > panels_->GetSize()) return nullptr;
  return static_cast<TPalettePanel*>(panels_->At(index));
}

int16_t TFloatPalette::IndexOfPanel(const TPalettePanel* panel) const {
  return panels_ != nullptr && panel != nullptr ? int16_t(panels_->IndexOf(panel)) : 0;
}

// A panel that is not selected joins only the deque and becomes a subview when its tab first comes
// forward. The back pointer is set before the selection, so the panel knows its palette by the
// time it is shown.
void TFloatPalette::AddPanel(TPalettePanel* panel, bool select, bool redraw) {
  if (panels_ == nullptr) panels_ = NewObjectDeque();
  PlaceAtPanelOrigin(panel);
  panels_->Append(panel);
  panel->SetPalette(this);
  if (select)
    SelectPanelAt(int16_t(panels_->GetSize()), redraw);
  else
    InvalidateTitle();
}

void TFloatPalette::ReplacePanel(TPalettePanel* panel, TPalettePanel* replacement, bool redraw) {
  const int16_t i = IndexOfPanel(panel);
  if (i == 0 || replacement == nullptr || replacement == panel) return;
  PlaceAtPanelOrigin(replacement);
  panels_->AtPut(i, replacement);
  panel->SetPalette(nullptr);
  replacement->SetPalette(this);
  if (i == frontIndex_) {
    // The front panel leaves as when another tab comes forward.
    frontIndex_ = 0;
    // The index was cleared because SelectPanelAt returns at once when asked for the current one.
    // front_ still holds the old panel, which the call then takes down.
    SelectPanelAt(i, redraw);
  } else {
    replacement->SetShown(false, false);
    InvalidateTitle();
  }
}

// Takes the panel out of the palette without freeing it; a panel that is not in this palette is
// ignored.
void TFloatPalette::RemovePanel(TPalettePanel* panel, bool redraw) {
  const int16_t i = IndexOfPanel(panel);
  if (i == 0) return;
  if (i < frontIndex_) {
    --frontIndex_;
  } else if (i == frontIndex_) {
    // The next tab takes over, or the previous one if the last tab goes. Removing 2 of 3 selects
    // 3, and the index then drops to 2, where that panel stands after the deletion. Removing the
    // only panel selects 0, meaning none.
    if (i < PanelCount()) {
      SelectPanelAt(int16_t(i + 1), false);
      --frontIndex_;
    } else {
      SelectPanelAt(int16_t(i - 1), false);
    }
  }
  // The deletion comes after the selection, which looks panels up by their old numbers.
  panels_->DeleteAt(i);
  panel->SetPalette(nullptr);
  if (redraw) {
    ForceRedraw();
    UpdateNow();
  }
}

void TFloatPalette::ShowPanel(TPalettePanel* panel, bool redraw) {
  if (const int16_t i = IndexOfPanel(panel); i != 0) SelectPanelAt(i, redraw);
}

void TFloatPalette::PlaceAtPanelOrigin(TView* view) {
  if (view != nullptr) view->SetLocation({panelOrigin_.v, panelOrigin_.h}, false);
}

// Brings the panel at a 1-based index forward; an index without a panel leaves none in front. The
// old panel is taken down completely before the new one is sized, and the window's frame is set
// before the new panel is added to it.
void TFloatPalette::SelectPanelAt(int16_t index, bool redraw) {
  if (index == frontIndex_) return;
  frontIndex_ = index;
  TPalettePanel* old = front_;
  TPalettePanel* next = GetPanel(index);
  const bool visible = IsShown();
  // The old panel's place is erased at once, so that no stale pixels wait
  // for the next paint.
  if (visible && old != nullptr && next != nullptr) old->EraseNow();
  if (old != nullptr) {
    old->SetShown(false, false);
    if (visible) old->ActivateSubviews(false);
    // A panel behind another tab keeps no drawing buffers.
    ReleaseViewBuffers(old);
    RemoveSubview(old);
    // The target may lie inside the panel just removed, so the palette takes it over.
    SetTargetView(this);
  }
  // Between two resizable panels the size carries over, so changing tabs does not make the window
  // jump unless the limits demand it: from a panel 300 high to one with limits 100 to 250 gives
  // 250. The inner max keeps the bounds in order, as std::clamp requires. The user size is handed
  // on too.
  if (old != nullptr && next != nullptr && old->IsResizable() && next->IsResizable()) {
    const LongPoint was = old->GetSize();
    const ShortPoint lo = next->MinimumSize(), hi = next->MaximumSize();
    next->ResizeTo({std::clamp<int32_t>(was.v, lo.v, std::max(lo.v, hi.v)),
                    std::clamp<int32_t>(was.h, lo.h, std::max(lo.h, hi.h))},
                   false);
    next->SetUserSize(old->UserSize());
  }
  if (next != nullptr) {
    // A height below 1 means the panel has no size yet. A resizable one starts at its user size,
    // any other at its base size.
    if (next->GetSize().v < 1) {
      ShortPoint size = next->UserSize();
      if (!next->IsResizable()) next->GetBaseSize(size);
      next->ResizeTo({size.v, size.h}, false);
    }
    const LongPoint at = GetLocation();
    const LongPoint panelSize = next->GetSize();
    // The top left corner stays where it is; only the size follows the new panel, until the fit to
    // the screen moves or shrinks the result.
    const LongRect wanted{at.v, at.h, at.v + panelOrigin_.v + panelSize.v, at.h + panelOrigin_.h + panelSize.h};
    SetHasSizeBox(next->IsResizable());
    if (next->IsResizable()) {
      const ShortPoint lo = next->MinimumSize(), hi = next->MaximumSize();
      SetSizeLimits(lo.Add(panelOrigin_), hi);
    }
    const LongRect fitted = FitFrameToScreen(GetFrame(), wanted);
    SetFrame(fitted, false);
    PlaceAtPanelOrigin(next);
    AddSubview(next);
    next->SetShown(true, false);
    EnablePopout(next->PopoutMenu() != 0);
    if (visible) next->ActivateSubviews(true);
    CountedString title;
    next->GetTitle(title);
    SetTitle(title);
    if (GetZoomState() <= kZoomCompact) SetHasSizeBox(false);
  }
  front_ = next;
  if (redraw) {
    ForceRedraw();
    UpdateNow();
  }
  MarkMenusChanged();
}

// Without a title strip only the button's enabled state changes; with one, the button is also
// shown or hidden and the strip is fitted to it.
void TFloatPalette::EnablePopout(bool enabled) {
  if (popout_ == nullptr) return;
  popout_->SetEnabledAndRedraw(enabled, true);
  if (title_ == nullptr) return;
  // The strip reaches to the button, or over its place when it is off.
  const LongRect strip = title_->GetFrame();
  const LongRect button = popout_->GetFrame();
  // With a button from 180 to 195, the strip ends at 180 while the button is on and at 195 while
  // it is off.
  const int32_t right = enabled ? button.left : button.right;
  if (strip.right != right) title_->SetFrame({strip.top, strip.left, strip.bottom, right}, true);
  popout_->SetShown(enabled, true);
}

void TFloatPalette::InvalidateTitle() {
  if (title_ != nullptr) title_->ForceRedraw();
}

// Works from the panel outwards: a panel that changed its own size calls for a window to match,
// and the new size becomes its user size.
void TFloatPalette::FitToFrontPanel(bool redraw) {
  if (front_ == nullptr) return;
  const LongPoint at = GetLocation();
  const LongPoint size = front_->GetSize();
  SetFrame({at.v, at.h, at.v + panelOrigin_.v + size.v, at.h + std::max<int32_t>(panelOrigin_.h + size.h, 0)},
           redraw);
  front_->SetUserSize({int16_t(size.v), int16_t(size.h)});
  if (redraw) UpdateNow();
}

void TFloatPalette::SetHasSizeBox(bool on) {
  hasSizeBox_ = on;
  // The adorner is removed first in either case, so repeated calls do not stack several of them.
  RemoveAdorners(kResizeAdornerKey, false);
  if (on) AddAdorner(SharedAdorner(kResizeAdornerKey), kResizeAdornerPriority, false);
  // The frame can be sized (its caption bar shows the sizing edges) only
  // while the palette has a size box.
  if (HWND frame = FrameWindowOfPalette(this)) {
    const LONG_PTR bits = kSizableStyleBit | WS_THICKFRAME;
    const LONG_PTR style = GetWindowLongPtr(frame, GWL_STYLE);
    const LONG_PTR wanted = on ? (style | bits) : (style & ~bits);
    if (wanted != style) SetWindowLongPtr(frame, GWL_STYLE, wanted);
  }
}

// ---------------------------------------------------------------------------
// Frames and zooming

LongRect TFloatPalette::OuterFrame() const { return OuterOf(GetFrame()); }

// Turns a content frame into the frame with caption and borders. ClientInset is the part above and
// to the left, FrameExtra the sum of both sides: with 20 and 24, a content from 100 to 300 becomes
// 80 to 304.
LongRect TFloatPalette::OuterOf(const LongRect& contentFrame) const {
  LongRect r = contentFrame;
  const ShortPoint inset = ClientInset(), extra = FrameExtra();
  r.top -= inset.v;
  r.left -= inset.h;
  r.bottom += extra.v - inset.v;
  r.right += extra.h - inset.h;
  return r;
}

ShortRect TFloatPalette::ScreenArea(const LongRect& contentFrame) const {
  ShortRect bounds;
  FindLargestScreenDevice(OuterOf(contentFrame).ToShortRect(), bounds);
  return bounds;
}

// `current` picks the screen, `wanted` gives the place and size. Shifting the area by the inset
// lets content corners be compared directly while height and width count the borders. On a screen
// from 0 to 1000 with inset 20 and extra 24, a wanted 900 to 1100 becomes 796 to 996, whose outer
// frame ends exactly at 1000.
LongRect TFloatPalette::FitFrameToScreen(const LongRect& current, const LongRect& wanted) {
  ShortRect area = ScreenArea(current);
  const ShortPoint inset = ClientInset(), extra = FrameExtra();
  area.Offset(inset);
  const int32_t width = std::min<int32_t>(wanted.right - wanted.left + extra.h, area.right - area.left);
  const int32_t height = std::min<int32_t>(wanted.bottom - wanted.top + extra.v, area.bottom - area.top);
  LongRect r;
  r.top = std::clamp<int32_t>(wanted.top, area.top, std::max<int32_t>(area.top, area.bottom - height));
  r.left = std::clamp<int32_t>(wanted.left, area.left, std::max<int32_t>(area.left, area.right - width));
  r.bottom = r.top + height - extra.v;
  r.right = r.left + width - extra.h;
  return r;
}

LongRect TFloatPalette::GetFullFrame() {
  ShortPoint size;
  GetFullContentSize(size);
  const LongPoint at = GetLocation();
  return FitFrameToScreen(GetFrame(), {at.v, at.h, at.v + size.v, at.h + size.h});
}

// Nothing is stored: the state follows from the present size, and all but the user size need the
// full width. If the front panel has no compact form, a collapsed palette matches the compact test
// first; Zoom corrects for that.
int16_t TFloatPalette::GetZoomState() {
  const LongRect full = GetFullFrame();
  const LongPoint size = GetSize();
  const int32_t fullWidth = full.right - full.left, fullHeight = full.bottom - full.top;
  if (size.h == fullWidth && size.v == fullHeight) return kZoomFull;
  if (size.h == fullWidth && size.v == GetCompactHeight()) return kZoomCompact;
  if (size.h == fullWidth && size.v == GetCollapsedHeight()) return kZoomCollapsed;
  return kZoomUserSize;
}

// Works out which size is really meant, then sets the frame. `toggle` makes a request for the
// present state go to another one.
void TFloatPalette::Zoom(int16_t kind, bool toggle) {
  int16_t state = GetZoomState();
  const LongRect full = GetFullFrame();
  LongRect r = full;
  const bool compactIsCollapsed = GetCompactHeight() == GetCollapsedHeight();
  if (compactIsCollapsed) {
    if (state == kZoomCompact) state = kZoomCollapsed;
    if (kind == kZoomCompact) kind = kZoomCollapsed;
  }
  // A collapsed palette opens to the size it had before, not to the full size.
  if (state == kZoomCollapsed && kind == kZoomFull) kind = kZoomUserSize;
  if (toggle && kind <= kZoomUserSize) {
    // Repeated clicks on the zoom box go from user size to full, then to compact, or to collapsed
    // if there is no compact form. From collapsed the next click asks for the user size.
    if (kind == kZoomFull && GetFrame() == full)
      kind = kZoomCompact;
    else if (kind == kZoomUserSize && state == kZoomUserSize)
      kind = kZoomCompact;
    else if ((kind == kZoomCollapsed || kind == kZoomCompact) && state == kind)
      kind = kZoomUserSize;
    if (compactIsCollapsed && kind == kZoomCompact) kind = kZoomCollapsed;
  }
  const LongPoint at = GetLocation();
  const ShortPoint origin = panelOrigin_;
  switch (kind) {
    case kZoomCollapsed: r.bottom = r.top + GetCollapsedHeight(); break;
    case kZoomCompact: r.bottom = r.top + GetCompactHeight(); break;
    case kZoomFull:
      // The full size becomes the user size, so a palette collapsed from here opens to it again.
      if (front_ != nullptr)
        front_->SetUserSize({int16_t(full.bottom - full.top - origin.v), int16_t(full.right - full.left - origin.h)});
      break;
    case kZoomUserSize:
      // Without a stored user size the full frame set above stays in force.
      if (front_ != nullptr && !(front_->UserSize() == ShortPoint{})) {
        const ShortPoint user = front_->UserSize();
        r = {at.v, at.h, at.v + user.v + origin.v, at.h + user.h + origin.h};
      }
      break;
    case kZoomBaseSize:
      if (front_ != nullptr) {
        const ShortPoint base = front_->BaseSizeField();
        r = {at.v, at.h, at.v + base.v + origin.v, at.h + base.h + origin.h};
      } else {
        r = {at.v, at.h, at.v + baseSize_.v, at.h + baseSize_.h};
      }
      break;
    default: break;
  }
  // A collapsed or compact palette cannot be sized by its frame, even if its panel is resizable.
  const bool sizeBox = front_ != nullptr && front_->IsResizable() && kind >= kZoomFull;
  SetHasSizeBox(sizeBox);
  r = FitFrameToScreen(GetFrame(), r);
  if (r != GetFrame()) {
    // Redraw reads this flag while SetFrame runs; the destructor clears it on every way out of the
    // block.
    struct Zooming {
      bool& flag;
      ~Zooming() { flag = false; }
    } zooming{zooming_ = true};
    SetFrame(r, true);
  }
}

void TFloatPalette::ToggleShown() {
  if (IsShown()) {
    SetShown(false, true);
    shown_ = false;
    return;
  }
  // A palette no higher than its strip would open with no panel visible, so it gets its user size
  // first. The move onto the screen comes next, while the window is still hidden.
  if (GetSize().v <= panelOrigin_.v) Resize(kZoomUserSize);
  KeepOnScreen();
  Open();
  Select();
  shown_ = true;
  placed_ = true;
}

void TFloatPalette::OpenAndSelect() {
  Open();
  Select();
  shown_ = true;
  placed_ = true;
}

void TFloatPalette::KeepOnScreen() {
  // The area is drawn in by 2 pixels and then by the caption and borders, so content frames can be
  // compared with it: 0 to 1000 with inset 20 and extra 24 becomes 22 to 994.
  ShortRect area = ScreenArea(GetFrame());
  InsetShortRect(area, 2, 2);
  const ShortPoint inset = ClientInset(), extra = FrameExtra();
  area.top = int16_t(area.top + inset.v);
  area.left = int16_t(area.left + inset.h);
  area.bottom = int16_t(area.bottom - (extra.v - inset.v));
  area.right = int16_t(area.right - (extra.h - inset.h));
  const LongRect frame = GetFrame();
  const LongRect a = LongRect::FromShortRect(area);
  // A palette that shows even one pixel on the screen stays where it is.
  if (frame.top < a.bottom && a.top < frame.bottom && frame.left < a.right && a.left < frame.right) return;
  // Each axis moves by the least that brings the frame in, and the size stays: against 22 to 994,
  // a frame from 1100 to 1300 moves by -306 to 794 to 994.
  int32_t dv = std::max<int32_t>(a.top - frame.top, 0);
  if (dv == 0) dv = std::min<int32_t>(a.bottom - frame.bottom, 0);
  int32_t dh = std::max<int32_t>(a.left - frame.left, 0);
  if (dh == 0) dh = std::min<int32_t>(a.right - frame.right, 0);
  SetFrame(frame.OffsetCopy({dv, dh}), false);
  CancelCentring();
}

// Compares the screen under the palette with the one seen last and stores the new one, so a second
// call without a change answers false. No screen counts as null, depth 0 and no colour.
bool TFloatPalette::ScreenChanged() {
  ShortRect bounds;
  const auto device = FindLargestScreenDevice(OuterFrame().ToShortRect(), bounds);
  const void* ref = device ? device->device : nullptr;
  const int16_t depth = device ? device->pixelDepth : 0;
  const bool flag = device ? device->colorCapable : false;
  if (ref != screenDevice_ || depth != screenDepth_ || flag != screenFlag_) {
    screenDevice_ = ref;
    screenDepth_ = depth;
    screenFlag_ = flag;
    screenBounds_ = bounds;
    return true;
  }
  if (bounds != screenBounds_) {
    screenBounds_ = bounds;
    return true;
  }
  return false;
}

void TFloatPalette::RealizeStandardPalette() {
  if (!IsShown() || GetDrawingPort() == nullptr) return;
  // The record is made for the call and let go after it.
  std::unique_ptr<PaletteRecord, void (*)(PaletteRecord*)> standard(GetStandardPaletteRecordById(1000),
                                                                     DisposePaletteRecord);
  if (standard != nullptr) {
    SetPortPalette(GetDrawingPort(), standard.get());
    // The port lets go of the record before it is disposed of at the end of the function.
    SetPortPalette(GetDrawingPort(), nullptr);
  }
}

// ---------------------------------------------------------------------------
// Saved state

void TFloatPalette::WriteState(TStreamWriter* stream) {
  if (stream == nullptr) return;
  // The layout is the front panel's identifier, the panel count, an identifier for each panel, the
  // shown byte and the frame. Three panels take 4 + 2 + 12 + 1 + 8 = 27 bytes. ReadState has to be
  // changed together with this order.
  stream->WriteLong(int32_t(front_ != nullptr ? front_->Identifier() : kNoFourCC));
  const int16_t count = PanelCount();
  stream->WriteShort(count);
  for (int16_t i = 1; i <= count; ++i) stream->WriteLong(int32_t(GetPanel(i)->Identifier()));
  stream->WriteByte(shown_ ? 1 : 0);
  // A palette that was not placed yet saves an empty rectangle, so its provisional frame is not
  // taken for a chosen one.
  const ShortRect frame = placed_ ? GetFrame().ToShortRect() : ShortRect{};
  stream->WriteRect(frame);
}

void TFloatPalette::ReadState(TStreamReader* stream) {
  if (stream == nullptr) return;
  // The reads follow WriteState field by field and leave the stream just behind the record; the
  // values themselves are not applied here.
  stream->ReadLong();
  const int16_t count = stream->ReadShort();
  for (int16_t i = 0; i < count; ++i) stream->ReadLong();
  stream->ReadByte();
  for (int i = 0; i < 4; ++i) stream->ReadShort();
  ForceRedraw();
}

// The point is in screen coordinates. Only an outline moves during the drag, and the window
// follows once at the end. With Alt held nothing is dragged.
void TFloatPalette::DragWindow(ShortPoint point) {
  if (QueryAltKeyState()) return;
  // The struct disposes of the region on each return below.
  struct Outline {
    PortRegion* region;
    ~Outline() { DisposePortRegion(region); }
  } outline{NewWindowOutlineRegion(this)};
  const DragResult result = DragOutline(this, point, outline.region, nullptr, false, false, false);
  // A cancelled drag and one that ends where it began both leave the frame and placed_ untouched.
  if (result.offset == kNoOffset || result.offset == ShortPoint{}) return;
  const LongRect frame = GetFrame().OffsetCopy({result.offset.v, result.offset.h});
  SetFrame(frame, false);
  CancelCentring();
  placed_ = true;
}
