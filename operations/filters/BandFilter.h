#pragma once
// The band filter engine: every neighbourhood filter of the program runs a
// routine of the filter suite over a rectangle through here. The rectangle
// is walked in bands sized to free memory; each band's source window holds
// the band grown by the neighbourhood (what lies beyond the source plane
// filled as the source channel asks), the kind's routine filters it, a
// selection mask mixes the result with the source, and the result is written
// into the destination plane tile by tile, through the mattes the channels
// carry. Short of memory, bands shrink and then the area is cut into
// vertical strips; the result is the same, only the order of work differs.
#include <cstdint>

#include "operations/filters/FilterChannel.h"
#include "pixels/FilterSuite.h"
#include "toolbox/LongRect.h"
#include "toolbox/ShortRect.h"

// Filter kinds (the routine each selects is the filter suite's).
enum FilterKind : int32_t {
  kPlusBlurKind = 1,
  kWeightedBlurKind = 2,
  kSharpenKind = 3,
  kSharpenMoreKind = 4,
  kEdgeTableKind = 5,
  kContourKind = 6,
  kMedian3x3Kind = 7,
  kMedianKind = 8,
  kKernelListKind = 9,
  kBlurExceptEdgesKind = 10,
  kSharpenEdgesKind = 11,
  kLeastVarianceKind = 12,
  kMinMaxKind = 13,
  kGaussianParamKind = 14,
  kUnsharpParamKind = 16,
  kGaussianKind = 17,
  kGaussianHighPassKind = 18,
  kGaussianUnsharpKind = 19,
  kBoxCascadeKind = 20,
  kBoxCascadeHighPassKind = 21,
  kBoxCascadeUnsharpKind = 22,
  kGaussianSeparableKind = 23,
  kUnsharpSeparableKind = 25,
  kAddNoiseKind = 26,
  kDiffuseKind = 27,
  kMotionParamKind = 28,
  kMosaicKind = 30,
  kDiffuseDarkenKind = 31,
  kDiffuseLightenKind = 32,
  kBoxRowsKind = 33,
  kBoxColumnsKind = 34,
};

// Runs the kind over the area (plane coordinates, inside the destination
// plane) with the neighbourhood (offsets: top and left 0 or negative, bottom
// and right 0 or positive). A selection mask weights the result: 255 takes
// the filtered value, 0 keeps the source's. A kind that selects no routine
// changes nothing. The parameters are the kind's P1 to P3 (unused by most
// kinds); the engine hands them to the filter suite for this run. True when
// done.
bool RunBandFilter(const FilterChannel& source, const FilterChannel& destination, const LongRect& area, int32_t kind,
                   const ShortRect& neighbourhood, const PlaneRef& selectionMask,
                   const FilterParameters& parameters = {});
// The same with the square neighbourhood of the radius.
bool RunAreaFilter(const FilterChannel& source, const FilterChannel& destination, const LongRect& area, int32_t kind,
                   int16_t radius, const PlaneRef& selectionMask, const FilterParameters& parameters = {});

// The engine's figure of free memory (at most what the virtual memory can
// give); tests lower it to see bands shrink. 0 lifts the cap.
void SetBandFilterMemoryCap(int32_t bytes);
int32_t BandFilterAvailableBytes();
// A failure the engine answers with smaller bands or strips.
bool IsMemoryShortage(ErrorCode error);
