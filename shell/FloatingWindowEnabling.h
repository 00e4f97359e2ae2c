#pragma once
// Enabling and disabling the floating windows (palettes) around modal work.

// EnableWindow on the frame window of every floating window; answers whether
// the last one was disabled before, so that the caller can give the state
// back with EnableFloatingWindows(!wasDisabled).
bool EnableFloatingWindows(bool enable);
