#pragma once
// Start-up of the tools: the pressure suite, the modifier keys' pointer
// type, the readout classes and the tool objects built so far.
void InstallTools();
