/*
 * Runs a top-level view that ties together three things: the view tree, a drawing port and a peer
 * that owns the Win32 window. A window gets them either from a template through ReadFromStream or
 * from existing objects through InitWindow, and its destructor takes them apart in a fixed order.
 * Calls into the application go through the optional hooks of GetWindowServices, each tested
 * before use. Activation arrives as a redraw kind and moves the application's target to target_
 * and back. Frame changes pass between view and Win32 window under the guard gWindowBeingPlaced,
 * which stops them from echoing.
 */
#include "framework/views/Window.h"

#include <algorithm>
#include <cstring>

#include "framework/commands/ApplicationHandler.h"
#include "framework/views/Adorner.h"
#include "framework/views/ViewTemplate.h"
#include "framework/views/WindowRoutines.h"
#include "platform/user/Message.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/PortColors.h"
#include "toolbox/Progress.h"
#include "toolbox/WindowParts.h"

namespace {

constexpr FourCharCode kCancelItem = FourCC("cncl");
constexpr int8_t kEraseAdornerPriority = 0;
constexpr int8_t kResizeAdornerPriority = 127;
constexpr LONG kPrivateActivateStyle = 0x20;
constexpr LONG kDefaultButtonStyle = 0x1;
constexpr int kMdiBarAllowance = 17;
// Least size in both directions for a window without a size box.
constexpr int16_t kMinimumWindowSize = 20;
constexpr UINT kToolTipActivate = WM_USER + 1;      // TTM_ACTIVATE
constexpr UINT kToolTipSetDelay = WM_USER + 3;      // TTM_SETDELAYTIME
constexpr UINT kToolTipAddTool = WM_USER + 4;       // TTM_ADDTOOLA
constexpr DWORD kToolTipAlwaysTip = 0x01;           // TTS_ALWAYSTIP
constexpr WPARAM kToolTipDelayAutomatic = 0;        // TTDT_AUTOMATIC
constexpr int kToolTipDelay = 250;

// The window whose frame is being brought into line with its Win32 window. While it is set,
// SetFrameOnScreen for that window records the frame and does not move the Win32 window again.
TWindow* gWindowBeingPlaced = nullptr;

// The outer window to move, show and title: the parent of the port's window, or the port's window
// itself when it has no parent. Null without a port window.
HWND FrameWindowOf(const TWindow* window) {
  HWND port = window->PortWindow();
  if (port == nullptr) return nullptr;
  HWND parent = GetParent(port);
  return parent != nullptr ? parent : port;
}

// The 40-byte record of a tool of a tool-tip window.
struct ToolRecord {
  // With 4-byte handles and pointers the fields add up to 4 + 4 + 4 + 4 + 16 + 4 + 4 = 40.
  uint32_t size = 40;
  uint32_t flags = 0;
  HWND window = nullptr;
  uintptr_t id = 0;
  RECT rect{};
  void* instance = nullptr;
  const char* text = nullptr;
};

}  // namespace

CountedString TitleShownFor(const CountedString& title) {
  std::string text = title.ToString();
  // Keeps what follows the last backslash or colon, then turns the first " && " into " & ".
  // "C:\docs\Tom && Ann" is shown as "Tom & Ann". A title that ends in a colon is shown empty.
  const size_t cut = text.find_last_of("\\:");
  if (cut != std::string::npos) text = text.substr(cut + 1);
  if (const size_t pair = text.find(" && "); pair != std::string::npos) text.erase(pair + 1, 1);
  return CountedString(text);
}

TWindow::TWindow() {
  // Top, left, bottom, right: the full screen, used by CenterOnScreen as the area a centred window
  // has to fit.
  placement_ = {0, 0, int16_t(GetSystemMetrics(SM_CYSCREEN)), int16_t(GetSystemMetrics(SM_CXSCREEN))};
  target_ = this;
}

// The order matters. Outside code hears of the end while port and peer still exist, the current
// port is switched away before its disposal, and the peer loses its pointers to this window before
// the subviews go. Port and peer are removed last, and just when ownsPort_ says they belong to
// this window.
TWindow::~TWindow() {
  const WindowServices& services = GetWindowServices();
  if (services.windowGone) services.windowGone(this, peer_);
  // Leaves a valid port current, since this window's port may be disposed of below.
  if (port_ != nullptr && GetCurrentPort() == port_) SetCurrentPort(ScratchPort());
  if (port_ != nullptr) {
    if (GetDocument() != nullptr) {
      if (services.removeWindow) services.removeWindow(GetDocument(), this);
    } else if (services.removeApplicationWindow) {
      services.removeApplicationWindow(this);
    }
  }
  if (ownsPort_ && peer_ != nullptr) {
    if (services.setPeerView) services.setPeerView(peer_, nullptr);
    if (services.setPeerDocument) services.setPeerDocument(peer_, nullptr);
  }
  // The focus view may be one of the subviews about to be freed. The loop after this takes the
  // first subview each time, because freeing one shortens the list.
  ClearFocusView();
  while (TView* sub = SubviewAt(1)) sub->Free();
  if (ownsPort_ && port_ != nullptr) {
    // Cuts the port's link back to this window before the port is handed over for disposal.
    port_->ownerWindow = nullptr;
    DisposePort(port_);
    port_ = nullptr;
  }
  if (ownsPort_ && peer_ != nullptr && services.removeDocumentPeer) services.removeDocumentPeer(peer_);
  peer_ = nullptr;
  target_ = nullptr;
}

// Gives 0 without a peer or without the hook. Kind 1 is treated as an MDI child by Select,
// SetShown and SetSizeLimits.
int TWindow::PeerKind() const {
  const WindowServices& services = GetWindowServices();
  return peer_ != nullptr && services.peerKind ? services.peerKind(peer_) : 0;
}

HWND TWindow::PortWindow() const {
  return port_ != nullptr && port_->pixels != nullptr ? port_->pixels->window : nullptr;
}

void TWindow::ReadFromStream(TBaseDocument* document, TView* superview, TStreamBase* stream) {
  // The base reads the common record first; the window's own fields follow it as kind, options,
  // target identifier and title. Reading them in another order would shift every later field.
  TView::ReadFromStream(document, superview, stream);
  // Declared outside the guarded block because the centring bits are read after it.
  uint16_t options = 0;
  FailureFrame frame;
  if (!frame.Try([&] {
        const int16_t kind = ReadTemplateShort(stream);
        options = uint16_t(ReadTemplateShort(stream));
        const FourCharCode targetID = ReadTemplateCode(stream);
        const CountedString title = ReadTemplateString(stream);
        const LongRect f = GetFrame();
        // The port's local coordinates start at the client area's corner.
        port_ = NewPortForWindow(nullptr, f.OffsetBackCopy(f.Corner(0)).ToShortRect(), title.Text(), 0, kind);
        // Raising inside the guarded block leads to the Free below, so a half-built window does
        // not stay behind.
        if (port_ == nullptr) RaiseFailure(kMemFullErr, 0);
        port_->ownerWindow = this;
        ownsPort_ = WindowOption(options, 5);
        hasSizeBox_ = WindowOption(options, 1);
        targetViewID_ = targetID;
        const WindowServices& services = GetWindowServices();
        if (services.newPeer) {
          WindowPeerRecord record;
          record.frame = {f.left, f.top, f.right, f.bottom};
          record.kind = kind;
          record.option1 = WindowOption(options, 1);
          record.option2 = WindowOption(options, 2);
          record.shown = IsShown();
          record.title = title.Text();
          peer_ = services.newPeer(record, this);
          if (peer_ != nullptr) {
            // PortWindow reads this field, so it has to be set before SetTitle, SetSizeLimits and
            // ReadFrameInsets, each of which finds the Win32 window through it.
            port_->pixels->window = services.peerWindow ? services.peerWindow(peer_) : nullptr;
            if (services.setPeerView) services.setPeerView(peer_, this);
          }
        }
        SetTitle(title);
        if (WindowOption(options, 1)) AddAdorner(SharedAdorner(kResizeAdornerKey), kResizeAdornerPriority, false);
        option0_ = WindowOption(options, 0);
        tracksCursorInactive_ = WindowOption(options, 3);
        freeOnClose_ = WindowOption(options, 4);
        keepOnClose_ = WindowOption(options, 6);
        // Repeats the present limits so that the new peer is told about them.
        SetSizeLimits(minimum_, maximum_);
        if (WindowOption(options, 2)) {
          SetTargetOnActivation(true);
          if (TApplicationHandler* app = TheApplication()) app->SetTarget(this);
          const COLORREF face = GetSysColor(COLOR_BTNFACE);
          // Port colours have 16 bits per component and system colours 8, so each is moved to the
          // high byte: 192 becomes 49152.
          port_->backColor = {uint16_t(GetRValue(face) << 8), uint16_t(GetGValue(face) << 8),
                              uint16_t(GetBValue(face) << 8)};
          port_->backDeviceColor = face;
        }
        THandlerNode* next = nullptr;
        if (document != nullptr && services.documentHandler) next = services.documentHandler(document);
        // Commands the window does not handle go to the document, or to the application when there
        // is no document handler.
        SetNextHandler(next != nullptr ? next : TheApplication());
        AddAdorner(SharedAdorner(kEraseAdornerKey), kEraseAdornerPriority, false);
        ReadFrameInsets();
      })) {
    Free();
  }
  frame.Pop();
  // Just notes the wish to be centred; CenterOnScreen clears each flag when it deals with that
  // direction.
  centreV_ = WindowOption(options, 11);
  centreH_ = WindowOption(options, 12);
}

void TWindow::ReadFrameInsets() {
  const WindowServices& services = GetWindowServices();
  if (HWND w = FrameWindowOf(this); w != nullptr && services.getWindowFrameInsets) {
    POINT inset{0, 0}, extra{0, 0};
    services.getWindowFrameInsets(w, &inset, &extra);
    // Win32 points hold x before y, the toolbox points v before h, hence the swap.
    clientInset_ = {int16_t(inset.y), int16_t(inset.x)};
    frameExtra_ = {int16_t(extra.y), int16_t(extra.x)};
  }
}

// Adopts a port and a peer that already exist instead of creating them. With a null peer the size
// stays 0 by 0 and the limits, the erase adorner and the Win32 set-up are skipped.
void TWindow::InitWindow(TBaseDocument* document, DrawingPort* port, WindowPeerRef peer, bool hasSizeBox,
                         uint8_t option0, bool ownsPort) {
  const WindowServices& services = GetWindowServices();
  target_ = this;
  port_ = port;
  peer_ = peer;
  if (port_ != nullptr) port_->ownerWindow = this;
  int32_t width = 0, height = 0;
  if (peer_ != nullptr) GetViewFrameExtent(this, width, height);
  InitView(document, nullptr, {}, {height, width}, kSizeFixed, kSizeFixed);
  hasSizeBox_ = hasSizeBox;
  option0_ = option0;
  SetShownFlag(false);
  if (document != nullptr) {
    if (services.addWindow) services.addWindow(document, this);
  } else if (services.addApplicationWindow) {
    services.addApplicationWindow(this);
  }
  clientInset_ = {};
  frameExtra_ = {};
  if (peer_ != nullptr) {
    if (services.setPeerDocument) services.setPeerDocument(peer_, document);
    if (services.isWindows95 && services.isWindows95() && services.setPeerToolTipName)
      services.setPeerToolTipName(peer_, Title().Text());
    if (services.setPeerView) services.setPeerView(peer_, this);
    if (port_ != nullptr) {
      const ShortPoint size = port_->portRect.Size();
      // Moves the port's rectangle to the origin and keeps its size: (30, 50, 230, 350) becomes
      // (0, 0, 200, 300).
      port_->portRect = {0, 0, size.v, size.h};
    }
    SyncViewPortToFrame(this);
    SyncViewScreenOrigin(this);
    if (services.peerShowState) services.peerShowState(peer_);
    AddAdorner(SharedAdorner(kEraseAdornerKey), kEraseAdornerPriority, false);
    const int16_t minimum = hasSizeBox ? int16_t(GetSystemMetrics(SM_CXMINTRACK)) : kMinimumWindowSize;
    SetSizeLimits({minimum, minimum}, {int16_t(GetSystemMetrics(SM_CYFULLSCREEN)),
                                       int16_t(GetSystemMetrics(SM_CXFULLSCREEN))});
  }
  // Decides whether the destructor disposes of the port and removes the peer or leaves both to
  // whoever supplied them.
  ownsPort_ = ownsPort;
  THandlerNode* next = nullptr;
  if (document != nullptr && services.documentHandler) next = services.documentHandler(document);
  SetNextHandler(next != nullptr ? next : TheApplication());
}

// ---------------------------------------------------------------------------
// Opening, showing and closing

void TWindow::Open() {
  // Subviews are opened while the window is still hidden, so they are ready when it first appears.
  TView::OpenSubviews();
  SetShown(true, true);
  if (HWND w = PortWindow()) {
    HWND frame = FrameWindowOf(this);
    SetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::InvalidateRect(frame, nullptr, FALSE);
    ::InvalidateRect(w, nullptr, FALSE);
  }
}

void TWindow::Close() {
  // Dependents are told while the window is still on the screen and intact. After Close returns,
  // the object no longer exists if freeOnClose_ was set.
  TView::NotifyClosing();
  SetShown(false, true);
  if (freeOnClose_) Free();
}

void TWindow::CloseWindow() {
  if (hideOnClose_) {
    freeOnClose_ = false;
    closeRequested_ = true;
  }
  // Worked out before Close, which may free this object and make its fields unreadable. With
  // hideOnClose_ nothing is freed; with freeOnClose_ Close does it; with neither, the line after
  // Close does.
  const bool freeAfter = !freeOnClose_ && !hideOnClose_;
  Close();
  if (freeAfter) Free();
}

// Commits the last command first, while the views it may refer to exist. Whether the window is
// then freed depends on freeOnClose_, which Close tests.
void TWindow::CloseAndFree() {
  CommitLastCommand();
  Close();
}

void TWindow::SetShown(bool shown, bool redraw) {
  // Without a port or a peer even the view's own shown flag stays unchanged.
  if (port_ == nullptr || peer_ == nullptr) return;
  HWND frame = FrameWindowOf(this);
  if (frame == nullptr) RaiseFailure(kUnimplemented, 0);
  const WindowServices& services = GetWindowServices();
  const int modalLevel = services.modalLevel ? services.modalLevel() : 0;
  // A minimised window is left alone, because SW_SHOWNORMAL would restore it.
  if (!IsIconic(frame)) {
    if (shown && PeerKind() == 1) PostMessage(frame, WM_USER, 1, 0);
    ShowWindow(frame, shown ? SW_SHOWNORMAL : SW_HIDE);
  }
  if (shown) RaisePaletteWindowIfNeeded(this);
  // A floating window is activated and deactivated along with its visibility, unless modal loops
  // are nested deeper than one. Another window is just deactivated here when it is hidden while
  // active; showing it does not activate it at this point.
  if (floating_) {
    if (modalLevel <= 1) ActivateSubviews(shown);
  } else if (!shown && active_) {
    ActivateSubviews(false);
  }
  if (redraw && shown) UpdateWindow(frame);
  TView::SetShown(shown, redraw);
}

void TWindow::RedrawByKind(int16_t kind) {
  switch (kind) {
    case kRedrawActivate:
      // Subviews come first, then the application's target, then active_. While active_ is still
      // false DoEvent ignores kBecomeTargetEvent, so such a request arriving in between does not
      // replace target_.
      EachSubview([](TView* sub) { sub->Redraw(kRedrawActivate); });
      if (TApplicationHandler* app = TheApplication(); !floating_ && TargetOnActivation() && app != nullptr)
        app->SetTarget(target_ != nullptr ? target_ : this);
      active_ = true;
      break;
    case kRedrawDeactivate:
      // Makes a second deactivation harmless: it neither reaches the subviews nor takes the target
      // from another window.
      if (!active_) break;
      EachSubview([](TView* sub) { sub->Redraw(kRedrawDeactivate); });
      active_ = false;
      // The application becomes the target while target_ keeps its value, so the next activation
      // can restore it. A floating window that is its own target leaves the application's target
      // alone.
      if (TApplicationHandler* app = TheApplication(); app != nullptr && !(floating_ && target_ == this))
        app->SetTarget(app);
      break;
    case kRedrawUpdateNow: {
      ClearFocusView();
      HWND w = PortWindow();
      RECT update{};
      // GetUpdateRect gives zero when nothing is invalid, and then nothing is drawn.
      if (w != nullptr && GetUpdateRect(w, &update, FALSE)) {
        const ShortPoint origin = GetPortOrigin();
        const LongPoint offset = GetLongOffset();
        FailureFrame frame;
        frame.Try([&] {
          TProgressSuspension suspension;
          // The update rectangle is in client coordinates and DrawContents takes local ones. With
          // a port origin of 0 and a long offset of 40000, client row 10 becomes local row 40010.
          DrawContents({update.top + origin.v + offset.v, update.left + origin.h + offset.h,
                        update.bottom + origin.v + offset.v, update.right + origin.h + offset.h});
        });
        ClearFocusView();
        frame.Pop();
      }
      ClearFocusView();
      break;
    }
    default: TView::Redraw(kind); break;
  }
}

// ---------------------------------------------------------------------------
// Events and commands

int32_t TWindow::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kBecomeTargetEvent) {
    // The cast is unchecked, so the sender of this event must be a view. An inactive window uses
    // up the event without changing its target.
    if (active_) SetTargetView(static_cast<TView*>(source));
    return 0;
  }
  if (code == kDismissEvent) {
    // The cancel item skips validation, so a dialog with bad input can still be left. An event
    // without a source is validated like any other.
    if (source == nullptr || source->Identifier() != kCancelItem) {
      if (!ValidateTree()) return 0;
    }
    DismissModal();
    return 0;
  }
  return TView::DoEvent(code, source, data);
}

int32_t TWindow::DoMenuCommand(CommandNumber command) {
  if (command == kCloseCommand) {
    const WindowServices& services = GetWindowServices();
    if (services.endFreeTransformMode) services.endFreeTransformMode();
    // A window that is kept on close does not answer the command here; it travels on through the
    // base class. A return of 1 marks it as handled.
    if (!keepOnClose_) {
      if (GetDocument() != nullptr && services.closeWindow)
        services.closeWindow(GetDocument(), this);
      else
        CloseAndFree();
      return 1;
    }
  }
  return TView::DoMenuCommand(command);
}

void TWindow::DoSetupMenus() {
  const WindowServices& services = GetWindowServices();
  // Under nested modal loops the menus are not set up by this window or by the handlers after it.
  if ((services.modalLevel ? services.modalLevel() : 0) <= 1) TView::DoSetupMenus();
}

void TWindow::SetTargetView(TView* view) {
  // Null selects the window itself, so target_ does not become null here.
  if (view == nullptr) view = this;
  if (view == target_) return;
  if (target_ != nullptr) target_->HandleEvent(kTargetLostEvent, this, nullptr);
  // Changed between the two events: the old target is told while it is still recorded, and the new
  // one finds itself already in place.
  target_ = view;
  view->HandleEvent(kTargetGainedEvent, this, nullptr);
}

// ---------------------------------------------------------------------------
// Frames, sizes and placement

void TWindow::SetFrameOnScreen(const LongRect& rect, bool redraw) {
  // Skips the Win32 move when this window is already being placed, since the call then comes from
  // that move. The view's frame is recorded in either case.
  if (gWindowBeingPlaced != this) {
    TWindow* saved = gWindowBeingPlaced;
    gWindowBeingPlaced = this;
    MoveViewFrameWindow(this, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    // The former value is put back rather than null, so placing one window while another is being
    // placed keeps the outer guard.
    gWindowBeingPlaced = saved;
  }
  TView::SetFrame(rect, redraw);
}

void TWindow::FrameWindowMoved() {
  // The Win32 window has already moved, so the guard is set while the view catches up; a
  // SetFrameOnScreen reached from here does not move it once more.
  TWindow* saved = gWindowBeingPlaced;
  gWindowBeingPlaced = this;
  SyncViewScreenOrigin(this);
  gWindowBeingPlaced = saved;
}

void TWindow::ResizeWindow(LongPoint size) {
  const LongPoint at = GetLocation();
  SetFrame({at.v, at.h, at.v + size.v, at.h + size.h}, true);
}

void TWindow::ZoomToLimit(int16_t part) {
  // The desktop and zoom-in parts choose the minimum size, and every other part the maximum. The
  // upper left corner stays where it is.
  const ShortPoint size = (part == kPartDesktop || part == kPartZoomIn) ? minimum_ : maximum_;
  const LongPoint at = GetLocation();
  SetFrame({at.v, at.h, at.v + size.v, at.h + size.h}, false);
}

void TWindow::SetSizeLimits(ShortPoint minimum, ShortPoint maximum) {
  // A maximum width at most one above the minimum fixes the width: limits of 100 and 101 become
  // 100 and 100.
  if (maximum.h <= minimum.h + 1) maximum.h = minimum.h;
  minimum_ = minimum;
  maximum_ = maximum;
  HWND frame = FrameWindowOf(this);
  const WindowServices& services = GetWindowServices();
  if (frame == nullptr || peer_ == nullptr || !services.setPeerTrackingLimits) return;
  RECT outer{}, client{};
  GetWindowRect(frame, &outer);
  GetClientRect(frame, &client);
  // The limits are for the client area while Win32 tracks the outer frame. An outer width of 408
  // around a client width of 400 adds 8, so a minimum of 100 is passed as 108.
  int extraWidth = (outer.right - outer.left) - (client.right - client.left);
  int extraHeight = (outer.bottom - outer.top) - (client.bottom - client.top);
  if (PeerKind() == 1 && services.peerHasScrollBar) {
    if (services.peerHasScrollBar(peer_, 0)) extraWidth -= kMdiBarAllowance;
    if (services.peerHasScrollBar(peer_, 1)) extraHeight -= kMdiBarAllowance;
  }
  services.setPeerTrackingLimits(peer_, minimum.h + extraWidth, minimum.v + extraHeight,
                                 maximum.h + extraWidth, maximum.v + extraHeight);
}

void TWindow::CenterOnScreen(bool horizontally, bool vertically) {
  RECT desktop{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  const LongPoint size = GetSize();
  if (horizontally) {
    // On a desktop 1024 wide, a window 400 wide goes to (1024 - 400) / 2 = 312. One that would not
    // fit the placement area stays where it is, but its flag is cleared all the same.
    const int32_t left = ((desktop.right - desktop.left) - size.h) / 2;
    if (left >= placement_.left && left + size.h <= placement_.right) {
      const LongPoint at = GetLocation();
      SetFrame({at.v, left, at.v + size.v, left + size.h}, true);
    }
    centreH_ = false;
  }
  if (vertically) {
    const int32_t top = ((desktop.bottom - desktop.top) - size.v) / 2;
    if (top >= placement_.top && top + size.v <= placement_.bottom) {
      // Read afresh, so the horizontal position just set above is kept.
      const LongPoint at = GetLocation();
      SetFrame({top, at.h, top + size.v, at.h + size.h}, true);
    }
    centreV_ = false;
  }
}

void TWindow::GetScreenDevicePoint(LongPoint& point) {
  ScreenDevice* device = GetMainScreenDevice();
  // Without a screen device the caller's point is left untouched, so it should hold a usable value
  // beforehand.
  if (device == nullptr || device->pixels == nullptr) return;
  point = {device->pixels->horizontalResolution, device->pixels->verticalResolution};
}

// ---------------------------------------------------------------------------
// Selection, titles, modal state

void TWindow::Select() {
  if (port_ == nullptr) return;
  HWND frame = FrameWindowOf(this);
  if (frame == nullptr) return;
  const WindowServices& services = GetWindowServices();
  if (PeerKind() == 1) {
    HWND client = services.mdiClient ? services.mdiClient() : nullptr;
    if (client == nullptr) return;
    const int32_t command = services.dispatchingCommand ? services.dispatchingCommand() : 0;
    // A minimised MDI child is restored when a command other than close is being dispatched; in
    // the other cases it is activated without being restored.
    if (IsIconic(frame) && command != 0 && command != kCloseCommand)
      SendMessage(client, WM_MDIRESTORE, WPARAM(frame), 0);
    else
      SendMessage(client, WM_MDIACTIVATE, WPARAM(frame), 0);
  } else if (GetWindowLong(frame, GWL_STYLE) & kPrivateActivateStyle) {
    SetActiveWindow(frame);
  }
}

void TWindow::SetTitle(const CountedString& title) {
  if (port_ != nullptr) {
    // The caption gets the shortened form while title_ keeps the full text, which
    // ReplaceTitleRange edits.
    if (HWND frame = FrameWindowOf(this)) SetWindowText(frame, TitleShownFor(title).Text());
  }
  title_ = title;
}

void TWindow::ShowTitleToolTip(const CountedString& title) {
  const WindowServices& services = GetWindowServices();
  if (!(services.isWindows95 && services.isWindows95()) || port_ == nullptr) return;
  HWND window = PortWindow();
  if (window == nullptr) return;
  const CountedString shown = TitleShownFor(title);
  HWND tip = CreateWindowEx(0, "tooltips_class32", "", kToolTipAlwaysTip, 0, 0, 0, 0, nullptr, nullptr,
                            nullptr, nullptr);
  if (tip == nullptr) return;
  RECT client{};
  GetClientRect(window, &client);
  ToolRecord tool;
  tool.window = window;
  tool.id = 1;
  // The strip directly above the client area, where the title is. With an inset of 20 and a client
  // width of 300 it is left 0, top -20, right 300, bottom 0.
  tool.rect = {0, -clientInset_.v, client.right, 0};
  tool.text = shown.Text();
  // SendMessage returns after the tool has been added, so the record and its text may live on the
  // stack.
  if (!SendMessage(tip, kToolTipAddTool, 0, LPARAM(&tool))) return;
  SendMessage(tip, kToolTipActivate, TRUE, 0);
  SendMessage(tip, kToolTipSetDelay, kToolTipDelayAutomatic, kToolTipDelay);
}

void TWindow::ReplaceTitleRange(const CountedString& text) {
  const std::string t = title_.ToString();
  // Clamped so that a range left over from a longer title stays inside this one and its end does
  // not precede its start. Replacing 0 to 8 of "Untitled 1" with "Map" gives "Map 1" and moves the
  // end of the range to 3.
  const size_t first = size_t(std::clamp<int>(titleFirst_, 0, int(t.size())));
  const size_t last = size_t(std::clamp<int>(titleLast_, int(first), int(t.size())));
  const std::string replaced = t.substr(0, first) + text.ToString() + t.substr(last);
  SetTitle(CountedString(replaced));
  // The range now covers the text just put in, so that the next rename
  // replaces it rather than a stale stretch of the new title.
  titleLast_ = int16_t(std::min<int>(int(first) + text.Length(), title_.Length()));
}

void TWindow::DismissModal() {
  if (PortWindow() == nullptr) return;
  if (GetWindowServices().endModal) GetWindowServices().endModal(0);
}

void TWindow::SetDefaultButton(FourCharCode identifier) {
  // Goes on until no default button is found, so each pass has to clear the style bit of the one
  // it was given. The identifier is taken away as well, which leaves 1 free for the new button.
  while (TView* button = FindDefaultButton(this)) {
    HWND w = static_cast<HWND>(button->GetWindowHandle());
    SetWindowLongPtr(w, GWL_STYLE, GetWindowLong(w, GWL_STYLE) ^ kDefaultButtonStyle);
    SetWindowLongPtr(w, GWL_ID, -1);
    RedrawWindow(w, nullptr, nullptr, RDW_UPDATENOW);
  }
  if (HWND frame = FrameWindowOf(this)) {
    // A control can hold identifier 1 without the default style, and it would clash with the new
    // button.
    if (HWND item = GetDlgItem(frame, 1)) SetWindowLongPtr(item, GWL_ID, -1);
  }
  // A blank identifier leaves the window without a default button.
  if (identifier == kNoFourCC) return;
  TView* view = FindSubView(identifier);
  // By now the old default button has lost its role, so after this failure the window has none.
  if (view == nullptr) RaiseFailure(kUnimplemented, 0);
  if (HWND w = static_cast<HWND>(view->GetWindowHandle())) {
    SetWindowLongPtr(w, GWL_STYLE, GetWindowLong(w, GWL_STYLE) | kDefaultButtonStyle);
    SetWindowLongPtr(w, GWL_ID, 1);
    RedrawWindow(w, nullptr, nullptr, RDW_UPDATENOW);
  }
}

int32_t TWindow::RunModalDialog() {
  const WindowServices& services = GetWindowServices();
  // Without the hook no dialog runs and the caller receives the code of a confirmed one.
  return services.runModalDialog ? services.runModalDialog(this) : FourCC("ok  ");
}

bool TWindow::IsInModalLoop() {
  const WindowServices& services = GetWindowServices();
  return services.isInModalLoop ? services.isInModalLoop() : false;
}

// Raises in place of a body, so a subclass that lets this be called has to override it.
void TFloatWindow::AbstractFloatOperation() { RaiseFailure(kUnimplemented, 0); }
