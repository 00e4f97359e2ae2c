#pragma once
// Channel sets between documents of different image modes: a layer or a
// selection dragged or copied into another document takes that document's
// mode. The source set's channels are listed by the source mode, converted
// into the destination mode by the mode matrix (bitmap, grey-like, indexed
// and RGB destinations), and any destination channel still left takes the
// next unused source channel or the destination's empty value.
#include <cstdint>

#include "imagedata/ChannelPlanes.h"
#include "imagedata/ImageMode.h"

class TImageDocument;

// Copies the source set (over the source rectangle) into the destination
// set (over the destination rectangle, the same size), converting from the
// source document's mode into the destination document's.
void ConvertChannelsBetweenModes(const TImageDocument& source, const ChannelPlanes& sourcePlanes,
                                 const LongRect& sourceRect, const TImageDocument& destination,
                                 const ChannelPlanes& destinationPlanes, const LongRect& destinationRect);

// One step of the mode matrix: the source entries (planes in listing order,
// over the rectangle) of the source mode become the destination set's
// planes of the destination mode. Answers how many source entries it used
// and up to which destination slot it wrote; source modes the destination
// mode has no conversion from give nothing.
struct ModeStepResult {
  int16_t consumed = 0;
  int16_t produced = 0;
};
ModeStepResult ConvertChannelSetMode(const TImageDocument& source, ImageMode sourceMode, const PlaneRef* entries,
                                     int16_t entryCount, const LongRect& rect, const TImageDocument& destination,
                                     ImageMode destinationMode, ChannelPlanes& destinationPlanes);

// Grey to bitmap by diffusion (through a 256-byte table when given) over
// the rectangle of both planes: the bitmap conversion puts its routine here
// when the program starts. Without one, a conversion into bitmap fails as
// not implemented.
using GrayToBitmapDiffusion = void (*)(const PlaneRef& gray, const PlaneRef& bits, const LongRect& rect,
                                       const uint8_t* table);
void SetGrayToBitmapDiffusion(GrayToBitmapDiffusion routine);
