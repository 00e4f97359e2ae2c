#pragma once
// The floating windows (palettes) as a group around modal states and outside
// calls: enabled, disabled, hidden and shown together, their controls
// enabled with them, and the bracket around a call to outside code (a common
// dialog) that keeps the frame's timer slow and the palettes disabled.
#include "platform/user/WindowTypes.h"

class TView;
class TWindow;

// The floating windows are the application's windows that float; each has a
// Win32 frame window around its port's window.
HWND FloatingFrameWindow(TWindow* window);
bool IsFloatingWindowHandle(HWND window);

// EnableWindow on the frame window of every floating window; answers whether
// the last one was disabled before, so that the caller can give the state
// back with EnableFloatingWindows(!wasDisabled).
bool EnableFloatingWindows(bool enable);
// Hide: every visible floating window is hidden and remembered (nothing with
// the INI flag SHOWPALETTES); show: the remembered ones come back.
void ShowOrHideFloatingWindows(bool show);
// The controls of every floating window, of the tools palette and of the
// application's 'Tool' view; answers the last result.
bool EnablePaletteControls(bool enable);
// A view's Win32 window is enabled when asked, the view is enabled and a
// control among them does not report itself dimmed; then its subviews.
bool EnableViewControls(TView* view, bool enable);
void RedrawFloatingWindowFrames();

// Before (false) and after (true) a call into outside code.
void BracketExternalCall(bool after);
bool IsExternalCallRunning();
