/*
 * Turns Windows key, mouse, paint, scroll and activation messages into calls on the framework's
 * views, windows and application. Key and mouse input fills one of two shared event records; the
 * last mouse position is kept in screen coordinates and stamped on key events too. Key and click
 * handlers run inside a failure frame, so a failure is reported here and does not leave the window
 * procedure; pending commands are performed once the handler is done. The last part serves dialogs
 * and document windows: thumbnails, mnemonics, placement and counted strings.
 */
#include "appframe/InputPlumbing.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>

#include "framework/application/Application.h"
#include "framework/commands/ClipboardHandler.h"
#include "framework/views/Scroller.h"
#include "framework/views/View.h"
#include "framework/views/Window.h"
#include "framework/views/WindowRoutines.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Region.h"
#include "platform/kernel/Clock.h"
#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/SystemParameters.h"
#include "platform/user/WindowPaint.h"
#include "appframe/CommandEntry.h"
#include "appframe/EventFailures.h"
#include "appframe/FrameworkWindowPeer.h"
#include "appframe/MessageLoop.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFrameServices.h"
#include "toolbox/CursorState.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/Failure.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/PaletteRecord.h"
#include "toolbox/PortColors.h"
#include "toolbox/PortRegion.h"
#include "toolbox/PortServices.h"

namespace {
// Follows BeginMouseCapture and EndMouseCapture, not what Windows reports, so a capture set
// elsewhere does not show here.
bool gCaptured = false;
// True when the latest view click came with the right button down and the left one up.
bool gRightButton = false;
POINT gLastMouse{0, 0};
// Until SaveKeyboardSpeed has run, a restore sets this 31, the top of the Windows range.
UINT gSavedKeyboardSpeed = 31;
bool (*gIsModal)() = nullptr;

bool IsPrintJobOpen() {
  const PortServices& services = DrawingPortServices();
  return services.isPrintJobOpen && services.isPrintJobOpen();
}

bool Held(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }
// Milliseconds divided by 16, close to sixtieths of a second: 1000 ms give 62.
uint32_t Ticks() { return GetTickCount() / 16; }
}  // namespace

// One record is reused for each click, so a handler that needs the values later has to copy them.
EventRecord& MouseEventRecord() {
  static EventRecord record;
  return record;
}
EventRecord& KeyEventRecord() {
  static EventRecord record;
  return record;
}

// Reads the key state as of the message being handled, not the keys' state at this instant.
uint8_t CurrentModifiers() {
  uint8_t m = 0;
  if (Held(VK_CONTROL)) m |= kControlModifier;
  if (Held(VK_SHIFT)) m |= kShiftModifier;
  if (Held(VK_MENU)) m |= kAltModifier;
  return m;
}

// Packs a key code in the high byte and a character in the low byte: F5 gives 0x6000, the left
// arrow 0x001C, Escape fills both. A key with neither gives 0. The result is also written to the
// shared key record, so a call changes that record even if the answer is ignored.
uint16_t TranslateVirtualKey(int vk, LPARAM keyData) {
  int ch = 0, key = 0;
  switch (vk) {
    case VK_BACK: ch = 8; break;
    case VK_TAB: ch = 9; break;
    case VK_ESCAPE:
      ch = 27;
      key = kEscapeKeyCode;
      break;
    // The extended bit tells the Enter key of the number pad (3) from the main one (13).
    case VK_RETURN: ch = (keyData & KF_EXTENDED_BIT) ? 3 : 13; break;
    case VK_PRIOR: ch = 11; break;
    case VK_NEXT: ch = 12; break;
    case VK_END: ch = 4; break;
    case VK_HOME: ch = 1; break;
    case VK_LEFT: ch = 28; break;
    case VK_UP: ch = 30; break;
    case VK_RIGHT: ch = 29; break;
    case VK_DOWN: ch = 31; break;
    case VK_DELETE: ch = 8; break;
    case VK_MULTIPLY:
    case VK_SEPARATOR:
    case VK_DECIMAL:
    case VK_DIVIDE: break;
    case VK_ADD: ch = '+'; break;
    case VK_SUBTRACT: ch = '-'; break;
    case VK_F2: key = 120; break;
    case VK_F3: key = 99; break;
    case VK_F4: key = 118; break;
    case VK_F5: key = 96; break;
    case VK_F6: key = 97; break;
    case VK_F7: key = 98; break;
    case VK_F8: key = 100; break;
    case VK_F9: key = 101; break;
    case VK_F10: key = 109; break;
    case VK_F11: key = 103; break;
    case VK_F12: key = 111; break;
    default:
      // VK_NUMPAD7, for example, gives '7'.
      if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        ch = '0' + (vk - VK_NUMPAD0);
        break;
      }
      // The scan code is in bits 16 to 23 of the key data. These keys are therefore recognised by
      // their place on the keyboard, whatever character the active layout gives them.
      switch ((keyData >> 16) & 0xFF) {
        case 12: ch = '-'; break;
        case 13: ch = '+'; break;
        case 26: ch = Held(VK_SHIFT) ? '{' : '['; break;
        case 27: ch = Held(VK_SHIFT) ? '}' : ']'; break;
        case 41: ch = '`'; break;
        case 53: ch = '/'; break;
        default:
          // Virtual key codes of letters and digits equal their ASCII codes, so a letter arrives
          // as a capital with or without Shift. Codes from 92 up give no character.
          if (vk < 92) ch = vk;
          break;
      }
      break;
  }
  const uint16_t result = uint16_t((key << 8) | (ch & 0xFF));
  KeyEventRecord().keyData = result;
  return result;
}

void DispatchKeyMessage(const MSG& message) {
  // While a window of this thread holds the mouse, keys are dropped, cursor update and pending
  // commands included.
  if (GetCapture() != nullptr) return;
  const OwnerReportsFailures reportedHere;
  FailureFrame frame;
  const bool ok = frame.Try([&] {
    const int vk = int(message.wParam);
    const bool altTab = message.message == WM_SYSKEYDOWN && vk == VK_TAB;
    const bool handled = message.message == WM_KEYDOWN || message.message == WM_KEYUP ||
                         message.message == WM_SYSKEYDOWN;
    // Modifier keys alone make no event and neither does Alt+Tab, but they still reach the cursor
    // update below.
    if (handled && !altTab && vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU) {
      EventRecord& record = KeyEventRecord();
      const bool up = message.message == WM_KEYUP;
      record.kind = up ? kKeyUpEvent : kKeyDownEvent;
      // Called for its side effect: it stores keyData in the record being filled here.
      TranslateVirtualKey(vk, message.lParam);
      record.ticks = Ticks();
      record.modifiers = 0;
      if (Held(VK_SHIFT)) record.modifiers |= kShiftModifier;
      if (Held(VK_MENU)) record.modifiers |= kAltModifier;
      record.where = gLastMouse;
      int32_t code = up ? kKeyUpEventCode : kKeyDownEventCode;
      bool send = true;
      // With Control down, a key press goes out under its own event code and a key release is not
      // sent at all.
      if (Held(VK_CONTROL)) {
        if (up) {
          send = false;
        } else {
          record.modifiers |= kControlModifier;
          code = kControlKeyEventCode;
        }
      }
      if (send && gApplication != nullptr) {
        // Without a target the application itself gets the event.
        THandlerNode* target = gApplication->GetTarget() != nullptr ? gApplication->GetTarget() : gApplication;
        target->HandleEvent(code, nullptr, &record);
      }
    }
    // Runs after each message that gets here, modifier keys included, so a cursor that depends on
    // them follows at once. Windows of other programs are left out by comparing the instance
    // handle.
    POINT cursor;
    GetCursorPos(&cursor);
    HWND under = WindowFromPoint(cursor);
    if (under != nullptr && GetWindowLongPtr(GetAncestorTopLevel(under), GWL_HINSTANCE) ==
                                reinterpret_cast<LONG_PTR>(GetProgramInstance()))
      ViewMouseMoved(under, cursor.x, cursor.y);
  });
  if (!ok) {
    // The key's failure ends here: shown once, the program goes on.
    frame.Catch();
    frame.Pop();
    ReportEventFailure(frame.Error(), frame.Message());
    return;
  }
  frame.Pop();
  // Reached just when the key was handled without failure. The commands get their own failure
  // report, since the frame above is already popped.
  RunReportingFailures([] { ProcessPendingCommands(); });
}

// Pairs with EndMouseCapture; calling SetCapture directly would leave gCaptured false and let
// mouse moves change the cursor during tracking.
void BeginMouseCapture(HWND viewWindow) {
  SetCapture(viewWindow);
  gCaptured = true;
}

void EndMouseCapture() {
  ReleaseCapture();
  gCaptured = false;
}

bool IsMouseCaptured() { return gCaptured; }
bool RightButtonClick() { return gRightButton; }
POINT LastMousePosition() { return gLastMouse; }

void ViewMouseUp(HWND window, int x, int y) {
  ClearMouseButtonState();
  POINT p{x, y};
  // Callers pass client coordinates, while gLastMouse holds screen coordinates.
  ClientToScreen(window, &p);
  gLastMouse = p;
}

void ViewMouseMoved(HWND, int screenX, int screenY) {
  // During capture the last position stays as it was, and the cursor is left to the code that
  // tracks.
  if (gCaptured || IsPrintJobOpen()) return;
  gLastMouse = {screenX, screenY};
  if (InContextHelpMode()) {
    RefreshBusyCursor();
    return;
  }
  if (gApplication != nullptr) gApplication->AdjustCursor(gLastMouse);
}

void UpdateCursorForMouse() {
  if (gApplication == nullptr) return;
  POINT p{};
  GetCursorPos(&p);
  gApplication->AdjustCursor(p);
}

namespace {
// Not owned, and set just while ViewMouseDown runs.
TView* gTrackingView = nullptr;
TWindow* gActiveWindow = nullptr;

// Window client point to the view's local coordinates (the port's origin
// sits at the client corner).
LongPoint ClientToLocal(TView* view, int x, int y) {
  // Points are written vertical first. Client x 10, y 20 with the origin at h 3, v 5 becomes v 25,
  // h 13 before the conversion to local coordinates.
  const ShortPoint origin = view->GetPortOrigin();
  return view->WindowToLocalPoint(ShortPoint{int16_t(y + origin.v), int16_t(x + origin.h)}.Packed());
}

HWND ViewWindow(TView* view) {
  TWindow* window = view->GetWindow();
  return window != nullptr ? window->PortWindow() : nullptr;
}
}  // namespace

namespace {
// The view still shown by its content window: a click may close the window
// (and free the view) before the clean-up runs.
bool ViewStillShown(TView* view, HWND window) {
  // The window is tested first and the view's address is merely compared, never followed, because
  // the view may already be freed.
  if (window == nullptr || !IsWindow(window)) return false;
  auto* content = dynamic_cast<ContentWindowPeer*>(PeerOfWindow(window));
  return content != nullptr && content->View() == view;
}
}  // namespace

// Runs one click from press to the end of its tracking. The view may be destroyed on the way, so
// after the Try block it must not be touched before ViewStillShown has confirmed it.
void ViewMouseDown(TView* view, int x, int y, int clicks) {
  if (view == nullptr) return;
  // Taken now, because afterwards the view may no longer exist to be asked.
  HWND viewWindow = ViewWindow(view);
  const OwnerReportsFailures reportedHere;
  FailureFrame frame;
  const bool ok = frame.Try([&] {
    gRightButton = (GetKeyState(VK_RBUTTON) & 0x8000) && !(GetKeyState(VK_LBUTTON) & 0x8000);
    POINT screen{x, y};
    ClientToScreen(ViewWindow(view), &screen);
    gLastMouse = screen;
    EventRecord& record = MouseEventRecord();
    record.kind = kMouseDownEvent;
    record.keyData = 0;
    record.where = screen;
    // The time the click was posted, not the time it is handled, so a delay in the queue does not
    // distort the interval between clicks.
    record.ticks = uint32_t(GetMessageTime()) / 16;
    record.modifiers = CurrentModifiers();
    record.clicks = int16_t(clicks);
    view->FocusDrawing();
    // Set before the handlers run, so that ViewIsTracking answers true during them.
    gTrackingView = view;
    TWindow* window = view->GetWindow();
    const bool plainDocument = window != nullptr && window->PeerKind() == 1;
    // In a modal state, or for a window whose peer kind is not 1, the application gets the click
    // in screen coordinates and finds the receiver. Otherwise the view gets it directly in its
    // local coordinates.
    if (ApplicationIsModal() || !plainDocument) {
      if (gApplication != nullptr) gApplication->HandleMouseDown(screen, &record);
    } else {
      view->HandleMouseDown(ClientToLocal(view, x, y), &record, 0);
    }
    // Inside the failure frame, so a command set off by the click fails into the same report. Such
    // a command may also close the view.
    ProcessPendingCommands();
  });
  // Clean up whatever happened; a failure then ends here, shown once. A
  // view closed while it tracked is gone with its window.
  if (ViewStillShown(view, viewWindow))
    view->FocusDrawing();
  else
    ClearFocusView();
  // No port or tracking view may outlast the click, whether it succeeded or not.
  SetCurrentPort(nullptr);
  gTrackingView = nullptr;
  ClearMouseButtonState();
  if (ok && gApplication != nullptr) {
    // Phase 0 makes the next idle pass start over; IdleTick sets it to 1 after each pass.
    gApplication->SetIdlePhase(0);
    UpdateCursorForMouse();
  }
  if (!ok) {
    frame.Catch();
    frame.Pop();
    ReportEventFailure(frame.Error(), frame.Message());
    return;
  }
  frame.Pop();
}

bool ViewIsTracking(const TView* view) { return view != nullptr && view == gTrackingView; }

// Paints through the device context of BeginPaint by lending it to the view's port, then puts back
// the port's own one.
void PaintViewWindow(TView* view) {
  DrawingPort* port = view != nullptr ? view->GetDrawingPort() : nullptr;
  HWND window = port != nullptr && port->pixels != nullptr ? port->pixels->window : nullptr;
  if (window == nullptr) {
    // Without a port window nothing can be drawn, but the area must be marked valid or Windows
    // would go on sending WM_PAINT.
    if (view != nullptr && ViewWindow(view) != nullptr) ValidateRect(ViewWindow(view), nullptr);
    return;
  }
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  GetUpdateRgn(window, update, FALSE);
  DeleteObject(update);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  const bool empty = ps.rcPaint.right <= ps.rcPaint.left || ps.rcPaint.bottom <= ps.rcPaint.top;
  // With a print job open, or nothing to paint, BeginPaint and EndPaint still run, which validates
  // the area without drawing.
  if (!IsPrintJobOpen() && !empty && dc != nullptr) {
    const bool captured = gCaptured;
    FocusState savedFocus;
    DrawingPort* savedPort = GetCurrentPort();
    // A paint can arrive in the middle of mouse tracking, whose drawing focus must then survive
    // it.
    if (captured) SaveFocusState(savedFocus);
    SetCurrentPort(nullptr);
    ClearFocusView();
    PortPixelRecord* pixels = port->pixels;
    if (pixels->dc != nullptr && !pixels->dcKept) RaiseFailure(kUnimplemented, 0);
    // The port's own context and its kept flag are remembered here and have to be put back
    // together after the drawing.
    HDC own = pixels->dc;
    const int16_t kept = pixels->dcKept;
    pixels->dc = dc;
    pixels->dcKept = 1;
    // Makes the port's top left corner fall on client pixel 0, 0, so the view draws in port
    // coordinates.
    SetWindowOrgEx(dc, port->portRect.left, port->portRect.top, nullptr);
    FailureFrame frame;
    // A failure while drawing still falls through to the lines that give back the context, restore
    // the focus and end the paint.
    frame.Try([&] {
      view->FocusDrawing();
      const ShortPoint origin = view->GetPortOrigin();
      const LongPoint offset = view->GetLongOffset();
      const RECT& r = ps.rcPaint;
      // Moves the client rectangle into the view's coordinates, ordered top, left, bottom, right.
      // The long offset carries what a 16-bit origin cannot hold: client row 10 with origin 0 and
      // offset 40000 is row 40010.
      view->DrawContents({r.top + origin.v + offset.v, r.left + origin.h + offset.h, r.bottom + origin.v + offset.v,
                          r.right + origin.h + offset.h});
    });
    // Port and focus are dropped before the borrowed context is taken away, as EndPaint ends its
    // use.
    SetCurrentPort(nullptr);
    ClearFocusView();
    pixels->dc = own;
    pixels->dcKept = kept;
    if (captured) {
      // With a saved view its focus is restored; without one the port that was current before is
      // enough.
      if (savedFocus.view != nullptr)
        RestoreFocusState(savedFocus);
      else
        SetCurrentPort(savedPort);
    }
    EndPaint(window, &ps);
    frame.Pop();
    return;
  }
  EndPaint(window, &ps);
}

namespace {
// The scroller whose bar has this window, and the bar's index.
TScroller* ScrollerOfBar(TView* root, HWND bar, int& index) {
  // Searches depth first and sets index on a match alone, so the caller's value stands when
  // nothing is found.
  if (root == nullptr) return nullptr;
  if (auto* scroller = dynamic_cast<TScroller*>(root)) {
    for (int i : {0, 1}) {
      TView* barView = scroller->ScrollBarView(i);
      if (barView != nullptr && barView->GetWindowHandle() == bar) {
        index = i;
        return scroller;
      }
    }
  }
  TScroller* found = nullptr;
  root->EachSubview([&](TView* sub) {
    if (found == nullptr) found = ScrollerOfBar(sub, bar, index);
  });
  return found;
}
}  // namespace

// Works out the new offset from the bar's notification and scrolls by the difference. A bar that
// belongs to no scroller below the view, or is of another class, raises a failure.
void ScrollBarToScroller(TView* view, WPARAM code, HWND scrollBar) {
  int index = 0;
  TScroller* scroller = ScrollerOfBar(view, scrollBar, index);
  TView* barView = scroller != nullptr ? scroller->ScrollBarView(index) : nullptr;
  if (barView == nullptr || barView->GetClassID() != FourCC("ssbr")) RaiseFailure(kUnimplemented, 0);
  const int notification = LOWORD(code);
  // Drops the end-of-scroll notification, which is numbered above SB_BOTTOM.
  if (notification > SB_BOTTOM) return;
  // Index 0 is the vertical bar: its axis is v.
  const bool vertical = index == 0;
  const LongPoint limitPoint = scroller->ScrollLimit();
  const int32_t limit = vertical ? limitPoint.v : limitPoint.h;
  const int32_t line = vertical ? scroller->ScrollUnit().v : scroller->ScrollUnit().h;
  const int32_t page = vertical ? scroller->GetSize().v : scroller->GetSize().h;
  const int32_t now = vertical ? scroller->GetScrollOffset().v : scroller->GetScrollOffset().h;
  int32_t target = now;
  switch (notification) {
    case SB_LINEUP: target = now - line; break;
    case SB_LINEDOWN: target = now + line; break;
    // A page step keeps one line of the old view in sight: with a page of 300 and a line of 16 it
    // moves 284.
    case SB_PAGEUP: target = now + line - page; break;
    case SB_PAGEDOWN: target = now + page - line; break;
    case SB_TOP: target = 0; break;
    case SB_BOTTOM: target = limit; break;
    default: {  // thumb
      // The thumb position arrives in 16 bits. A limit of 100000 was halved twice to 25000, so a
      // position of 10000 is doubled twice to 40000.
      int32_t position = int32_t(HIWORD(code));
      // The bar's range was halved to fit 16 bits: double the position back.
      for (int32_t extent = limit; extent > 32767; extent /= 2) position *= 2;
      target = position;
      break;
    }
  }
  // A negative limit counts as 0, which also keeps the clamp's bounds in order.
  target = std::clamp(target, int32_t(0), std::max(limit, int32_t(0)));
  const int32_t distance = target - now;
  // At either end a further step changes nothing, so no scroll is made.
  if (distance == 0) return;
  scroller->ScrollBy(vertical ? LongPoint{distance, 0} : LongPoint{0, distance}, true);
}

TWindow* ActiveFrameworkWindow() { return gActiveWindow; }

// Switches a framework window's subviews between active and inactive and keeps gActiveWindow in
// step. Nothing happens for a null window or while a print job is open.
void HandleWindowActivation(TWindow* window, bool activating) {
  if (window == nullptr || IsPrintJobOpen()) return;
  ++gMenuSetupPending;
  DrawingPort* port = window->GetDrawingPort();
  // The menus are already marked for setup by now, even if the window has no port or an unlisted
  // one.
  if (port == nullptr || port->unlisted != 0) return;
  // The previous window is deactivated first. This nested call passes false, so it goes no deeper.
  if (activating && gActiveWindow != nullptr && gActiveWindow != window)
    HandleWindowActivation(gActiveWindow, false);
  if (window->IsFloating()) {
    window->FocusDrawing();
  } else {
    window->FocusDrawing();
    // Done for both directions: on activation the subviews are first switched off and then on
    // again below. Floating windows skip this step.
    window->ActivateSubviews(false);
    RestoreStaticSystemColors();
    SetCurrentPort(nullptr);
    ClearFocusView();
  }
  if (activating) {
    window->FocusDrawing();
    window->ActivateSubviews(true);
    gActiveWindow = window;
  } else if (gActiveWindow == window) {
    gActiveWindow = nullptr;
  }
}

// gActiveWindow is not owned, so a window about to be freed has to be forgotten here; otherwise
// the next activation would call into freed memory.
void ForgetActiveFrameworkWindow(TWindow* window) {
  if (gActiveWindow == window) gActiveWindow = nullptr;
}

void SyncPeerPort(TView* view) {
  if (auto* window = dynamic_cast<TWindow*>(view)) SyncViewPortToFrame(window);
}

// False means the window is no framework window and the click is still to be handled. True means
// it is dealt with, which in a modal state means swallowed.
bool ClickOnCaptionBar(HWND window, POINT point) {
  auto* peer = dynamic_cast<FrameworkWindowPeer*>(PeerOfWindow(window));
  auto* view = peer != nullptr ? dynamic_cast<TWindow*>(peer->View()) : nullptr;
  if (view == nullptr) return false;
  if (InModalState()) return true;
  if (gActiveWindow != nullptr) gActiveWindow->FocusDrawing();
  view->FocusDrawing();
  EventRecord& record = MouseEventRecord();
  record.kind = kMouseDownEvent;
  record.where = point;
  record.ticks = uint32_t(GetMessageTime()) / 16;
  record.modifiers = CurrentModifiers();
  record.clicks = 1;
  view->HandleMouseDown(view->SuperToLocalPoint({point.y, point.x}), &record, 0);
  return true;
}

// The repeat speed belongs to the whole system, so it is saved once, changed while this program is
// active and put back when it is not. Saving after SetFastKeyboardSpeed would lose the user's
// value.
void SaveKeyboardSpeed() { SystemParametersInfo(SPI_GETKEYBOARDSPEED, 0, &gSavedKeyboardSpeed, 0); }
void RestoreKeyboardSpeed() { SystemParametersInfo(SPI_SETKEYBOARDSPEED, gSavedKeyboardSpeed, nullptr, 0); }
void SetFastKeyboardSpeed() { SystemParametersInfo(SPI_SETKEYBOARDSPEED, 3, nullptr, 0); }

void SetApplicationModalQuery(bool (*isModal)()) { gIsModal = isModal; }
bool ApplicationIsModal() {
  // An installed query replaces the application's own answer entirely.
  if (gIsModal != nullptr) return gIsModal();
  return gApplication != nullptr && gApplication->IsModal();
}

void HandleAppActivation(bool active) {
  HWND frame = GetFrameWindow();
  // Activation before the frame is visible is ignored, so the keyboard speed and palette stay
  // untouched until then.
  if (gApplication == nullptr || frame == nullptr || !IsWindowVisible(frame)) return;
  if (active) {
    RealizeAppPalette();
    SetFastKeyboardSpeed();
    // The clipboard may hold what another program put there meanwhile.
    GetClipboardHandler().ImportClipboard(true);
  } else {
    RestoreKeyboardSpeed();
    RestoreStaticSystemColors();
  }
  // Files cannot be dropped on the frame while the application is modal. This is evaluated on
  // activation and deactivation alike.
  DragAcceptFiles(frame, ApplicationIsModal() ? FALSE : TRUE);
}

void RepaintFrameNonClient() {
  HWND frame = GetFrameWindow();
  if (frame == nullptr) return;
  // Large enough to cover the frame wherever it stands. SendMessage returns after the painting is
  // done, so the region can be deleted right after it.
  HRGN region = CreateRectRgn(-32767, -32767, 32767, 32767);
  SendMessage(frame, WM_NCPAINT, reinterpret_cast<WPARAM>(region), 0);
  DeleteObject(region);
}

// Offers a message to the first enabled behaviour as an event. True means the caller should go on
// with the message; false means it was consumed, failed or was turned into another kind of event.
bool MessageToEvent(const MSG& message) {
  EventRecord record;
  POINT p{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
  switch (message.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      record.kind = kKeyDownEvent;
      record.keyData = TranslateVirtualKey(int(message.wParam), message.lParam);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      record.kind = kMouseDownEvent;
      ClientToScreen(message.hwnd, &p);
      break;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      // Non-client messages already carry screen coordinates, so no conversion is made, unlike in
      // the client cases.
      record.kind = kMouseDownEvent;
      break;
    case WM_LBUTTONUP:
      record.kind = kMouseUpEvent;
      ClientToScreen(message.hwnd, &p);
      break;
    case WM_NCLBUTTONUP:
      record.kind = kMouseUpEvent;
      break;
    case WM_PARENTNOTIFY:
      // Of the parent notifications just a left button press counts; the others pass through.
      if (LOWORD(message.wParam) != WM_LBUTTONDOWN) return true;
      record.kind = kMouseDownEvent;
      ClientToScreen(message.hwnd, &p);
      break;
    default:
      return true;
  }
  record.ticks = Ticks();
  record.where = p;
  record.modifiers = CurrentModifiers();
  if (gApplication == nullptr) return true;
  TAttachedHandler* behaviour = gApplication->FirstEnabledBehaviour();
  if (behaviour == nullptr) return true;
  // Remembered because the behaviour gets the record itself and may rewrite its kind.
  const int16_t kind = record.kind;
  bool consumed = false;
  // A behaviour that fails over the event has its failure shown; the event
  // goes no further.
  if (!RunReportingFailures([&] { consumed = behaviour->FilterEvent(&record); })) return false;
  if (consumed) return false;
  return record.kind == kind;
}

// Rebuilds a MSG for callers inside a window procedure, who have just the four parameters. Time
// and cursor position are those of this call.
bool HandleMessageAsEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{window, message, wParam, lParam, GetTickCount(), {0, 0}};
  GetCursorPos(&m.pt);
  return MessageToEvent(m);
}

ThumbnailServices& GetThumbnailServices() {
  static ThumbnailServices services;
  return services;
}

int ThumbnailZoomFactor(int shorterSide, int targetSize) {
  if (shorterSide <= 0 || targetSize <= 0) return 1;
  // Positive factors enlarge, rounded up; negative ones reduce, rounded down. A side of 40 for a
  // target of 100 gives 3, and 250 gives -2, so the result (120 or 125) still covers the target
  // unless the limit of 16 steps in.
  int factor = shorterSide < targetSize ? (targetSize + shorterSide - 1) / shorterSide : -(shorterSide / targetSize);
  factor = std::clamp(factor, -16, 16);
  return factor == 0 ? 1 : factor;
}

HBITMAP MakeDocumentThumbnail(TWindow* window, int width, int height) {
  ThumbnailServices& services = GetThumbnailServices();
  int imageWidth = 0, imageHeight = 0;
  // A null result means no thumbnail: no window, no service installed, or an image size that
  // cannot be told.
  if (window == nullptr || !services.imageSize || !services.imageSize(window, imageWidth, imageHeight)) return nullptr;
  if (imageWidth < 3 || imageHeight < 3 || !services.drawImage) return nullptr;
  // The shorter sides are compared, so the longer side of the image may exceed the thumbnail.
  const int zoom = ThumbnailZoomFactor(std::min(imageWidth, imageHeight), std::min(width, height));
  return services.drawImage(window, width, height, zoom);
}

namespace {
// Visits a view before its subviews and tolerates a null root.
void EachViewInTree(TView* view, const std::function<void(TView*)>& visit) {
  if (view == nullptr) return;
  visit(view);
  view->EachSubview([&](TView* sub) { EachViewInTree(sub, visit); });
}

// Text beyond 256 characters is cut off.
std::string WindowTextOf(HWND window) {
  char text[257] = {};
  GetWindowText(window, text, sizeof text);
  return text;
}

constexpr FourCharCode kPopupClass = FourCC("popp");
}  // namespace

// Works in two passes over the view tree: the first collects the mnemonics that other controls
// already have, the second gives one to each popup label that lacks it. The order matters, since a
// label could otherwise take a letter that a later control uses.
void AssignDialogMnemonics(TView* dialog) {
  bool used[256] = {};
  EachViewInTree(dialog, [&](TView* view) {
    HWND window = static_cast<HWND>(view->GetWindowHandle());
    if (view->GetClassID() == kPopupClass || window == nullptr) return;
    const std::string text = WindowTextOf(window);
    const size_t amp = text.find('&');
    if (amp != std::string::npos && amp + 1 < text.size()) used[uint8_t(text[amp + 1])] = true;
  });
  const bool shiftJis = IsSystemFontShiftJis();
  EachViewInTree(dialog, [&](TView* view) {
    HWND label = static_cast<HWND>(view->LabelWindow());
    if (view->GetClassID() != kPopupClass || view->GetWindowHandle() == nullptr || label == nullptr) return;
    std::string title = WindowTextOf(label);
    if (title.empty()) return;
    // A dialog run again keeps the mnemonic it was given the first time.
    for (size_t i = 0; i < title.size(); ++i) {
      // A double ampersand is a literal one and is stepped over as a pair. A single one before
      // another character is a mnemonic, and the label is left as it is.
      if (title[i] != '&') continue;
      if (i + 1 < title.size() && title[i + 1] != '&') return;
      ++i;
    }
    size_t chosen = std::string::npos;
    const size_t paren = title.rfind('(');
    // Japanese labels carry their letter in brackets at the end. At least two bytes must follow
    // the bracket, as in "(M)", which becomes "(&M)".
    if (shiftJis && paren != std::string::npos && title.size() - paren - 1 >= 2) {
      chosen = paren + 1;
    } else {
      for (size_t i = 0; i < title.size() && chosen == std::string::npos; ++i) {
        const auto c = uint8_t(title[i]);
        if (c == '&') continue;
        // A character is free when neither its capital nor its small form is taken. With M in use,
        // "Mode" becomes "M&ode". If no character is free the label stays unchanged.
        if (!used[uint8_t(std::toupper(c))] && !used[uint8_t(std::tolower(c))]) chosen = i;
      }
    }
    if (chosen == std::string::npos) return;
    title.insert(chosen, 1, '&');
    SetWindowText(label, title.c_str());
  });
}

// Moves the parent of the window's port, which is the outer window, and keeps its size, stacking
// order and activation.
void CenterWindowOnFrame(TWindow* window) {
  HWND port = window != nullptr ? window->PortWindow() : nullptr;
  HWND frame = port != nullptr ? GetParent(port) : nullptr;
  HWND main = GetFrameWindow();
  if (frame == nullptr || main == nullptr) return;
  RECT outer{}, own{};
  GetWindowRect(main, &outer);
  GetWindowRect(frame, &own);
  // Half the difference of the sizes is added to the frame's corner: 1000 and 400 wide give 300. A
  // window larger than the frame sticks out evenly on both sides.
  POINT at{outer.left + ((outer.right - outer.left) - (own.right - own.left)) / 2,
           outer.top + ((outer.bottom - outer.top) - (own.bottom - own.top)) / 2};
  // A child window is placed in its parent's client coordinates.
  if (GetWindowLongPtr(frame, GWL_STYLE) & WS_CHILD) ScreenToClient(GetParent(frame), &at);
  SetWindowPos(frame, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetBackColorToButtonFace() {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Multiplying by 257 spreads 8 bits over the full 16-bit range: 255 becomes 65535 and 192
  // becomes 49344.
  SetPortBackRGB({uint16_t(GetRValue(face) * 257), uint16_t(GetGValue(face) * 257), uint16_t(GetBValue(face) * 257)});
}

void CopyToCountedString(const char* source, CountedString& destination) {
  destination = CountedString(std::string_view(source != nullptr ? source : ""));
}

void CopyFromCountedString(const CountedString& source, char* destination, size_t size) {
  if (destination == nullptr || size == 0) return;
  // One byte is kept for the terminator: a size of 4 turns "Hello" into "Hel".
  const size_t n = std::min(size_t(source.Length()), size - 1);
  std::memcpy(destination, source.Text(), n);
  destination[n] = 0;
}

// Lets the object dispose of itself through Free; the pointer must not be used afterwards.
void FreeViewObject(TBaseObject* object) {
  if (object != nullptr) object->Free();
}
