#pragma once
// The status bar at the bottom of the frame: an "InfoBox" control with four
// fields (the information field, the button of the status menu, the status
// text and a wide last field), its texts and progress, and showing or
// hiding it. Its layout with the MDI client is in appframe/FrameLayout.h.
#include <cstdint>

#include "platform/user/WindowTypes.h"
#include "appframe/FrameLayout.h"

constexpr int kStatusBarId = 1000;
constexpr int kStatusInfoField = 0;
constexpr int kStatusMenuField = 1;
constexpr int kStatusTextField = 2;
constexpr int16_t kStatusMenuId = 46;
constexpr int kStatusMenuBitmap = 138;
constexpr uint16_t kStatusBarHiddenString = 68;  // the menu text once the bar was hidden
constexpr uint16_t kStatusBarShownString = 69;

// Makes the bar once (later calls answer the same window), shows it and lays
// out the frame's client area.
HWND CreateStatusBar(HWND frame);
// Removes the first "&", cuts at the first tab and sets the status text
// field to the text, (length + 2) units wide; null: empty, width 0.
void SetStatusText(const char* text);
LRESULT SetStatusProgress(int16_t value);
// Command 9986: shows or hides the bar, renames the menu item and lays out
// the frame again.
void ToggleStatusBar();
bool StatusBarVisible();
// The system colours changed.
void RepaintStatusBar();

// Lets the application toggle and ask for the bar, and the view builder make
// it when the guide window has been placed.
void InstallStatusBarServices();
