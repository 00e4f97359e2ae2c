#pragma once
// Pictures on the desktop's clipboard in kinds beside the packed DIB, turned
// into one and back by the program's own TIFF and JPEG readers and writers.
#include <cstdint>
#include <vector>

using PictureBytes = std::vector<uint8_t>;

bool DibToTIFF(const PictureBytes& dib, PictureBytes& tiff);
bool TIFFToDib(const PictureBytes& tiff, PictureBytes& dib);
bool DibToJPEG(const PictureBytes& dib, PictureBytes& jpeg);
bool JPEGToDib(const PictureBytes& jpeg, PictureBytes& dib);
// Registers them with the clipboard as "image/tiff" and "image/jpeg".
void RegisterDesktopPictureCodecs();
