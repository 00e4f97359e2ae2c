#pragma once
// The input event record that mouse and key events carry through the target
// chain and the behaviours (filled by the input plumbing of the application frame).
#include <cstdint>

#include "platform/gdi/GdiTypes.h"

enum EventKind : int16_t {
  kNullEvent = 0,
  kMouseDownEvent = 1,
  kMouseUpEvent = 2,
  kKeyDownEvent = 3,
  kKeyUpEvent = 4,
  kAutoKeyEvent = 5,
};

// Modifier bits.
constexpr uint8_t kControlModifier = 0x01;
constexpr uint8_t kShiftModifier = 0x02;
constexpr uint8_t kAltModifier = 0x08;

struct EventRecord {
  int16_t kind = 0;
  // Key events: character code in the low byte, key code in the high byte.
  uint16_t keyData = 0;
  uint32_t ticks = 0;  // milliseconds / 16
  uint8_t modifiers = 0;
  POINT where{0, 0};  // global (screen) position
  int16_t clicks = 0;
  uint8_t CharacterCode() const { return uint8_t(keyData & 0xFF); }
  uint8_t KeyCode() const { return uint8_t(keyData >> 8); }
};

// Event codes of key events in the target chain.
constexpr int32_t kKeyDownEventCode = 38;
constexpr int32_t kKeyUpEventCode = 39;
constexpr int32_t kControlKeyEventCode = 40;
