#pragma once
// Tells the drawing layer which Win32 windows are the program's: the content
// windows of views, the frame windows (the main frame and the document
// windows) and the floating palettes. Called once at start-up.
void InstallWindowPartHooks();
