#pragma once
// The window system for the template targets: a small virtual screen, and a
// visible top-level window to own what a template makes. Each input ends
// with every window gone and the queue and input state empty.
#include "platform/user/WindowTypes.h"

void StartTemplateWindows();
HWND CreateTemplateOwner();
void ResetTemplateWindows();
