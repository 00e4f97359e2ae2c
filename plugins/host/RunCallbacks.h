#pragma once
// The single procedures the host hands a running module beside its suites:
// process event (the host handles an event while the module runs a dialog
// of its own), abort (has the user asked to cancel?), progress, and advance
// state (the next piece of data of the run).
//
// Event record (offsets on the 32-bit system): 0 kind (16-bit: 0 null
// event, 6 update, 8 activate, 15 a message of the system), 4 window,
// 8 message, 12 first and 16 second message parameter. A null event runs
// the application's idle pass once; an update redraws the window; an
// activate sends it WM_ACTIVATE with the parameters; a message is
// dispatched. Windows that do not exist are left alone; other kinds are
// ignored.
#include <cstdint>

#include "plugins/host/RecordLayout.h"

inline constexpr RecordField kEventRecordFields[] = {
    {"kind", FieldKind::kShort, 0},           {"window", FieldKind::kPointer, 4},
    {"message", FieldKind::kLong, 8},         {"first parameter", FieldKind::kPointer, 12},
    {"second parameter", FieldKind::kPointer, 16},
};
inline constexpr auto kEventRecordLayout = MakeRecordLayout(kEventRecordFields);

enum ModuleEventKind : int16_t { kNullEvent = 0, kUpdateEvent = 6, kActivateEvent = 8, kSystemEvent = 15 };

void ProcessModuleEvent(void* event);
// True when the user asked to cancel (Esc, Ctrl+Break or the progress
// display's cancel button), looked for at most every 30 ticks.
uint8_t ModuleAbort();
void ModuleProgress(int32_t done, int32_t total);
// The current run's advance-state step; the host error code outside a run.
int16_t ModuleAdvanceState();

// Their addresses in the host record and beside it.
void FillRunCallbacks();
