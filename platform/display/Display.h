#pragma once
// Showing the program: with an X display (DISPLAY set) the virtual screen
// appears in a window there and that window's input drives the program;
// without one the program runs headless.
#include "platform/user/WindowTypes.h"

// Opens the display window and lets the message queue serve it while it
// waits. Answers false, and says on standard error that the program runs
// headless, when there is no display to open.
bool StartDisplay();
// The frame window: its title shows on the display window, and closing that
// window is its close request. Until it is named, the first visible
// top-level window without an owner serves.
void SetDisplayFrame(HWND frame);
// Takes the display's input and sends what changed on the screen (at most
// every few milliseconds). The message queue calls it when it is asked for a
// message, so the window stays live while the program is busy; loops that
// wait for input without it (tracking the mouse) call it too. Does nothing
// without a display, or on another thread than the one that started it.
void PollDisplay();
bool DisplayIsShown();
// Closes the display window.
void StopDisplay();
