#pragma once
// The "BmpButt" control: a button drawn from the UI bitmap table, as a plain
// picture, a flat bitmap button, or a 3-D push button with the bitmap centred
// and an optional caption. It tells its parent of clicks through WM_COMMAND
// (the mouse message in the high word of wParam, the control id in the low
// word, the button in lParam).
#include "platform/user/WindowTypes.h"

constexpr const char* kBitmapButtonClassName = "BmpButt";
constexpr int kBitmapButtonWindowExtra = 14;

// Style bits: bits 0-11 the bitmap number given at creation.
constexpr DWORD kBmpButtBitmapMask = 0x0FFF;
constexpr DWORD kBmpButtNotifyAtPress = 0x1000;
constexpr DWORD kBmpButtPlainPicture = 0x4000;
constexpr DWORD kBmpButtFlat = 0x8000;

// Messages to the button.
// lParam above 0xFFFF: both bitmap numbers = wParam; else lParam low word
// non-zero sets the pressed number, zero the normal number.
constexpr UINT kBmpButtSetBitmaps = 0x4CC;
// wParam 1 presses the button and releases the others of its dialog group;
// 0 releases only this one.
constexpr UINT kBmpButtSetPressed = 0x608;
constexpr UINT kBmpButtIsPressed = 0x609;

LRESULT BitmapButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void SetBmpButtPressed(HWND button, bool pressed);
