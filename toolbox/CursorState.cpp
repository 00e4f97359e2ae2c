/*
 * Keeps the program's cursor in one shared set of globals and shows it through the system. A
 * cursor chosen by id is loaded and shown at once, or parked while the program is busy and shown
 * when the busy state ends. The last id is remembered so that asking for it again loads nothing.
 */
#include "toolbox/CursorState.h"

#include "platform/kernel/Resource.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/PortServices.h"
#include "toolbox/ResourceManager.h"

const CursorRecord kArrowCursorRecord{kArrowCursorId};
const CursorRecord kWatchCursorRecord{kWatchCursorId};

namespace {

struct CursorGlobals {
  HCURSOR current = nullptr;
  HCURSOR afterBusy = nullptr;
  int16_t lastId = 0;
  bool busy = false;
  int16_t wrapped = 0;
};

CursorGlobals& Globals() {
  static CursorGlobals globals;
  return globals;
}

}  // namespace

void SetCursorFromRecord(const CursorRecord& cursor) { SetCursorFromId(cursor.id); }

void SetCursorFromId(int16_t id) {
  CursorGlobals& g = Globals();
  if (DrawingPortServices().eraseToolCursor) DrawingPortServices().eraseToolCursor();
  HCURSOR loaded = nullptr;
  if (id != g.lastId) {
    switch (id) {
      case kArrowCursorId: loaded = LoadCursor(nullptr, MAKEINTRESOURCE(32512)); break;
      case kWatchCursorId: loaded = LoadCursor(nullptr, MAKEINTRESOURCE(32514)); break;
      case kIBeamCursorId: loaded = LoadCursor(nullptr, MAKEINTRESOURCE(32513)); break;
      // The cast keeps a negative id within 16 bits: -1 becomes resource 65535.
      default: loaded = LoadCursor(FirstResourceLibrary(), MAKEINTRESOURCE(uint16_t(id))); break;
    }
    // Raised before lastId changes, so a later call with the same id tries to load again.
    if (loaded == nullptr) RaiseFailure(kUnimplemented);
  }
  if (g.busy) {
    if (loaded != nullptr) g.afterBusy = loaded;
    // Recorded although the cursor is not yet shown, so LastCursorId can run ahead of
    // CurrentCursorHandle while busy.
    g.lastId = id;
    return;
  }
  if (loaded != nullptr) g.current = loaded;
  g.lastId = id;
  RefreshBusyCursor();
}

void SetBusyCursorHandle(HCURSOR cursor) {
  CursorGlobals& g = Globals();
  g.current = cursor;
  // The handle belongs to no id, and clearing this makes the next nonzero id load afresh instead
  // of being taken as already set.
  g.lastId = 0;
  RefreshBusyCursor();
}

void RefreshBusyCursor() {
  CursorGlobals& g = Globals();
  if (g.current == nullptr) {
    SetCursor(nullptr);
    return;
  }
  SetCursor(g.current);
}

HCURSOR CurrentCursorHandle() { return Globals().current; }
void SetCurrentCursorHandle(HCURSOR cursor) { Globals().current = cursor; }
int16_t LastCursorId() { return Globals().lastId; }

void SetCursorBusy(bool busy) {
  CursorGlobals& g = Globals();
  g.busy = busy;
  // With nothing parked, the current cursor stays as it is.
  if (!busy && g.afterBusy != nullptr) {
    g.current = g.afterBusy;
    g.afterBusy = nullptr;
    RefreshBusyCursor();
  }
}

HCURSOR CursorAfterBusy() { return Globals().afterBusy; }

const int16_t* WrapIdInStaticHandle(int16_t id) {
  Globals().wrapped = id;
  // There is one cell for all callers, so the next call changes what earlier pointers read.
  return &Globals().wrapped;
}
