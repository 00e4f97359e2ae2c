#pragma once
// The size dialogs (New Image, Image Size, Canvas Size) number themselves as
// they open, so that the newest one is known: only it offers the open
// documents' sizes through the window menu.
#include <cstdint>

// The counter plus one, which becomes the counter (1 at start).
int32_t NextSizeDialogNumber();
// A dialog closed: the counter goes back by one.
void ReleaseSizeDialogNumber();
int32_t GetSizeDialogCounter();
