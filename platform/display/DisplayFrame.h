#pragma once
// Where SetDisplayFrame's window goes: the open display takes it. Apart from
// the display itself, so that a program that names its frame but never opens
// a display (the command-line tools share the program's start-up) does not
// take in, or load, the X libraries.
#include "platform/user/WindowTypes.h"

// Null: no display is open, and the frame is not kept.
void SetDisplayFrameReceiver(void (*receiver)(HWND frame));
