#pragma once
#include <cstdint>

// Start-up of the tools: the pressure suite, the modifier keys' pointer
// type, the readout classes and the tool objects built so far.
void InstallTools();

class TTool;
// The number by which the dialogs name a tool (0: none).
int32_t DialogToolNumber(TTool* tool);
