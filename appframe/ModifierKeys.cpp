/*
 * Fills modifier key snapshots from one of three sources: the key map, direct key queries, or an
 * event's modifier bits. The readers set the space flag before asking the registered routine for
 * the state value, since that flag is its argument. One shared snapshot serves the program, and
 * gFresh lets a refresh reuse what NoteModifierKeys has just read.
 */
#include "appframe/ModifierKeys.h"

#include "appframe/EventRecords.h"
#include "toolbox/EventPolling.h"
#include "toolbox/FourCharCode.h"

namespace {

constexpr int kControlKeyMapCode = 59;

ModifierStateRoutine gStateRoutine;
ModifierState gSnapshot;
bool gFresh = false;

uint32_t StateValue(bool space) { return gStateRoutine ? gStateRoutine(space) : FourCC("    "); }

bool KeyDown(const KeyMap& map, int k) {
  // The map's bytes run backwards within each group of four: code 59 is bit 3 of byte 4 (4 * 1 + 3
  // - 3).
  return (map[size_t(4 * (k / 32) + 3 - ((k / 8) % 4))] >> (k % 8)) & 1;
}

}  // namespace

void SetModifierStateRoutine(ModifierStateRoutine routine) { gStateRoutine = std::move(routine); }

void ReadModifierKeys(ModifierState& snapshot) {
  KeyMap map{};
  FillModifierKeyMap(map);
  snapshot.shift = KeyDown(map, kShiftKeyCode);
  snapshot.option = KeyDown(map, kAltKeyCode);
  snapshot.command = KeyDown(map, kControlKeyCode);
  snapshot.control = KeyDown(map, kControlKeyMapCode);
  snapshot.capsLock = KeyDown(map, kCapsLockKeyCode);
  snapshot.space = KeyDown(map, kSpaceKeyCode);
  snapshot.state = StateValue(snapshot.space != 0);
}

void ReadModifierKeysNow(ModifierState& snapshot, THandlerNode*) {
  snapshot.shift = QueryShiftKeyState();
  snapshot.option = QueryAltKeyState();
  snapshot.command = QueryControlKeyState();
  snapshot.control = 0;
  snapshot.capsLock = 0;
  snapshot.space = QuerySpaceKeyState();
  snapshot.state = StateValue(snapshot.space != 0);
}

void ReadModifierKeysFromEvent(ModifierState& snapshot, const EventRecord& event) {
  // From bit 0 up the bits are command, shift, caps lock, option and control, so modifiers 0x0A
  // sets shift and option.
  snapshot.shift = (event.modifiers >> 1) & 1;
  snapshot.option = (event.modifiers >> 3) & 1;
  snapshot.command = event.modifiers & 1;
  snapshot.control = (event.modifiers >> 4) & 1;
  snapshot.capsLock = (event.modifiers >> 2) & 1;
  snapshot.space = QuerySpaceKeyState();
  snapshot.state = StateValue(snapshot.space != 0);
}

bool ModifierKeysDiffer(const ModifierState& a, const ModifierState& b) {
  return a.shift != b.shift || a.option != b.option || a.command != b.command || a.control != b.control ||
         a.capsLock != b.capsLock || a.space != b.space || a.state != b.state;
}

void NoteModifierKeys(THandlerNode*) {
  ReadModifierKeys(gSnapshot);
  gFresh = true;
}

void RefreshModifierKeys() {
  // The first refresh after a note keeps the noted keys; a second one reads them anew.
  if (!gFresh) ReadModifierKeys(gSnapshot);
  gFresh = false;
}

const ModifierState& CurrentModifierKeys() { return gSnapshot; }
