#pragma once
// Copies between channel planes and a module's buffer: the routines behind
// the data-exchange buffer, which the acquire and format kinds also call
// for their own transfers.
//
// The buffer holds the planes lowest..highest (buffer plane k is channel
// lowest + k, or channel map[k] with a map) over a rectangle in the
// module's coordinates; plane coordinates are the rectangle times the
// sample rate, moved by the offset. With `transposed` the buffer's rows are
// the planes' columns. Samples 16 bits deep are stored low byte first in
// the buffer (the planes keep the high byte first); at depth 1 a buffer row
// is a row of bits, the leftmost in the high-order bit. Steps are in bytes.
//
// Padding: what reading puts where the rectangle leaves the image: 0..255
// that value, -1 the nearest edge samples, -2 nothing (the buffer keeps what
// it held), -3 a rectangle that leaves the image is refused.
#include <cstdint>
#include <optional>

#include "imagedata/ChannelPlanes.h"
#include "toolbox/Failure.h"
#include "toolbox/LongRect.h"

enum : int16_t {
  kPadRepeatEdge = -1,
  kPadLeave = -2,
  kPadRefuse = -3,
};
// The most entries a plane map holds.
constexpr int kPlaneMapEntries = 16;
// A combination the host does not serve.
constexpr ErrorCode kExchangeNotSupported = -30900;

struct BufferSteps {
  int32_t row = 0;
  int32_t column = 0;
  int32_t plane = 0;
};

struct PlaneTransfer {
  LongRect rect;                        // the buffer's rectangle
  const ChannelPlanes* planes = nullptr;  // by channel
  int16_t lowest = 0;
  int16_t highest = 0;
  const int16_t* map = nullptr;  // buffer plane -> channel; none: lowest + k
  uint8_t* data = nullptr;       // the rectangle's first sample of buffer plane 0
  BufferSteps steps;
  int16_t depth = 8;
  ErrorCode error = 0;  // raised for bad requests
  bool transposed = false;
  int16_t padding = kPadLeave;  // reading only
  int32_t rate = 1;             // reading only; a whole number of samples
  LongPoint offset;
  // Reading: the part padding -3 holds to the image (none: the rectangle);
  // writing: the part written.
  std::optional<LongRect> within;
};

// Every check is made before a sample moves: the depth (1, 8 or 16; 1 for
// one plane only), the padding and rate, the planes (each of the depth and
// present) and, with padding -3, the rectangle. Bad requests raise the
// transfer's error code, unsupported combinations -30900; a cancel -128.
void ReadPlanesIntoBuffer(const PlaneTransfer& transfer);
// The buffer's samples inside the image (the first plane's bounds) into the
// planes, tile by tile under write locks. Rate and padding do not apply.
void WriteBufferToPlanes(const PlaneTransfer& transfer);
