#pragma once
// Mouse and keyboard: the cursor position and key states the program asks
// for, and the injection of input (tests, and later the display window) that
// turns into mouse and key messages for the right windows.
#include <initializer_list>

#include "platform/user/WindowTypes.h"

// The cursor position may be read from any thread.
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// Bit 15 set while down, bit 0 toggled (Caps Lock and the like), as of the
// input messages taken from the queue so far.
SHORT GetKeyState(int virtualKey);
// Bit 15 set while down now; bit 0 set when the key was pressed since the
// last query. Asked for a mouse button while the mouse is captured, it takes
// the display's waiting input first (user-interface thread).
SHORT GetAsyncKeyState(int virtualKey);
BOOL GetKeyboardState(BYTE* keys256);
UINT MapVirtualKey(UINT code, UINT mapType);  // map type 0: virtual key to scan code

// The key code the program's key events carry for the Escape key (its scan
// code): the real Escape key, told apart from other ways of typing
// character 27.
constexpr uint8_t kEscapeKeyCode = 1;

// Injection. Positions are in screen coordinates; buttons are VK_LBUTTON or
// VK_RBUTTON. The messages wait in the queue for GetMessage.
void InjectMouseMove(int x, int y);
void InjectMouseButton(int button, bool down);
void InjectClick(int x, int y, int button = VK_LBUTTON);
// The pointer left the screen for (x, y), a point outside it. Unless the
// mouse is captured (a drag follows the pointer wherever it goes), the
// cursor position becomes that point and the top-level window the pointer
// was over gets a non-client move that hits nothing, so that the program
// sets its cursor again and takes off what it drew for the pointer.
void InjectMouseLeave(int x, int y);
// Key-down and key-up; extended marks the right-hand and keypad keys.
void InjectKey(int virtualKey, bool down, bool extended = false);
// Press and release, with the modifiers (VK_SHIFT, VK_CONTROL, VK_MENU) held around it.
void InjectKeyStroke(int virtualKey, std::initializer_list<int> modifiers = {});
// Forgets every key and button state (tests).
void ResetInputState();
