// A module that names only a 16-bit entry: it cannot be loaded here. Its
// code exports the name anyway, to show that the host never asks for it.
#include "tests/plugins/modules/ModuleInterface.h"

MODULE_ENTRY void SixteenBitEntry(int16_t, void*, intptr_t*, int16_t* result) { *result = -1; }
