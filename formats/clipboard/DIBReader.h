#pragma once
// Packed device-independent bitmaps (a BITMAPINFOHEADER, its colour table
// and the rows, as the clipboard's CF_DIB holds them) read into a document:
// 1-, 4- and 8-bit ones become indexed, 24-bit ones RGB, and either becomes
// greyscale when every colour in it is grey. Rows are stored bottom-up, or
// top-down for a negative height. Files with a BITMAPFILEHEADER in front
// (".BMP") are the caller's to skip.
#include "toolbox/ErrorCodes.h"

class TImageDocument;
class TStreamReader;

// A bitmap this program does not read: compressed, 16 or 32 bits, a header
// or size out of bounds.
constexpr ErrorCode kDIBUnsupportedError = ErrorCode(uint16_t(39936));

// Reads the bitmap at the reader's position into a new, empty document;
// short data raises end of file (-39).
void ReadDIB(TImageDocument& document, TStreamReader& reader);
