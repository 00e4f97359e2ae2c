#pragma once
// Pictures on the desktop's clipboard in kinds beside the packed DIB, turned
// into one and back by the program's own TIFF and JPEG readers and writers,
// and BMP files of every kind the program opens read by the format that
// opens them. The DIBs made here for the desktop have no size limit but the
// memory's.
#include <cstdint>
#include <vector>

using PictureBytes = std::vector<uint8_t>;

bool DibToTIFF(const PictureBytes& dib, PictureBytes& tiff);
bool TIFFToDib(const PictureBytes& tiff, PictureBytes& dib);
bool DibToJPEG(const PictureBytes& dib, PictureBytes& jpeg);
bool JPEGToDib(const PictureBytes& jpeg, PictureBytes& dib);
bool BMPToDib(const PictureBytes& bmp, PictureBytes& dib);
// Registers them with the clipboard as "image/tiff", "image/jpeg" and
// "image/bmp" (read only).
void RegisterDesktopPictureCodecs();
