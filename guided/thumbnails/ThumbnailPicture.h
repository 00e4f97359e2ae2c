#pragma once
// Thumbnail pictures: a file's picture made from the file opened as a
// document, in the program's picture form (a 10-byte header, a Windows
// bitmap information header and bottom-up rows), and where a picture is
// drawn in a thumbnail cell.
#include <cstdint>
#include <vector>

#include "toolbox/FileSpec.h"
#include "toolbox/Memory.h"
#include "toolbox/ShortRect.h"

class TImageDocument;

// The display image of a document: its merged pixels reduced to at most
// 128 x 128 (never enlarged), 24 bits (blue, green, red), rows top first,
// each padded to 4 bytes.
struct DisplayImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowBytes = 0;
  int16_t planes = 1;
  int16_t bitsPerPixel = 24;
  std::vector<uint8_t> pixels;
};
constexpr int32_t kDisplayImageSide = 128;
// False when the document has no pixels to show.
bool MakeDisplayImage(TImageDocument& document, DisplayImage& image);

// The picture of a display image: header, frame (0, 0, height, width), the
// information header (40 bytes, 18288 pixels a metre both ways) and the rows
// last first. None when memory is short.
MemoryHandle NewThumbnailPicture(const DisplayImage& image);

// The picture of a file: the file opened as a document (JPEG named by a
// ".JPG" or ".jpg" in its path), its display image, and the document freed
// again. None when the file cannot be opened or shows nothing.
MemoryHandle MakeThumbnailPicture(const FileSpec& file);

// The side of the box a thumbnail is scaled into, and the caption's height.
constexpr int16_t kThumbnailBox = 50;
constexpr int16_t kThumbnailCaption = 14;
// Where a picture of the frame's size is drawn in the cell: scaled into the
// box keeping its proportions, centred across, above the caption. False (and
// nothing to draw) for a frame without area.
bool ThumbnailRectInCell(const ShortRect& frame, const ShortRect& cell, ShortRect& drawn);
// Draws the picture in the cell as the thumbnail grids do (nothing for a
// picture the reader refuses); answers whether anything was drawn.
bool DrawThumbnailPicture(MemoryHandle picture, const ShortRect& cell);
