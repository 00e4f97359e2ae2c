#pragma once
// What the band filter engine is handed for one channel: the plane, an
// optional matte (the channel's transparency mask and the colour it is
// composited over while filtered) and, for a source, what the pixels beyond
// the plane's bounds read as.
#include <cstdint>

#include "imagedata/TiledPlane.h"
#include "toolbox/ErrorCodes.h"

// Matte kinds: 1 black, 3 white, any other non-zero value grey; 0 none.
constexpr int32_t kBlackMatte = 1;
constexpr int32_t kGreyMatte = 2;
constexpr int32_t kWhiteMatte = 3;

struct ChannelMatte {
  int32_t kind = 0;
  PlaneRef mask;
};

// Outside values of a source channel: 0..255 a constant, or one of these.
constexpr int16_t kRepeatEdgePixels = -1;
constexpr int16_t kLeaveOutsideAsIs = -2;

struct FilterChannel {
  PlaneRef plane;
  const ChannelMatte* matte = nullptr;
  int16_t outsideValue = kRepeatEdgePixels;
};

// A matte is in force when it has a kind and a mask plane.
inline bool MatteInForce(const ChannelMatte* matte) { return matte != nullptr && matte->kind != 0 && matte->mask; }
inline uint8_t MatteValue(int32_t kind) { return kind == kBlackMatte ? 0 : kind == kWhiteMatte ? 255 : 128; }

// A kind that asks for more than 30 scratch buffers.
constexpr ErrorCode kTooManyScratchBuffersError = -30300;
// The scratch space ran out, or more was asked of a kind's reserved memory
// than it holds.
constexpr ErrorCode kScratchSpaceFullError = ErrorCode(uint16_t(40476));
