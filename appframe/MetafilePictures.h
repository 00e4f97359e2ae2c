#pragma once
// Pictures for the screen: a metafile picture (from the clipboard) turned
// into a DIB at 92 pixels an inch.
#include <cstdint>

#include "platform/kernel/GlobalMemory.h"
#include "platform/user/WindowTypes.h"

// The size of the picture in pixels (0, 0, width, height) and the bytes of a
// DIB holding it at the screen's depth (24 bits from 16 up).
uint32_t MetafilePictDibSize(HGLOBAL picture, RECT& out);
// The picture played on a white bitmap and made a DIB with the program's
// palette (null when it cannot be made).
HGLOBAL MetafilePictToDib(HGLOBAL picture);
