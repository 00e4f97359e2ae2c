// The application frame's answers to what framework windows ask of their peers: making
// the peer and its Win32 windows, its scroll bars and limits, the window
// under a point, the active window, and what the peers ask of their views in
// turn (moves, closing, activation, scroll bars).
#include <algorithm>

#include "framework/application/Application.h"
#include "framework/views/Window.h"
#include "framework/views/WindowRoutines.h"
#include "framework/views/WindowServices.h"
#include "platform/user/MessageBox.h"
#include "platform/user/Mdi.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "appframe/CommandEntry.h"
#include "appframe/FrameworkWindowPeer.h"
#include "appframe/InputPlumbing.h"
#include "appframe/MainFrame.h"
#include "appframe/MessageLoop.h"
#include "appframe/ModalDialog.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFrameServices.h"
#include "toolbox/CursorState.h"
#include "toolbox/PortServices.h"

namespace {

// These two record kinds pick the peer's constructor and become peer kinds 1 and 2. Any other kind
// is handed on unchanged in a WindowCreationRecord.
constexpr int16_t kDocumentWindowKind = 1000;
constexpr int16_t kFloatingWindowKind = 2000;

FrameworkWindowPeer* PeerOf(WindowPeerRef peer) { return static_cast<FrameworkWindowPeer*>(peer); }

// Climbs from any window, such as a control inside a dialog, to the framework window around it. A
// content window has a peer of another class, so its cast fails and the climb goes on to its
// parent. The result is null when the peer found has no TWindow as its view.
TWindow* WindowObjectOf(HWND window) {
  for (HWND w = window; w != nullptr; w = GetParent(w)) {
    if (!IsFrameworkPeerWindow(w)) {
      // The climb must end at the first window that is not a child, because GetParent of a popup
      // returns its owner, which would lead into an unrelated window.
      if (!(GetWindowLongPtr(w, GWL_STYLE) & WS_CHILD)) break;
      continue;
    }
    if (auto* peer = dynamic_cast<FrameworkWindowPeer*>(PeerOfWindow(w)))
      return dynamic_cast<TWindow*>(peer->View());
    if (!(GetWindowLongPtr(w, GWL_STYLE) & WS_CHILD)) break;
  }
  return nullptr;
}

// The inset is the distance from the outer corner to the client corner, and the extra is all that
// the borders and caption add to the size. An outer size of 200 by 150 with a client area of 192
// by 123 starting 4 right and 23 down gives inset (4, 23) and extra (8, 27).
void FrameInsets(HWND frame, POINT* inset, POINT* extra) {
  RECT outer{}, client{};
  GetWindowRect(frame, &outer);
  GetClientRect(frame, &client);
  POINT origin{0, 0};
  ClientToScreen(frame, &origin);
  *inset = {origin.x - outer.left, origin.y - outer.top};
  *extra = {(outer.right - outer.left) - client.right, (outer.bottom - outer.top) - client.bottom};
}

// Puts the frame so that its client area covers the record's frame (screen).
void PlaceFrame(FrameworkWindowPeer* peer, const RECT& frame) {
  HWND window = peer->Window();
  POINT inset{}, extra{};
  // The insets are measured on the live window, so it must already exist with its final style.
  FrameInsets(window, &inset, &extra);
  POINT topLeft{frame.left - inset.x, frame.top - inset.y};
  // SetWindowPos takes screen coordinates for a top-level window but the parent's client
  // coordinates for a child, which a document window is in the MDI client.
  if (GetWindowLongPtr(window, GWL_STYLE) & WS_CHILD) ScreenToClient(GetParent(window), &topLeft);
  SetWindowPos(window, nullptr, topLeft.x, topLeft.y, (frame.right - frame.left) + extra.x,
               (frame.bottom - frame.top) + extra.y, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The document windows front to back are the MDI client's children in their
// stacking order.
FrameworkWindowPeer* DocumentPeerOf(HWND window) {
  auto* peer = dynamic_cast<FrameworkWindowPeer*>(PeerOfWindow(window));
  return peer != nullptr && peer->Kind() == 1 ? peer : nullptr;
}

FrameworkWindowPeer* FirstDocumentPeerInFront() {
  HWND client = GetMdiClientWindow();
  // GW_CHILD gives the child at the top of the stacking order and GW_HWNDNEXT the one behind it.
  // Children that are not document peers are passed over.
  for (HWND w = client != nullptr ? GetWindow(client, GW_CHILD) : nullptr; w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
    if (FrameworkWindowPeer* peer = DocumentPeerOf(w)) return peer;
  return nullptr;
}

FrameworkWindowPeer* NextDocumentPeerBehind(FrameworkWindowPeer* peer) {
  for (HWND w = GetWindow(peer->Window(), GW_HWNDNEXT); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
    if (FrameworkWindowPeer* next = DocumentPeerOf(w)) return next;
  return nullptr;
}

// The first window object from a peer on, front to back.
TWindow* DocumentWindowFrom(FrameworkWindowPeer* peer) {
  // A peer whose view is missing or is not a TWindow is skipped, so it doesn't end the walk.
  for (; peer != nullptr; peer = NextDocumentPeerBehind(peer))
    if (auto* window = dynamic_cast<TWindow*>(peer->View())) return window;
  return nullptr;
}

// Makes the peer without a view; the window argument goes unused here, and setPeerView attaches
// the view. The record's option1 means sizable for a floating window but close box for the other
// kinds built from a creation record.
WindowPeerRef NewPeer(const WindowPeerRecord& record, TWindow*) {
  FrameworkWindowPeer* peer = nullptr;
  if (record.kind == kDocumentWindowKind) {
    peer = new FrameworkWindowPeer(true, true, true, 1, false);
  } else if (record.kind == kFloatingWindowKind) {
    peer = new FrameworkWindowPeer(false, false, record.option1, 2, record.option2);
  } else {
    WindowCreationRecord creation;
    creation.bounds = record.frame;
    creation.windowKind = record.kind;
    creation.closeBox = record.option1;
    // A null title and an empty one both count as no title.
    creation.hasTitle = record.title != nullptr && record.title[0] != 0;
    peer = new FrameworkWindowPeer(creation);
  }
  PlaceFrame(peer, record.frame);
  return peer;
}

TWindow* ActiveWindowObject() {
  // A modal dialog or a framework window run modally is the active window.
  if (InModalState()) {
    // The main frame is left out so that it doesn't stand for a modal window. If no window object
    // is found around the active window, the active document below is the answer.
    HWND dialog = GetActiveWindow();
    if (dialog != nullptr && dialog != GetFrameWindow())
      if (TWindow* window = WindowObjectOf(dialog)) return window;
  }
  MainFrame* frame = GetMainFrame();
  auto* peer = frame != nullptr ? dynamic_cast<FrameworkWindowPeer*>(frame->GetActiveDocumentPeer()) : nullptr;
  return peer != nullptr ? dynamic_cast<TWindow*>(peer->View()) : nullptr;
}

}  // namespace

// The peer services are overwritten on each call, while the slots tested with "if (!...)" are
// filled only when empty, so an answer installed earlier stays.
void InstallFrameworkWindowPeerServices() {
  WindowServices& s = GetWindowServices();
  s.newPeer = NewPeer;
  s.peerWindow = [](WindowPeerRef peer) -> HWND {
    // Callers get the content window where there is one, so the framed window is its parent.
    ContentWindowPeer* content = PeerOf(peer)->GetContent();
    return content != nullptr ? content->Window() : PeerOf(peer)->Window();
  };
  s.peerKind = [](WindowPeerRef peer) { return PeerOf(peer)->Kind(); };
  s.setPeerView = [](WindowPeerRef peer, TWindow* window) {
    // The old view must be read before SetView replaces it, or there would be nothing left to
    // forget.
    if (window == nullptr) ForgetActiveFrameworkWindow(dynamic_cast<TWindow*>(PeerOf(peer)->View()));
    PeerOf(peer)->SetView(window);
  };
  s.setPeerDocument = [](WindowPeerRef, TBaseDocument*) {};
  s.windowGone = [](TWindow* window, WindowPeerRef peer) {
    ForgetActiveFrameworkWindow(window);
    // The view is cleared only if it is still this window, so that a view attached since then
    // stays. Clearing it matters because the peer frees its view when destroyed.
    if (peer != nullptr && PeerOf(peer)->View() == window) PeerOf(peer)->SetView(nullptr);
  };
  s.setPeerToolTipName = [](WindowPeerRef peer, const char* name) { PeerOf(peer)->SetToolTip(name); };
  // The peer's window shows as its framework window is shown: a window made
  // in code stays hidden until it is opened.
  s.peerShowState = [](WindowPeerRef peer) {
    FrameworkWindowPeer* p = PeerOf(peer);
    const auto* window = dynamic_cast<TWindow*>(p->View());
    p->Show(window != nullptr && window->IsShown(), false);
  };
  s.removeDocumentPeer = [](WindowPeerRef peer) {
    FrameworkWindowPeer* p = PeerOf(peer);
    // Document peers leave through RemoveDocumentPeer; the others are deleted here, after which
    // the reference must not be used.
    if (p->Kind() == 1)
      RemoveDocumentPeer(p);
    else
      delete p;
  };
  // The framework counts bars the other way round from the peer: index 0 becomes bar 1, the
  // vertical one, and any other index becomes bar 0, the horizontal one. The scroll services below
  // swap them the same way.
  s.peerScrollBar = [](WindowPeerRef peer, int index) { return PeerOf(peer)->ScrollBarWindow(index == 0 ? 1 : 0); };
  s.peerHasScrollBar = [](WindowPeerRef peer, int index) {
    return PeerOf(peer)->ScrollBarWindow(index == 0 ? 1 : 0) != nullptr;
  };
  s.peerScrollBarVisible = [](WindowPeerRef peer, int index) {
    HWND bar = PeerOf(peer)->ScrollBarWindow(index == 0 ? 1 : 0);
    // The style bit tells the bar's own state, whereas IsWindowVisible would also say no when a
    // parent is hidden.
    return bar != nullptr && (GetWindowLongPtr(bar, GWL_STYLE) & WS_VISIBLE) != 0;
  };
  s.setPeerScrollRange = [](WindowPeerRef peer, int index, int minimum, int maximum) {
    PeerOf(peer)->SetScrollRange(index == 0 ? 1 : 0, minimum, maximum);
  };
  s.setPeerScrollPos = [](WindowPeerRef peer, int index, int position) {
    PeerOf(peer)->SetScrollPos(index == 0 ? 1 : 0, position);
  };
  s.getPeerScrollPos = [](WindowPeerRef peer, int index) { return PeerOf(peer)->GetScrollPos(index == 0 ? 1 : 0); };
  s.setPeerTrackingLimits = [](WindowPeerRef peer, int minWidth, int minHeight, int maxWidth, int maxHeight) {
    PeerOf(peer)->SetTrackingLimits(minWidth, minHeight, maxWidth, maxHeight);
  };
  s.setPeerBoxRoom = [](WindowPeerRef peer, int width, int height) { PeerOf(peer)->SetBoxRoom(width, height); };
  s.peerBoxRoomHeight = [](WindowPeerRef peer) { return PeerOf(peer)->BoxRoomHeight(); };
  s.firstDocumentWindow = [] { return DocumentWindowFrom(FirstDocumentPeerInFront()); };
  s.nextDocumentWindow = [](TWindow* window) -> TWindow* {
    // The linked list serves only to find the peer that holds this window; the step to the next
    // one follows the stacking order. A window that no document peer holds gives null.
    FrameworkWindowPeer* p = FirstDocumentPeer();
    while (p != nullptr && p->View() != window) p = p->nextDocumentPeer;
    return p != nullptr ? DocumentWindowFrom(NextDocumentPeerBehind(p)) : nullptr;
  };
  s.peerKindOfWindow = [](HWND window) {
    auto* peer = dynamic_cast<FrameworkWindowPeer*>(PeerOfWindow(window));
    // Zero means no framework window peer, which includes a content window.
    return peer != nullptr ? peer->Kind() : 0;
  };
  s.activeWindowObject = ActiveWindowObject;
  if (!s.getWindowFrameInsets) s.getWindowFrameInsets = FrameInsets;
  if (!s.mdiClient) s.mdiClient = [] { return GetMdiClientWindow(); };
  if (!s.mainFrame) s.mainFrame = [] { return GetFrameWindow(); };
  if (!s.modalDialogWindow) s.modalDialogWindow = [] { return GetModalDialogWindow(); };
  if (!s.isWindows95) s.isWindows95 = [] { return IsWindows95(); };
  // Cursor id 0 stands for the arrow.
  if (!s.setCursor) s.setCursor = [](int16_t id) { SetCursorFromId(id != 0 ? id : kArrowCursorId); };
  // After commands ran the cursor is set again for where the mouse is.
  CommandEntryServices& commands = GetCommandEntryServices();
  if (!commands.updateCursorForMouse) commands.updateCursorForMouse = [] { UpdateCursorForMouse(); };
  PortServices& ports = DrawingPortServices();
  if (!ports.clientToScreen) ports.clientToScreen = [](HWND window, POINT* point) { ClientToScreen(window, point); };
  if (!ports.screenToClient) ports.screenToClient = [](HWND window, POINT* point) { ScreenToClient(window, point); };
  if (!ports.messageBeep) ports.messageBeep = [] { MessageBeep(0); };

  PeerViewServices& v = GetPeerViewServices();
  v.windowMoved = [](TBaseObject* view, int, int) {
    // A minimised window's place is not its view's.
    auto* window = dynamic_cast<TWindow*>(view);
    HWND port = window != nullptr ? window->PortWindow() : nullptr;
    // The port's parent is tested because the minimised state belongs to the window around the
    // content.
    if (port != nullptr && !IsIconic(GetParent(port))) window->FrameWindowMoved();
  };
  v.closeWindow = [](TBaseObject* view) {
    if (auto* window = dynamic_cast<TWindow*>(view)) window->CloseWindow();
  };
  v.activate = [](TBaseObject* view, bool activating) {
    // A view that is not a TWindow arrives as null.
    HandleWindowActivation(dynamic_cast<TWindow*>(view), activating);
  };
  v.scroll = [](TBaseObject* view, int code, int position, HWND bar) {
    // The code goes in the low word and the position in the high word, as in a scroll message, so
    // only 16 bits of the position are carried: 70000 would arrive as 4464.
    if (auto* window = dynamic_cast<TView*>(view))
      ScrollBarToScroller(window, MAKEWPARAM(code, uint16_t(position)), bar);
  };
}
