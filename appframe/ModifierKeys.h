#pragma once
// Snapshots of the modifier keys that tools and cursors compare: six flags
// and a state value from the tools layer (four blanks until it registers
// one). Two snapshots differ when any member differs.
#include <cstdint>
#include <functional>

struct EventRecord;
class THandlerNode;

struct ModifierState {
  uint8_t shift = 0;
  uint8_t option = 0;    // the Alt key
  uint8_t command = 0;   // the Ctrl key
  uint8_t control = 0;
  uint8_t capsLock = 0;
  uint8_t space = 0;
  uint32_t state = 0;
};

// The state value for the space-bar flag; registered by the tools layer.
using ModifierStateRoutine = std::function<uint32_t(bool space)>;
void SetModifierStateRoutine(ModifierStateRoutine routine);

// From the key map.
void ReadModifierKeys(ModifierState& snapshot);
// From the keys now (control and caps lock always 0).
void ReadModifierKeysNow(ModifierState& snapshot, THandlerNode* source);
// From an event's modifier bits (the space bar as it is now).
void ReadModifierKeysFromEvent(ModifierState& snapshot, const EventRecord& event);
bool ModifierKeysDiffer(const ModifierState& a, const ModifierState& b);

// The program's snapshot: refreshed from the keys and marked fresh, or
// refreshed unless fresh (then the mark is cleared).
void NoteModifierKeys(THandlerNode* source);
void RefreshModifierKeys();
const ModifierState& CurrentModifierKeys();
