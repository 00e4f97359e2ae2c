// Activation of top-level windows, the keyboard focus and the mouse capture.
#include "platform/user/DisplayDriver.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowObject.h"

namespace {

// Holds handles and not pointers, because the windows named here may be destroyed by any message
// sent below. While appActive is false, GetActiveWindow and GetFocus answer null. lastActive is
// where SetApplicationActive goes back to.
struct FocusState {
  HWND active = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;
  HWND lastActive = nullptr;
  bool appActive = false;
};

FocusState& State() {
  static FocusState state;
  return state;
}

// The handles are copied first and looked up one by one, since a procedure may create, restack or
// destroy top-level windows during the round.
void TellTopLevels(bool active) {
  std::vector<HWND> top;
  for (WindowObject* w : Desktop()->children) top.push_back(w->handle);
  for (HWND h : top)
    if (WindowObject* w = WindowOf(h)) CallProcedure(w, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

// The window is looked up again for the second message because WM_NCACTIVATE may have destroyed
// it.
void Deactivate(HWND old, HWND next) {
  if (WindowObject* o = WindowOf(old)) {
    o->ncActive = false;
    CallProcedure(o, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(next));
  }
  if (WindowObject* o = WindowOf(old)) CallProcedure(o, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(next));
}

}  // namespace

// The old window hears first, then the top-level windows if the application was inactive, and only
// then is the new one recorded, raised and told. Null, child and disabled windows are ignored.
void ActivateTopLevel(WindowObject* w, WPARAM how) {
  FocusState& s = State();
  if (w == nullptr || !IsTopLevel(w) || (w->style & WS_DISABLED)) return;
  const HWND handle = w->handle;
  // Already active: it is only raised, with no messages.
  if (s.active == handle && s.appActive) {
    MoveToFront(w);
    return;
  }
  const HWND old = s.active;
  if (old != nullptr) Deactivate(old, handle);
  if (!s.appActive) {
    s.appActive = true;
    TellTopLevels(true);
  }
  if ((w = WindowOf(handle)) == nullptr) return;
  s.active = handle;
  s.lastActive = handle;
  MoveToFront(w);
  // GetLastActivePopup of the owner answers from this.
  if (w->owner != nullptr) w->owner->lastActivePopup = w;
  w->ncActive = true;
  CallProcedure(w, WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(old));
  if ((w = WindowOf(handle)) == nullptr) return;
  CallProcedure(w, WM_ACTIVATE, how, reinterpret_cast<LPARAM>(old));
}

// Takes focus and activation away from a window, as DestroyWindow needs before the object goes.
// Focus counts as held when it is on a child of the window too.
void DeactivateIfActive(WindowObject* w) {
  FocusState& s = State();
  const HWND handle = w->handle;
  if (s.focus != nullptr && (s.focus == handle || IsChild(handle, s.focus))) {
    const HWND old = s.focus;
    s.focus = nullptr;
    if (WindowObject* f = WindowOf(old)) CallProcedure(f, WM_KILLFOCUS, 0, 0);
  }
  if (s.active != handle) return;
  // The owner, else the frontmost other visible top-level window.
  WindowObject* next = nullptr;
  if (w->owner != nullptr && IsReallyVisible(w->owner) && !(w->owner->style & WS_DISABLED))
    next = w->owner;
  for (WindowObject* o : Desktop()->children) {
    if (next != nullptr) break;
    if (o != w && IsReallyVisible(o) && !(o->style & (WS_DISABLED | WS_MINIMIZE))) next = o;
  }
  Deactivate(handle, next != nullptr ? next->handle : nullptr);
  // Cleared before the next window is activated, or ActivateTopLevel would send the deactivation
  // messages a second time.
  s.active = nullptr;
  if (next != nullptr) ActivateTopLevel(next, WA_ACTIVE);
}

HWND GetActiveWindow() { return State().appActive ? State().active : nullptr; }

HWND SetActiveWindow(HWND window) {
  const HWND old = GetActiveWindow();
  WindowObject* w = WindowOf(window);
  if (w == nullptr) return nullptr;
  while (!IsTopLevel(w)) w = w->parent;
  ActivateTopLevel(w, WA_ACTIVE);
  return old;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL SetForegroundWindow(HWND window) {
  if (!IsWindow(window)) return FALSE;
  SetActiveWindow(window);
  // The program comes to the front of the display it shows on.
  BringDisplayToFront();
  return TRUE;
}

HWND GetFocus() { return State().appActive ? State().focus : nullptr; }

// Moves the focus, activating the top-level window first if needed. It is refused when the window
// or one of its parents is disabled or minimised.
HWND SetFocus(HWND window) {
  FocusState& s = State();
  const HWND old = s.focus;
  if (window == nullptr) {
    s.focus = nullptr;
    if (WindowObject* o = WindowOf(old)) CallProcedure(o, WM_KILLFOCUS, 0, 0);
    return old;
  }
  WindowObject* w = WindowOf(window);
  if (w == nullptr || IsDesktop(w)) return nullptr;
  for (WindowObject* p = w; p != nullptr && !IsDesktop(p); p = p->parent)
    if (p->style & (WS_DISABLED | WS_MINIMIZE)) return nullptr;
  WindowObject* top = w;
  while (!IsTopLevel(top)) top = top->parent;
  if (s.active != top->handle || !s.appActive) ActivateTopLevel(top, WA_ACTIVE);
  if (WindowOf(window) == nullptr || s.focus == window) return old;
  // Read anew, because activation can run the default WM_ACTIVATE handling, which sets the focus
  // itself. WM_KILLFOCUS must go to the window that holds it now.
  const HWND previous = s.focus;
  s.focus = window;
  if (WindowObject* o = WindowOf(previous))
    CallProcedure(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  // A WM_KILLFOCUS handler may have moved the focus on, and then this window must not be told it
  // has it.
  if (s.focus == window)
    if (WindowObject* n = WindowOf(window))
      CallProcedure(n, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return old;
}

HWND GetCapture() { return State().capture; }

HWND SetCapture(HWND window) {
  FocusState& s = State();
  const HWND old = s.capture;
  if (window != nullptr && !IsWindow(window)) return old;
  // Stored before the old holder is told, so GetCapture already answers the new window inside
  // WM_CAPTURECHANGED.
  s.capture = window;
  if (old != nullptr && old != window)
    if (WindowObject* o = WindowOf(old))
      CallProcedure(o, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return old;
}

BOOL ReleaseCapture() {
  FocusState& s = State();
  const HWND old = s.capture;
  s.capture = nullptr;
  if (WindowObject* o = WindowOf(old)) CallProcedure(o, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

// On leaving, focus and activation are given up in that order and the active window is remembered.
// On return that window is activated if it still shows, else only the flag is set and the
// top-level windows are told.
void SetApplicationActive(bool active) {
  FocusState& s = State();
  if (active == s.appActive) return;
  if (!active) {
    const HWND old = s.active;
    if (s.focus != nullptr) {
      const HWND f = s.focus;
      s.focus = nullptr;
      if (WindowObject* o = WindowOf(f)) CallProcedure(o, WM_KILLFOCUS, 0, 0);
    }
    Deactivate(old, nullptr);
    s.appActive = false;
    s.active = nullptr;
    TellTopLevels(false);
    s.lastActive = old;
    return;
  }
  if (WindowObject* w = WindowOf(s.lastActive); w != nullptr && IsReallyVisible(w)) {
    ActivateTopLevel(w, WA_ACTIVE);
  } else {
    s.appActive = true;
    TellTopLevels(true);
  }
}

bool IsApplicationActive() { return State().appActive; }

// Clears the handles without sending messages. DestroyTree calls it after WM_NCDESTROY, when the
// window should hear nothing more.
void ForgetInputWindow(HWND window) {
  FocusState& s = State();
  if (s.capture == window) s.capture = nullptr;
  if (s.focus == window) s.focus = nullptr;
  if (s.active == window) s.active = nullptr;
  if (s.lastActive == window) s.lastActive = nullptr;
}
