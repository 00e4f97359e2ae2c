#pragma once
// The program's cursor: set from a cursor id (1053 the arrow, 357 the
// watch, 1027 the I-beam, others cursor resources of the first resource
// library), the cursor kept while the program is busy, and refreshing it.
#include <cstdint>

#include "platform/user/Cursor.h"

constexpr int16_t kArrowCursorId = 1053;
constexpr int16_t kWatchCursorId = 357;
constexpr int16_t kIBeamCursorId = 1027;

// The shared arrow and watch records stand for their ids.
struct CursorRecord {
  int16_t id = 0;
};
extern const CursorRecord kArrowCursorRecord;
extern const CursorRecord kWatchCursorRecord;

// A cursor that cannot be loaded raises 0x8001.
void SetCursorFromRecord(const CursorRecord& cursor);
void SetCursorFromId(int16_t id);
void SetBusyCursorHandle(HCURSOR cursor);
void RefreshBusyCursor();
HCURSOR CurrentCursorHandle();
void SetCurrentCursorHandle(HCURSOR cursor);
int16_t LastCursorId();
// While busy a loaded cursor waits until the busy state ends.
void SetCursorBusy(bool busy);
HCURSOR CursorAfterBusy();
// A static cell holding the id.
const int16_t* WrapIdInStaticHandle(int16_t id);
