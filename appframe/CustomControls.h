#pragma once
// The program's own control classes, registered together at start-up:
// "Slider", "BmpButt", "PopMenu" and "InfoBox".
#include "platform/user/WindowTypes.h"

// Registers the classes in that order; a failed registration is not
// reported, the answer is always 1.
int RegisterCustomControls();

// The controls keep their data in a locked global block whose address sits in
// window bytes 0-3: takes the address out of the window and frees the block.
void FreeControlDataBlock(HWND window);
