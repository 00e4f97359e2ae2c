#pragma once
// The pictures of the desktop's clipboard that the display turns into the
// packed DIB of the program's clipboard and back: BMP files (a DIB behind a
// 14-byte file header) and PNG files (read with libpng, written with the
// window system's own writer). Bytes from another
// program are checked before anything is allocated from them.
#include <cstdint>
#include <vector>

using PictureData = std::vector<uint8_t>;

// The DIB of a BMP file, its pixels moved up behind the header and colour
// table when the file leaves a gap; false for anything else.
bool BmpFileToDib(const PictureData& file, PictureData& dib);
// A DIB of 1, 4, 8 or 24 bits, uncompressed, behind a header of 40 bytes or
// more: the kind the program's clipboard reads as it is.
bool IsPlainDib(const PictureData& dib);
// The BMP file of a packed DIB; false for a DIB whose header does not hold.
bool DibToBmpFile(const PictureData& dib, PictureData& file);
// The PNG file (8-bit RGB) of a packed DIB of any depth the window system
// draws; false for a DIB whose header or size does not hold.
bool DibToPng(const PictureData& dib, PictureData& png);
// A PNG file as a 24-bit bottom-up DIB; transparency is laid over white.
// False for a damaged file or one larger than 30000 pixels a side.
bool PngToDib(const PictureData& png, PictureData& dib);
