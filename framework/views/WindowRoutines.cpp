/*
 * Ties a window view to the Win32 windows behind it and keeps their geometry in step.
 * MoveViewFrameWindow carries a rectangle out to the frame window, while SyncViewPortToFrame reads
 * the extent back through GetViewFrameExtent into the view and its drawing port. The other
 * routines find parent windows and default buttons and order windows front to back. Window
 * services are optional callbacks, tested before each call.
 */
#include "framework/views/WindowRoutines.h"

#include <algorithm>

#include "framework/views/SubviewIterator.h"
#include "framework/views/Window.h"
#include "framework/views/WindowServices.h"
#include "platform/user/Message.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/PortRegion.h"

namespace {
constexpr FourCharCode kPushButtonClass = FourCC("butn");
constexpr LONG kDefaultButtonStyle = 0x1;  // BS_DEFPUSHBUTTON
constexpr int kPeerBarAllowance = 15;
constexpr LONG kPrivateActivateStyle = 0x20;
bool gPlacingWindow = false;
}  // namespace

bool IsPlacingWindow() { return gPlacingWindow; }

// The rectangle comes in the coordinates of the view's superview. Superviews below the window add
// their locations; the window's own is left out because it is a screen position. With superviews
// at 10 and 5 across, a left edge of 3 becomes 18.
TWindow* FrameToWindowClient(TView* view, LongRect& rect) {
  TWindow* window = view->GetWindow();
  for (TView* s = view->GetSuperview(); s != nullptr && s != window; s = s->GetSuperview())
    rect.Offset(s->GetLocation());
  return window;
}

HWND GetControlParentWindow(TView* view) {
  TWindow* window = view != nullptr ? view->GetWindow() : nullptr;
  if (HWND port = window != nullptr ? window->PortWindow() : nullptr) return GetParent(port);
  const WindowServices& services = GetWindowServices();
  return services.controlHoldingWindow ? services.controlHoldingWindow() : nullptr;
}

TView* FindDefaultButton(TView* view) {
  if (view == nullptr) return nullptr;
  // A view is tested before its subviews, depth first, so the first match wins. A button without a
  // window handle has no style to read and is passed over.
  if (view->GetClassID() == kPushButtonClass && view->GetWindowHandle() != nullptr &&
      (GetWindowLong(static_cast<HWND>(view->GetWindowHandle()), GWL_STYLE) & kDefaultButtonStyle))
    return view;
  TSubviewIterator it(view);
  for (TView* sub = it.FirstView(); it.More(); sub = it.NextView())
    if (TView* found = FindDefaultButton(sub)) return found;
  return nullptr;
}

HWND FindDefaultButtonWindow(TView* view) {
  TView* button = FindDefaultButton(view);
  return button != nullptr ? static_cast<HWND>(button->GetWindowHandle()) : nullptr;
}

void SyncViewScreenOrigin(TWindow* view) {
  HWND window = view->PortWindow();
  if (window == nullptr) return;
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  // Points are given vertical first, so y goes ahead of x.
  view->SetLocation({origin.y, origin.x}, false);
}

void UpdatePortWindowRegion(TWindow* window) {
  DrawingPort* port = window->GetDrawingPort();
  if (port == nullptr || port->pixels == nullptr || port->pixels->window == nullptr) return;
  const WindowServices& services = GetWindowServices();
  // The peer's window is measured when there is one, the port's own otherwise. The region is in
  // screen coordinates, as GetWindowRect returns them.
  HWND w = window->Peer() != nullptr && services.peerWindow ? services.peerWindow(window->Peer())
                                                           : port->pixels->window;
  if (w == nullptr) w = port->pixels->window;
  RECT r{};
  GetWindowRect(w, &r);
  if (port->firstExtraRegion != nullptr)
    SetPortRegionToRect(port->firstExtraRegion, {int16_t(r.top), int16_t(r.left), int16_t(r.bottom),
                                                 int16_t(r.right)});
}

void GetViewFrameExtent(TWindow* view, int32_t& width, int32_t& height) {
  width = height = 0;
  HWND window = view->PortWindow();
  if (window == nullptr) return;
  RECT r{};
  GetWindowRect(window, &r);
  width = r.right - r.left;
  height = r.bottom - r.top;
  const WindowServices& services = GetWindowServices();
  if (view->Peer() != nullptr && services.peerHasScrollBar) {
    // A bar of index 0 adds to the width, one of index 1 to the height. A 300 by 200 window with
    // both bars and 4 rows held gives 315 by 211.
    if (services.peerHasScrollBar(view->Peer(), 0)) width += kPeerBarAllowance;
    // Rows of the bar's strip that the content window holds already (a box
    // beside the bar) count in its room.
    const int held = services.peerBoxRoomHeight ? services.peerBoxRoomHeight(view->Peer()) : 0;
    if (services.peerHasScrollBar(view->Peer(), 1)) height += kPeerBarAllowance - held;
  }
}

void MoveViewFrameWindow(TWindow* view, int32_t left, int32_t top, int32_t width, int32_t height) {
  HWND window = view->PortWindow();
  if (window == nullptr) return;
  HWND frame = GetParent(window);
  if (frame == nullptr) frame = window;
  const WindowServices& services = GetWindowServices();
  const bool documentWindow = view->PeerKind() == 1;
  HWND mdiClient = services.mdiClient ? services.mdiClient() : nullptr;
  // SendMessage returns only once the restore is handled, so this has to come before the insets
  // are read and the frame is placed.
  if (documentWindow && mdiClient != nullptr && (IsZoomed(frame) || IsIconic(frame)))
    SendMessage(mdiClient, WM_MDIRESTORE, WPARAM(frame), 0);
  POINT inset{0, 0}, extra{0, 0};
  if (services.getWindowFrameInsets) services.getWindowFrameInsets(frame, &inset, &extra);
  left -= inset.x;
  top -= inset.y;
  width += extra.x;
  height += extra.y;
  if (documentWindow) {
    WindowPeerRef peer = view->Peer();
    const int allowance = std::min(GetSystemMetrics(SM_CYHSCROLL), GetSystemMetrics(SM_CYVSCROLL));
    if (services.peerHasScrollBar && services.peerHasScrollBar(peer, 0)) {
      // Takes off the allowance that GetViewFrameExtent adds and, if the bar is visible, puts the
      // system's bar thickness in its place. With a thickness of 17, a width of 315 becomes 317;
      // with the bar hidden it becomes 300.
      width -= kPeerBarAllowance;
      if (services.peerScrollBarVisible && services.peerScrollBarVisible(peer, 0)) width += allowance;
    }
    if (services.peerHasScrollBar && services.peerHasScrollBar(peer, 1)) {
      height -= kPeerBarAllowance;
      if (services.peerScrollBarVisible && services.peerScrollBarVisible(peer, 1)) height += allowance;
    }
    if (mdiClient != nullptr) {
      // SetWindowPos places a child window in its parent's client coordinates, so the screen
      // position is converted first.
      POINT p{left, top};
      ScreenToClient(mdiClient, &p);
      left = p.x;
      top = p.y;
    }
  }
  // Only the frame's and the document windows' peers keep a rectangle to go
  // back to after a full-screen layout: no other window is restored first.
  const bool wasPlacing = gPlacingWindow;
  gPlacingWindow = false;
  SetWindowPos(frame, nullptr, left, top, width, height, SWP_NOACTIVATE | SWP_NOZORDER);
  gPlacingWindow = wasPlacing;
  if (documentWindow || (GetWindowLong(frame, GWL_STYLE) & kPrivateActivateStyle))
    InvalidateRect(frame, nullptr, TRUE);
  UpdatePortWindowRegion(view);
}

void SyncViewPortToFrame(TWindow* view) {
  view->FocusDrawing();
  int32_t width = 0, height = 0;
  GetViewFrameExtent(view, width, height);
  if (view->PeerKind() == 1) {
    view->SetSizeDirect({height, width}, false);
  } else if (IsPlacingWindow()) {
    view->ResizeWindow({height, width});
  } else {
    view->SetSizeDirect({height, width}, true);
  }
  DrawingPort* port = view->GetDrawingPort();
  if (port == nullptr) return;
  // The port keeps its top left corner and only the far edges move. The visible region must
  // follow, or drawing would stay cut to the old size.
  port->portRect.bottom = int16_t(port->portRect.top + height);
  port->portRect.right = int16_t(port->portRect.left + width);
  SetPortRegionToRect(port->visibleRegion, port->portRect);
  if (port->pixels != nullptr) {
    port->pixels->bounds = {0, 0, int16_t(height), int16_t(width)};
    // One bit per pixel, rounded up to whole bytes and then to an even count: 16 pixels give 2
    // bytes, 17 give 4. The flag shares the word with the count.
    port->pixels->rowBytes = uint16_t((((width + 7) / 8) + 1) & ~1) | kPixelRecordFlag;
  }
  if (GetCurrentPort() == port) ApplyPortClip(port, nullptr);
  UpdatePortWindowRegion(view);
}

namespace {

void PlaceOnTop(HWND window) {
  // The flags keep position, size and activation as they are, so the zeros are ignored.
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

HWND ViewPortWindow(TView* view) {
  TWindow* window = view != nullptr ? view->GetWindow() : nullptr;
  return window != nullptr ? window->PortWindow() : nullptr;
}

}  // namespace

void BringFrameWindowForward(TView* view) {
  HWND port = ViewPortWindow(view);
  if (port == nullptr) return;
  if (HWND parent = GetParent(port)) PlaceOnTop(parent);
}

void RaisePaletteWindowIfNeeded(TView* view) {
  HWND port = ViewPortWindow(view);
  if (port == nullptr) return;
  const WindowServices& services = GetWindowServices();
  const bool clueCard = services.clueCardOpen && services.clueCardOpen();
  const int modalLevel = services.modalLevel ? services.modalLevel() : 0;
  HWND modal = services.modalDialogWindow ? services.modalDialogWindow() : nullptr;
  HWND frame = services.mainFrame ? services.mainFrame() : nullptr;
  // The palette's frame rises unless a modal dialog other than the main frame is up and no clue
  // card is open; then the dialog goes on top instead.
  if (clueCard || modalLevel < 1 || modal == nullptr || modal == frame) {
    if (HWND parent = GetParent(port)) PlaceOnTop(parent);
  } else {
    PlaceOnTop(modal);
  }
}

void CallViewSlot74(TWindow* window) {
  if (window != nullptr) window->CloseAndFree();
}

bool IsDocumentWindowPort(const DrawingPort* port) {
  if (port == nullptr || port->unlisted != 0) return false;
  // Unlisted ports are turned away before ownerWindow is read. The cast takes it to be a TWindow,
  // with no check at run time.
  const auto* window = static_cast<const TWindow*>(port->ownerWindow);
  return window != nullptr && window->PeerKind() == 1;
}
