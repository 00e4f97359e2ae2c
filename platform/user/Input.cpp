// The cursor, key states and input injection.
#include "platform/user/Input.h"

#include <array>
#include <atomic>
#include <cstdlib>

#include "platform/kernel/Clock.h"
#include "platform/user/DisplayDriver.h"
#include "platform/user/Message.h"
#include "platform/user/MessageInput.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/Timer.h"
#include "platform/user/WindowObject.h"

namespace {

struct InputState {
  POINT cursor{0, 0};
  std::array<BYTE, 256> keys{};      // as input arrives
  std::array<BYTE, 256> queueKeys{};  // as the messages taken so far say
  // Set by a press and cleared by GetAsyncKeyState, so a key pressed and released between two
  // queries is still reported.
  std::array<bool, 256> pressedSinceQuery{};
  // The last button press, for double clicks.
  HWND clickWindow = nullptr;
  int clickButton = 0;
  DWORD clickTime = 0;
  POINT clickPoint{0, 0};
  LRESULT clickHit = 0;
};

InputState& S() {
  static InputState state;
  return state;
}

// The cursor position as other threads read it (the mouse sampler): x in the
// high half, y in the low half. The user-interface thread writes it with
// every move.
std::atomic<uint64_t> gSharedCursor{0};

void MoveCursor(POINT p) {
  S().cursor = p;
  // Both halves go out in one store, so a reader can't pair the x of one move with the y of
  // another. The casts through uint32_t keep a negative y from spilling into x: (-1, 5) becomes
  // 0xFFFFFFFF00000005.
  gSharedCursor = (uint64_t(uint32_t(p.x)) << 32) | uint32_t(p.y);
}

bool Down(int vk) { return (S().keys[size_t(vk & 0xFF)] & 0x80) != 0; }

// Built from the keys as input arrives, not from queueKeys, so the flags describe the moment the
// message is made.
WPARAM MouseKeyFlags() {
  WPARAM flags = 0;
  if (Down(VK_LBUTTON)) flags |= MK_LBUTTON;
  if (Down(VK_RBUTTON)) flags |= MK_RBUTTON;
  if (Down(VK_SHIFT)) flags |= MK_SHIFT;
  if (Down(VK_CONTROL)) flags |= MK_CONTROL;
  return flags;
}

MSG Make(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return {window, message, wParam, lParam, GetTickCount(), S().cursor};
}

// Climbs from the window to its parents, telling each about the press in that parent's own client
// coordinates. The climb ends at the first window that is not a child or has WS_EX_NOPARENTNOTIFY.
void NotifyParents(HWND window, UINT message) {
  for (HWND child = window; child != nullptr;) {
    // Looked up again on each pass, because the handler of the last message may have destroyed the
    // window.
    WindowObject* w = WindowOf(child);
    if (w == nullptr || !(w->style & WS_CHILD) || (w->exStyle & WS_EX_NOPARENTNOTIFY)) return;
    const HWND parent = w->parent->handle;
    POINT p = S().cursor;
    ScreenToClient(parent, &p);
    SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(int(message), 0), MAKELPARAM(p.x, p.y));
    child = parent;
  }
}

// Client and non-client mouse messages of one kind.
struct MouseKinds {
  UINT client, nc;
};

// Finds the window for a mouse event at the current cursor position, lets it answer hit-test and
// activation questions by SendMessage, then queues the mouse message itself. Callers must update
// the cursor and key table first, since both are read here.
void RouteMouse(UINT clientMessage, UINT ncMessage, bool press) {
  InputState& s = S();
  // With the mouse captured, the capturing window gets the event as a client message wherever the
  // pointer is, without hit test, activation or WM_SETCURSOR.
  HWND target = GetCapture();
  LRESULT hit = HTCLIENT;
  if (target == nullptr) {
    target = WindowFromPoint(s.cursor);
    if (target == nullptr) return;
    hit = SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(s.cursor.x, s.cursor.y));
  }
  if (press && GetCapture() == nullptr) {
    // A disabled window, or one answering HTERROR, gets only WM_SETCURSOR with the button message
    // in the high word; the press is not queued.
    if (!IsWindowEnabled(target) || hit == HTERROR) {
      SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(int(hit), int(clientMessage)));
      return;
    }
    const HWND top = GetAncestorTopLevel(target);
    // Stands when the target is itself the active window, which is then not asked.
    LRESULT how = MA_ACTIVATE;
    if (target != GetActiveWindow())
      how = SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                        MAKELPARAM(int(hit), int(clientMessage)));
    if ((how == MA_ACTIVATE || how == MA_ACTIVATEANDEAT) && top != GetActiveWindow())
      if (WindowObject* t = WindowOf(top)) ActivateTopLevel(t, WA_CLICKACTIVE);
    // The handlers run by the messages above may have destroyed the target; the same check follows
    // each further group of sends.
    if (!IsWindow(target)) return;
    // Document children of an MDI client are told that a click activates them.
    if (how == MA_ACTIVATE || how == MA_ACTIVATEANDEAT)
      for (WindowObject* w = WindowOf(target); w != nullptr && !IsTopLevel(w); w = w->parent)
        if (w->exStyle & WS_EX_MDICHILD) SendMessage(w->handle, WM_CHILDACTIVATE, 0, 0);
    if (!IsWindow(target)) return;
    // The window may be active by now, but the press is swallowed: nothing is queued and the
    // double-click record stays as it was.
    if (how == MA_ACTIVATEANDEAT || how == MA_NOACTIVATEANDEAT) return;
  }
  // Asked anew, since a handler above may have captured the mouse.
  if (GetCapture() == nullptr)
    SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                MAKELPARAM(int(hit), int(clientMessage)));
  if (!IsWindow(target)) return;
  UINT message = hit == HTCLIENT ? clientMessage : ncMessage;
  const int button = clientMessage == WM_LBUTTONDOWN ? VK_LBUTTON : VK_RBUTTON;
  if (press) {
    // The metrics give the full size of the double-click area, so half of it is allowed on either
    // side of the first press.
    const int dx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, dy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    WindowObject* w = WindowOf(target);
    // Outside the client area a double click needs no class style; inside, the window class must
    // have CS_DBLCLKS.
    const bool classDouble = hit != HTCLIENT || (w->cls != nullptr && (w->cls->info.style & CS_DBLCLKS));
    const DWORD now = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    if (classDouble && s.clickWindow == target && s.clickButton == button && s.clickHit == hit &&
        now - s.clickTime <= GetDoubleClickTime() && std::abs(s.cursor.x - s.clickPoint.x) <= dx &&
        std::abs(s.cursor.y - s.clickPoint.y) <= dy) {
      // The step from press to double click is 2 for both buttons, client and non-client alike,
      // for example 0x0201 to 0x0203 and 0x00A4 to 0x00A6.
      message += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
      // Forgetting the first press makes a quick third one count as a new single press, not as
      // another double click.
      s.clickWindow = nullptr;
    } else {
      s.clickWindow = target;
      s.clickButton = button;
      s.clickTime = now;
      s.clickPoint = s.cursor;
      s.clickHit = hit;
    }
    // Parents are told of the plain press even when the target gets a double click.
    if (hit == HTCLIENT) NotifyParents(target, clientMessage);
  }
  // Client messages carry the key flags and client coordinates; non-client ones carry the hit code
  // and screen coordinates.
  if (hit == HTCLIENT) {
    POINT p = s.cursor;
    ScreenToClient(target, &p);
    QueueInputMessage(Make(target, message, MouseKeyFlags(), MAKELPARAM(p.x, p.y)));
  } else {
    QueueInputMessage(Make(target, message, WPARAM(hit), MAKELPARAM(s.cursor.x, s.cursor.y)));
  }
}

// Scan codes of the keys (set 1), by virtual key.
BYTE ScanCodeOf(int vk) {
  // Filled once, on the first call. Keys not listed stay 0, which is what callers then get.
  static const std::array<BYTE, 256> table = [] {
    std::array<BYTE, 256> t{};
    const char* letters = "QWERTYUIOP";
    // Neighbouring keys have consecutive codes, so a row needs only its first one: Q is 16, W 17
    // and P 25.
    for (int i = 0; letters[i]; ++i) t[size_t(letters[i])] = BYTE(16 + i);
    const char* middle = "ASDFGHJKL";
    for (int i = 0; middle[i]; ++i) t[size_t(middle[i])] = BYTE(30 + i);
    const char* bottom = "ZXCVBNM";
    for (int i = 0; bottom[i]; ++i) t[size_t(bottom[i])] = BYTE(44 + i);
    // The digit 1 has code 2 and 9 has code 10; 0 follows 9 on the keyboard and is set apart.
    for (int d = 1; d <= 9; ++d) t[size_t('0' + d)] = BYTE(1 + d);
    t['0'] = 11;
    t[VK_ESCAPE] = 1; t[VK_BACK] = 14; t[VK_TAB] = 15; t[VK_RETURN] = 28;
    t[VK_CONTROL] = 29; t[VK_SHIFT] = 42; t[VK_MENU] = 56; t[VK_SPACE] = 57; t[VK_CAPITAL] = 58;
    for (int f = 0; f < 10; ++f) t[size_t(VK_F1 + f)] = BYTE(59 + f);
    t[VK_F11] = 87; t[VK_F12] = 88; t[VK_NUMLOCK] = 69;
    t[VK_HOME] = 71; t[VK_UP] = 72; t[VK_PRIOR] = 73; t[VK_LEFT] = 75; t[VK_RIGHT] = 77;
    t[VK_END] = 79; t[VK_DOWN] = 80; t[VK_NEXT] = 81; t[VK_INSERT] = 82; t[VK_DELETE] = 83;
    t[VK_NUMPAD7] = 71; t[VK_NUMPAD8] = 72; t[VK_NUMPAD9] = 73; t[VK_SUBTRACT] = 74;
    t[VK_NUMPAD4] = 75; t[VK_NUMPAD5] = 76; t[VK_NUMPAD6] = 77; t[VK_ADD] = 78;
    t[VK_NUMPAD1] = 79; t[VK_NUMPAD2] = 80; t[VK_NUMPAD3] = 81; t[VK_NUMPAD0] = 82;
    t[VK_DECIMAL] = 83; t[VK_MULTIPLY] = 55; t[VK_DIVIDE] = 53;
    t[VK_OEM_MINUS] = 12; t[VK_OEM_PLUS] = 13; t[VK_OEM_4] = 26; t[VK_OEM_6] = 27;
    t[VK_OEM_1] = 39; t[VK_OEM_7] = 40; t[VK_OEM_3] = 41; t[VK_OEM_5] = 43;
    t[VK_OEM_COMMA] = 51; t[VK_OEM_PERIOD] = 52; t[VK_OEM_2] = 53;
    return t;
  }();
  return table[size_t(vk & 0xFF)];
}

}  // namespace

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr) return FALSE;
  const uint64_t packed = gSharedCursor.load();
  *point = {LONG(int32_t(uint32_t(packed >> 32))), LONG(int32_t(uint32_t(packed)))};
  return TRUE;
}

// Only the position changes; no mouse message is queued.
BOOL SetCursorPos(int x, int y) {
  MoveCursor({x, y});
  return TRUE;
}

// Replays a message onto queueKeys, so that GetKeyState matches the messages the program has
// handled and not input still waiting.
void NoteInputMessageTaken(const MSG& message) {
  InputState& s = S();
  auto set = [&](int vk, bool down) {
    BYTE& k = s.queueKeys[size_t(vk & 0xFF)];
    // The toggle bit flips only when the key goes from up to down, so auto-repeat leaves it alone.
    if (down && !(k & 0x80)) k ^= 0x01;
    k = down ? BYTE(k | 0x80) : BYTE(k & ~0x80);
  };
  switch (message.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: set(int(message.wParam), true); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: set(int(message.wParam), false); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: set(VK_LBUTTON, true); break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP: set(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN: set(VK_RBUTTON, true); break;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP: set(VK_RBUTTON, false); break;
    default: break;
  }
}

SHORT GetKeyState(int virtualKey) {
  const BYTE k = S().queueKeys[size_t(virtualKey & 0xFF)];
  // Bit 15 is the sign bit of a SHORT, so a key that is down gives a negative result.
  return SHORT(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey) {
  // A loop that tracks a press asks for the button, not the queue: the
  // display's input is taken first so that the answer is the present one,
  // whether or not the loop captured the mouse (a press held past the poll
  // that delivered it is otherwise never seen to end).
  if (virtualKey == VK_LBUTTON || virtualKey == VK_RBUTTON) PollDisplayDriver();
  // The state is read after the poll, which may have changed it.
  InputState& s = S();
  const size_t i = size_t(virtualKey & 0xFF);
  const bool pressed = s.pressedSinceQuery[i];
  s.pressedSinceQuery[i] = false;
  return SHORT(((s.keys[i] & 0x80) ? 0x8000 : 0) | (pressed ? 1 : 0));
}

BOOL GetKeyboardState(BYTE* keys256) {
  if (keys256 == nullptr) return FALSE;
  for (size_t i = 0; i < 256; ++i) keys256[i] = S().queueKeys[i];
  return TRUE;
}

UINT MapVirtualKey(UINT code, UINT mapType) {
  if (mapType != 0) return 0;
  return ScanCodeOf(int(code));
}

void InjectMouseMove(int x, int y) {
  MoveCursor({x, y});
  RouteMouse(WM_MOUSEMOVE, WM_NCMOUSEMOVE, false);
}

void InjectMouseLeave(int x, int y) {
  if (GetCapture() != nullptr) return;
  // The window is looked up at the old position, so this has to come before the cursor moves.
  const HWND under = WindowFromPoint(S().cursor);
  MoveCursor({x, y});
  if (under == nullptr) return;
  QueueInputMessage(Make(GetAncestorTopLevel(under), WM_NCMOUSEMOVE, WPARAM(HTNOWHERE), MAKELPARAM(x, y)));
}

void InjectMouseButton(int button, bool down) {
  InputState& s = S();
  // The table changes before routing, so a button-down message carries its own MK_ flag and a
  // button-up message no longer does.
  const size_t i = size_t(button & 0xFF);
  if (down) {
    s.keys[i] |= 0x80;
    s.pressedSinceQuery[i] = true;
  } else {
    s.keys[i] &= BYTE(~0x80);
  }
  const bool left = button == VK_LBUTTON;
  if (down)
    RouteMouse(left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, left ? WM_NCLBUTTONDOWN : WM_NCRBUTTONDOWN, true);
  else
    RouteMouse(left ? WM_LBUTTONUP : WM_RBUTTONUP, left ? WM_NCLBUTTONUP : WM_NCRBUTTONUP, false);
}

void InjectClick(int x, int y, int button) {
  // The move comes first because the press is routed by the cursor position.
  InjectMouseMove(x, y);
  InjectMouseButton(button, true);
  InjectMouseButton(button, false);
}

void InjectKey(int virtualKey, bool down, bool extended) {
  InputState& s = S();
  const size_t i = size_t(virtualKey & 0xFF);
  // Taken before the table changes, as it becomes the previous-state bit of a key-down message.
  const bool wasDown = (s.keys[i] & 0x80) != 0;
  if (down) {
    if (!wasDown) s.keys[i] ^= 0x01;
    s.keys[i] |= 0x80;
    s.pressedSinceQuery[i] = true;
  } else {
    s.keys[i] &= BYTE(~0x80);
  }
  // Read after the change: on the release of Alt itself this is already false, which is why the
  // test below names VK_MENU too.
  const bool alt = Down(VK_MENU);
  const bool ctrl = Down(VK_CONTROL);
  HWND target = GetFocus();
  // Alt together with Ctrl counts as ordinary typing, not as a system key.
  bool sys = (alt && !ctrl) || virtualKey == VK_F10 || (virtualKey == VK_MENU && !ctrl);
  // Without a focus window the key goes to the active window, as a system key whatever it is.
  if (target == nullptr) {
    target = GetActiveWindow();
    sys = true;
  }
  const UINT plain = down ? WM_KEYDOWN : WM_KEYUP;
  if (target == nullptr) {
    // Nobody takes the key; its state changes all the same.
    NoteInputMessageTaken(Make(nullptr, plain, WPARAM(virtualKey), 0));
    return;
  }
  // The low word is a repeat count of 1 and the scan code starts at bit 16: the A key, code 30,
  // gives 0x001E0001.
  LPARAM data = 1 | (LPARAM(ScanCodeOf(virtualKey)) << 16);
  if (extended) data |= KF_EXTENDED_BIT;
  if (alt && !ctrl) data |= KF_ALTDOWN_BIT;
  if (wasDown) data |= KF_REPEAT_BIT;
  if (!down) data |= KF_REPEAT_BIT | KF_UP_BIT;
  const UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  QueueInputMessage(Make(target, message, WPARAM(virtualKey), data));
}

void InjectKeyStroke(int virtualKey, std::initializer_list<int> modifiers) {
  for (int m : modifiers) InjectKey(m, true);
  InjectKey(virtualKey, true);
  InjectKey(virtualKey, false);
  // Modifiers come up in reverse order, so the first one pressed is the last released.
  for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) InjectKey(*it, false);
}

void ResetInputState() {
  InputState& s = S();
  s.keys.fill(0);
  s.queueKeys.fill(0);
  s.pressedSinceQuery.fill(false);
  // A null window is enough to forget the last click, since a press is compared with a real
  // target.
  s.clickWindow = nullptr;
  MoveCursor({0, 0});
}
