/*
 * Reads key and button state and turns queued Windows messages into InputEvent records for
 * tracking loops. PeekMouseOrKeyEvent looks without removing, while TakeMouseButtonEvent consumes
 * button messages. FollowHeldButton ties the parts together: it polls IsMouseStillDown and, on
 * release, takes the button-up message to learn where the button was let go. The shared services
 * record supplies optional callbacks, tested before use.
 */
#include "toolbox/EventPolling.h"

#include "platform/user/Input.h"
#include "platform/user/Message.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/Timer.h"
#include "platform/user/WindowManager.h"
#include "toolbox/DrawingPort.h"
#include "toolbox/IniFlags.h"

namespace {

constexpr int kYieldOnMouseDownFlag = 10;
constexpr UINT kFirstButtonMessage = WM_LBUTTONDOWN;
constexpr UINT kLastButtonMessage = 0x0209;  // WM_MBUTTONDBLCLK

bool Down(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

int16_t PresentModifiers() {
  return int16_t((Down(VK_SHIFT) ? 2 : 0) | (Down(VK_MENU) ? 8 : 0) | (Down(VK_CONTROL) ? 1 : 0));
}

ShortPoint PointOf(LONG x, LONG y) { return {int16_t(y), int16_t(x)}; }

}  // namespace

bool IsLeftButtonDown() { return Down(VK_LBUTTON); }

EventPollingServices& TheEventPollingServices() {
  static EventPollingServices services;
  return services;
}

bool QueryShiftKeyState() { return Down(VK_SHIFT); }
bool QueryControlKeyState() { return Down(VK_CONTROL); }
bool QueryAltKeyState() { return Down(VK_MENU); }
bool QuerySpaceKeyState() { return Down(VK_SPACE); }

void SetKeyMapBit(KeyMap& map, int k, bool set) {
  // Bytes within each 32-bit word run from high to low: key 49 lies in word 1, at byte 3 - 2 of
  // it, so it is map byte 5, bit 1 (0x02).
  const size_t byte = size_t(4 * (k / 32) + 3 - ((k / 8) % 4));
  const uint8_t bit = uint8_t(1u << (k % 8));
  map[byte] = set ? uint8_t(map[byte] | bit) : uint8_t(map[byte] & ~bit);
}

void FillModifierKeyMap(KeyMap& map) {
  SetKeyMapBit(map, kShiftKeyCode, QueryShiftKeyState());
  SetKeyMapBit(map, kSpaceKeyCode, QuerySpaceKeyState());
  SetKeyMapBit(map, kAltKeyCode, QueryAltKeyState());
  SetKeyMapBit(map, kControlKeyCode, QueryControlKeyState());
  // The low bit of GetKeyState is the toggle state, so this records the lock being on rather than
  // the key being held.
  SetKeyMapBit(map, kCapsLockKeyCode, (GetKeyState(VK_CAPITAL) & 1) != 0);
}

bool IsMouseStillDown() {
  auto& services = TheEventPollingServices();
  if (services.trackingSwitchOn && services.trackingSwitchOn()) {
    MSG message;
    const bool down = services.buttonDownFlag && services.buttonDownFlag();
    // A queued button-up counts as released even while the tracked flag still says down. It stays
    // queued so that TakeMouseButtonEvent can fetch its position.
    return down && !PeekMessage(&message, nullptr, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE);
  }
  if (GetIniFlag(kYieldOnMouseDownFlag) != 0) Sleep(10);
  // GetAsyncKeyState reads the physical buttons, so with swapped buttons the primary one is the
  // right.
  return Down(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON);
}

void GetMouseInPort(ShortPoint& point) {
  POINT at{};
  GetCursorPos(&at);
  point = PointOf(at.x, at.y);
  ScreenPointToLocal(point);
}

void FollowHeldButton(const std::function<void()>& pass, const std::function<bool(ShortPoint screen)>& follow) {
  for (;;) {
    if (pass) pass();
    POINT screen{};
    GetCursorPos(&screen);
    const bool released = !IsMouseStillDown();
    if (released) {
      InputEvent up;
      if (TakeMouseButtonEvent(kMouseUpMask, up)) screen = {up.where.h, up.where.v};
    }
    // follow runs before released is tested, so it also gets the final position once the button is
    // up.
    if (!follow(PointOf(screen.x, screen.y)) || released) return;
  }
}

bool TakeMouseButtonEvent(uint16_t mask, InputEvent& event) {
  if (!(mask & (kMouseDownMask | kMouseUpMask))) return false;
  const UINT wanted = (mask & kMouseUpMask) ? WM_LBUTTONUP : WM_LBUTTONDOWN;
  MSG message;
  // Looking first means a request with no match removes nothing; otherwise the loop below would
  // use up the queued button messages in search of one that is not there.
  if (!PeekMessage(&message, nullptr, wanted, wanted, PM_NOREMOVE)) return false;
  // Only mouse-button messages are taken out on the way: keys, the quit
  // message and everything else stay for the loop.
  do {
    if (!PeekMessage(&message, nullptr, kFirstButtonMessage, kLastButtonMessage, PM_REMOVE)) return false;
  } while (message.message != wanted);
  event.modifiers = 0;
  // pt is the cursor position in screen coordinates when the message was posted, so no
  // ClientToScreen is needed.
  event.where = PointOf(message.pt.x, message.pt.y);
  event.message = 0;
  event.time = message.time / 16;
  event.kind = wanted == WM_LBUTTONUP ? 2 : 1;
  if (TheEventPollingServices().noteButtonMessage) TheEventPollingServices().noteButtonMessage(wanted);
  return true;
}

bool PeekMouseOrKeyEvent(uint16_t mask, InputEvent& event) {
  const bool mouse = (mask & (kMouseDownMask | kMouseUpMask)) != 0;
  const bool keys = (mask & kKeyDownMask) != 0;
  MSG found{};
  bool have = false, nonClient = false;
  if (mouse || keys) {
    MSG mouseMessage{}, keyMessage{};
    bool haveMouse = false, haveKey = false;
    if (mouse) {
      // The two button messages have adjacent numbers, so they form a range: both mask bits give
      // down to up, a single bit gives a range of one message.
      const UINT first = (mask & kMouseDownMask) ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      const UINT last = (mask & kMouseUpMask) ? WM_LBUTTONUP : WM_LBUTTONDOWN;
      haveMouse = PeekMessage(&mouseMessage, nullptr, first, last, PM_NOREMOVE) != FALSE;
      if (!haveMouse) {
        const UINT ncFirst = (mask & kMouseDownMask) ? WM_NCLBUTTONDOWN : WM_NCLBUTTONUP;
        const UINT ncLast = (mask & kMouseUpMask) ? WM_NCLBUTTONUP : WM_NCLBUTTONDOWN;
        haveMouse = PeekMessage(&mouseMessage, nullptr, ncFirst, ncLast, PM_NOREMOVE) != FALSE;
        nonClient = haveMouse;
      }
    }
    if (keys) haveKey = PeekMessage(&keyMessage, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) != FALSE;
    // The older message is reported, so a key and a click come out in the order they happened; at
    // equal times the mouse wins.
    if (haveKey && (!haveMouse || keyMessage.time < mouseMessage.time)) {
      found = keyMessage;
      nonClient = false;
      have = true;
    } else if (haveMouse) {
      found = mouseMessage;
      have = true;
    }
  }
  if (have) {
    // These are the modifiers held now, not when the message was queued.
    event.modifiers = PresentModifiers();
    event.time = found.time / 16;
    event.message = 0;
    POINT at{GET_X_LPARAM(found.lParam), GET_Y_LPARAM(found.lParam)};
    // Non-client messages already carry screen coordinates, so converting them would shift the
    // point.
    if (!nonClient && found.hwnd != nullptr) ClientToScreen(found.hwnd, &at);
    event.where = PointOf(at.x, at.y);
    switch (found.message) {
      case WM_LBUTTONDOWN:
      case WM_NCLBUTTONDOWN: event.kind = 1; break;
      case WM_KEYDOWN: event.kind = 3; break;
      default: event.kind = 2; break;
    }
    return true;
  }
  if (mask & kActivateMask) {
    MSG activate;
    if (PeekMessage(&activate, nullptr, WM_ACTIVATE, WM_ACTIVATE, PM_NOREMOVE)) {
      POINT at{GET_X_LPARAM(activate.lParam), GET_Y_LPARAM(activate.lParam)};
      if (activate.hwnd != nullptr) ClientToScreen(activate.hwnd, &at);
      event = {};
      event.kind = 8;
      event.time = activate.time / 16;
      event.where = PointOf(at.x, at.y);
      return true;
    }
  }
  return false;
}
