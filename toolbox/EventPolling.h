#pragma once
// Keyboard and mouse state and polling the message queue for mouse-button
// and key events during tracking loops.
#include <array>
#include <cstdint>
#include <functional>

#include "toolbox/ShortRect.h"

// Kinds: 1 mouse down, 2 mouse up, 3 key down, 8 activate. Modifiers: 1
// control, 2 shift, 8 alt. Time in ticks (the message time / 16); where in
// screen coordinates.
struct InputEvent {
  int16_t kind = 0;
  int32_t message = 0;
  uint32_t time = 0;
  ShortPoint where;
  int16_t modifiers = 0;
};

constexpr uint16_t kMouseDownMask = 2;
constexpr uint16_t kMouseUpMask = 4;
constexpr uint16_t kKeyDownMask = 8;
constexpr uint16_t kActivateMask = 0x100;

// 16 bytes read as four big-endian 32-bit words: key k is bit (k mod 8) of
// byte 4 x (k div 32) + 3 - ((k div 8) mod 4).
using KeyMap = std::array<uint8_t, 16>;
constexpr int kShiftKeyCode = 56;
constexpr int kSpaceKeyCode = 49;
constexpr int kAltKeyCode = 58;
constexpr int kControlKeyCode = 55;
constexpr int kCapsLockKeyCode = 57;

bool QueryShiftKeyState();
bool QueryControlKeyState();
bool QueryAltKeyState();
bool QuerySpaceKeyState();
void SetKeyMapBit(KeyMap& map, int keyCode, bool set);
void FillModifierKeyMap(KeyMap& map);
bool IsMouseStillDown();
// The left mouse button's state at this moment (not the queued messages').
bool IsLeftButtonDown();
void GetMouseInPort(ShortPoint& point);

// Takes the first mouse-button message (up when kMouseUpMask is set, else
// down), removing it and the mouse-button messages queued before it; other
// messages stay queued.
bool TakeMouseButtonEvent(uint16_t mask, InputEvent& event);
// Looks without removing anything.
bool PeekMouseOrKeyEvent(uint16_t mask, InputEvent& event);

// Follows the pointer while the mouse button is held. Each pass runs `pass`
// (when set), then hands `follow` the pointer's place on the screen; on the
// pass that finds the button up, the release's own place when its message is
// queued (the pointer may have moved on since). Ends after that pass, or at
// once when `follow` answers false.
void FollowHeldButton(const std::function<void()>& pass, const std::function<bool(ShortPoint screen)>& follow);
inline bool NoEventFromOtherSource(uint16_t, InputEvent&) { return false; }

// What polling asks of the message layer: the button state it tracks when
// the program runs with "-t", and being told of the button messages taken
// here.
struct EventPollingServices {
  std::function<bool()> trackingSwitchOn;
  std::function<bool()> buttonDownFlag;
  std::function<void(uint32_t message)> noteButtonMessage;
};
EventPollingServices& TheEventPollingServices();
