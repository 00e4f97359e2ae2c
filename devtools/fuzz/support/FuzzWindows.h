#pragma once
// Windows for the fuzz targets that make them: a small virtual screen, plain
// top-level windows to own or frame what an input makes, and an end to every
// window between inputs.
#include "platform/user/WindowTypes.h"

// Once per process.
void StartFuzzWindows();
HWND CreateFuzzWindow(DWORD style, int width, int height);
// Every window gone, the queue and the input state empty; the window classes
// registered by the target go too.
void ResetFuzzWindows();
