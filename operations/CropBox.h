#pragma once
// The crop box: a rectangle of any size turned by up to 45 degrees either
// way about its centre, and its four corners in whole image pixels fitted
// into the image.
#include "operations/TransformQuadGeometry.h"
#include "toolbox/LongRect.h"

struct CropBox {
  double width = 0;   // pixels
  double height = 0;  // pixels
  double angle = 0;   // radians; positive turns the top edge clockwise on screen
  double centreV = 0;
  double centreH = 0;
};

// The corners (top-left, top-right, bottom-right, bottom-left) of the box
// in pixels. The angle is clamped to 45 degrees either way and a box too
// large for the image is shrunk to fit it in both directions; with
// keepInside the corners are moved so that their bounding box lies in the
// image. The box keeps the clamped angle and the shrunk size, and its
// centre becomes the midpoint of the first and third corners.
void FitCropBox(CropBox& box, const LongRect& image, QuadCorners& corners, bool keepInside);

// What the box trackers do with a drag of a corner by offset (1/32 pixel,
// already clamped so that the corner stays in the image); each answers the
// box before fitting. The corner is 0 top-left, 1 top-right, 2
// bottom-right, 3 bottom-left.
CropBox MoveCropBox(const CropBox& start, LongPoint offset);
// The corner and the centre in 1/32 pixel; the start angle that of the
// corner seen from the centre.
CropBox RotateCropBox(const CropBox& start, LongPoint corner, LongPoint offset, LongPoint centre, double startAngle);
// The corner opposite the grabbed one stays; ratio (width / height, 0 for
// none) is kept.
CropBox ResizeCropBox(const CropBox& start, const LongRect& image, int16_t corner, LongPoint offset, double ratio);
// The offset clamped so that the corner plus it stays in the image.
LongPoint ClampCornerOffset(LongPoint corner, LongPoint offset, const LongRect& image);
