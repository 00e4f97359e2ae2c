/*
 * Turns the system's millisecond counter into coarser ticks, dropping the remainder: 47
 * milliseconds give 2.
 */
#include "toolbox/Ticks.h"

#include "platform/kernel/Clock.h"

uint32_t GetTicks() { return uint32_t(GetTickCount() / 16); }
