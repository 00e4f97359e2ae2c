#pragma once
// The "Slider" control: a horizontal or vertical track with up to four
// thumbs drawn from the UI bitmap table, optionally paired so that two
// thumbs move together. While the user drags a thumb the parent receives a
// stream of value notifications.
#include <cstdint>
#include <functional>

#include "platform/user/WindowTypes.h"

constexpr const char* kSliderClassName = "Slider";
constexpr int kSliderWindowExtra = 32;
constexpr int kSliderMaxThumbs = 4;

// Style bits: bits 0-7 the first thumb's bitmap number.
constexpr DWORD kSliderVertical = 0x1000;
constexpr DWORD kSliderTrackLine = 0x4000;
constexpr DWORD kSliderLineInMiddle = 0x2000;  // with the track line
constexpr DWORD kSliderEndTicks = 0x400;       // with the track line, on the parent
constexpr DWORD kSliderMiddleTick = 0x800;     // with the track line, on the parent

// Messages to the slider.
constexpr UINT kSliderGetRange = 0x4D4;        // answers minimum low word, maximum high word
constexpr UINT kSliderSetRange = 0x4D6;        // lParam: the range as above
constexpr UINT kSliderGetValue = 0x4D8;        // wParam: thumb index (0-based)
constexpr UINT kSliderSetValue = 0x4DA;        // wParam: value; lParam: thumb number, high word: quiet
constexpr UINT kSliderSetThumbBitmap = 0x4E2;  // wParam: bitmap; lParam: thumb index (0-based)
constexpr UINT kSliderAddThumb = 0x4E6;        // wParam: bitmap; lParam: partner number, bit 16
constexpr UINT kSliderGetSplit = 0x4E8;        // wParam: thumb number (1-based)
// The notification to the parent: wParam the control id; lParam the value
// (or a tracking code) in the high word and the thumb number in the low word.
constexpr UINT kSliderNotify = 0x4EA;
constexpr int16_t kSliderHeldStill = 0x7FFE;
constexpr int16_t kSliderStillHeld = 0x7FFD;
constexpr int16_t kSliderTrackingEnded = 0x7FFC;

LRESULT SliderWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Thumb operations (index 0-based); each does nothing without the data.
void SetSliderThumbValue(HWND window, int index, int value);
RECT GetSliderThumbRect(HWND window, int index);
// Moves the thumb to a client point; true when its position changed.
bool MoveSliderThumbTo(HWND window, int index, POINT point);
void DrawSliderTrack(HWND window, HDC dc);
int SliderThumbPosition(HWND window, int index);
int SliderThumbCount(HWND window);

// The tracking loop polls the mouse; between two polls it runs this step
// (by default a 10 ms sleep). Tests move the mouse and the clock here.
void SetSliderTrackingStep(std::function<void()> step);
