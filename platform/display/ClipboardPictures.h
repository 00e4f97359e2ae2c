#pragma once
// The pictures of the desktop's clipboard that the display turns into the
// packed DIB of the program's clipboard and back: BMP files (a DIB behind a
// 14-byte file header) and PNG files (read with libpng). Bytes from another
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
// A PNG file as a 24-bit bottom-up DIB; transparency is laid over white.
// False for a damaged file or one larger than 30000 pixels a side.
bool PngToDib(const PictureData& png, PictureData& dib);
