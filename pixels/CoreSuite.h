#pragma once
// The 'core' suite (cancel polling, failure raising, the noise buffer, the
// routine entry hook, the engine property query) and the 'cms ' placeholder.
#include <cstdint>

#include "pixels/RoutineTable.h"

// The answer of a property query. Some answers are addresses, so the answer
// is as wide as a pointer.
using PropertyValue = intptr_t;

namespace core {
using RoutineEntryHook = RoutineSlot<Suite::kCore, 0, void()>;
using PollLongOperation = RoutineSlot<Suite::kCore, 1, void()>;
// (error code, kind): kind 1 reports with alert 3002, any other kind with the
// virtual memory's default alert.
using ReportFatalVMFailure = RoutineSlot<Suite::kCore, 2, void(ErrorCode, int16_t)>;
// (buffer, size, wrap length)
using SetNoiseBuffer = RoutineSlot<Suite::kCore, 3, void(uint8_t*, int32_t, int32_t)>;
using SetModeFlag = RoutineSlot<Suite::kCore, 4, uint8_t(uint8_t)>;
using GetModeFlag = RoutineSlot<Suite::kCore, 5, uint8_t()>;
using DefaultEntryHook = RoutineSlot<Suite::kCore, 6, void()>;
// (signature, key, answer): true when the property is known.
using QueryEngineProperty =
    RoutineSlot<Suite::kCore, 7, bool(uint32_t, uint32_t, PropertyValue*)>;
using BusyScopeBegin = RoutineSlot<Suite::kCore, 8, void()>;
using BusyScopeEnd = RoutineSlot<Suite::kCore, 9, void()>;
using CheckCancelAndRaise = RoutineSlot<Suite::kCore, 10, void()>;
using CheckCancel = RoutineSlot<Suite::kCore, 11, ErrorCode()>;
using RaiseRoutineFailure = RoutineSlot<Suite::kCore, 12, void(ErrorCode)>;
using IsPollingEnabled = RoutineSlot<Suite::kCore, 13, bool()>;
}  // namespace core

// The colour-management placeholder: nothing in the engine calls it; plug-ins
// reach it through its descriptor. Slots 1-4 hold 0.
namespace cms {
using Reserved0 = RoutineSlot<Suite::kColorManagement, 0, bool()>;  // answers false
using GetColorManagementFlag = RoutineSlot<Suite::kColorManagement, 5, bool()>;
using SetColorManagementFlag = RoutineSlot<Suite::kColorManagement, 6, void(uint8_t)>;
using Reserved7 = RoutineSlot<Suite::kColorManagement, 7, bool()>;  // answers false
}  // namespace cms

// Called at the entry of most routines, before they touch their buffers.
inline void RoutineEntry() { core::RoutineEntryHook::Call(); }

// Sets whether 'core' slot 4 may change the mode flag, and clears the flag.
void ResetModeFlag(bool switchingEnabled);

// The wide-alignment flag: 'mema' answers 16 when set, 4 when clear.
void SetWideAlignment(bool wide);
bool WideAlignment();

// The routine library's own engine properties: ('8BXM', suite code) answers
// the suite's descriptor; ('8RUZ', 'mul1' / 'mul2' / 'div1') the arithmetic
// tables, ('8RUZ', 'glut') the luminance tables of gray printing, ('8RUZ',
// 'mema') the memory alignment. False, answer untouched, for
// anything else. The plug-in host's property query answers these through it.
bool QueryPixelProperty(uint32_t signature, uint32_t key, PropertyValue* answer);

void InstallCoreRoutines();
