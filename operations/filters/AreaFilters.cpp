/*
 * Turns each request for a neighbourhood filter into one RunAreaFilter call with a filter kind, a
 * radius and up to three parameters. The plane forms check their planes, wrap them as channels
 * without mattes and pass no selection mask. The channel forms do no such check and pass on what
 * they are given. Radii that would change nothing become a copy.
 */
#include "operations/filters/AreaFilters.h"

#include "operations/filters/BandFilter.h"
#include "operations/filters/ChannelMattes.h"
#include "pixels/FilterSuite.h"
#include "toolbox/Failure.h"

namespace {

constexpr ErrorCode kParamErr = -50;

// The plain forms' channels: the source with its outside value, both
// without mattes.
FilterChannel SourceChannel(const PlaneRef& plane, int16_t outsideValue) { return {plane, nullptr, outsideValue}; }
FilterChannel DestinationChannel(const PlaneRef& plane) { return {plane, nullptr, kRepeatEdgePixels}; }

// Raises a failure before any pixel is touched if a plane is null or not 8 bits deep.
void CheckPlanes(const PlaneRef& source, const PlaneRef& destination) {
  if (!source || !destination || source->Depth() != 8 || destination->Depth() != 8) RaiseFailure(kParamErr);
}

void MinMaxOnPlanes(const PlaneRef& source, const PlaneRef& destination, const LongRect& area, int16_t radius,
                    int16_t outsideValue, bool alternate, int16_t mode) {
  CheckPlanes(source, destination);
  RunMinMaxOnChannels(SourceChannel(source, outsideValue), DestinationChannel(destination), area, radius, mode,
                      alternate, PlaneRef());
}

}  // namespace

void RunContourFilter(const PlaneRef& source, const PlaneRef& destination, const LongRect& area, int16_t lower,
                      int16_t upper, const uint8_t* table, int16_t outsideValue) {
  CheckPlanes(source, destination);
  RunContourOnChannels(SourceChannel(source, outsideValue), DestinationChannel(destination), area, lower, upper, table,
                       PlaneRef());
}

void RunContourOnChannels(const FilterChannel& source, const FilterChannel& destination, const LongRect& area,
                          int16_t lower, int16_t upper, const uint8_t* table, const PlaneRef& selectionMask) {
  // The routine reads the lower level from its first parameter and the
  // upper level from its second.
  RunAreaFilter(source, destination, area, kContourKind, 1, selectionMask,
                {lower, upper, reinterpret_cast<FilterParam>(table)});
}

void RunAreaFilterContract(const PlaneRef& source, const PlaneRef& destination, const LongRect& area, int16_t radius,
                           int16_t outsideValue, bool alternate) {
  MinMaxOnPlanes(source, destination, area, radius, outsideValue, alternate, kMinimumMode);
}

void RunAreaFilterExpand(const PlaneRef& source, const PlaneRef& destination, const LongRect& area, int16_t radius,
                         int16_t outsideValue, bool alternate) {
  MinMaxOnPlanes(source, destination, area, radius, outsideValue, alternate, kMaximumMode);
}

void RunMinMaxOnChannels(const FilterChannel& source, const FilterChannel& destination, const LongRect& area,
                         int16_t radius, int16_t mode, bool alternate, const PlaneRef& selectionMask) {
  // A radius of 0 or less copies the area without consulting selectionMask.
  if (radius <= 0) {
    CopyChannelThroughMattes(source, destination, area);
    return;
  }
  // The radius goes in twice, as the call's own radius and as the third parameter.
  RunAreaFilter(source, destination, area, kMinMaxKind, radius, selectionMask, {mode, alternate ? 1 : 0, radius});
}

void RunMedianFilter(const FilterChannel& source, const FilterChannel& destination, const LongRect& area,
                     int16_t radius, const PlaneRef& selectionMask) {
  if (radius <= 0) {
    CopyChannelThroughMattes(source, destination, area);
    return;
  }
  // Radius 1 has a filter kind of its own, which is given no parameters; from 2 up the general
  // kind gets the radius as its first.
  if (radius == 1) {
    RunAreaFilter(source, destination, area, kMedian3x3Kind, 1, selectionMask);
    return;
  }
  RunAreaFilter(source, destination, area, kMedianKind, radius, selectionMask, {radius, 0, 0});
}

void RunRadiusAreaFilter(const PlaneRef& source, const PlaneRef& destination, const LongRect& area, int16_t radius,
                         int16_t outsideValue) {
  CheckPlanes(source, destination);
  if (radius <= 0) {
    // Filtering a plane onto itself with no radius leaves nothing to do, so the copy is made only
    // between different planes.
    if (source.Get() != destination.Get()) source->CopyTo(destination, area, false);
    return;
  }
  RunMedianFilter(SourceChannel(source, outsideValue), DestinationChannel(destination), area, radius, PlaneRef());
}

void ConvolveBlock(const PlaneRef& source, const PlaneRef& destination, const LongRect& area, int16_t outsideValue) {
  CheckPlanes(source, destination);
  // A 3 x 3 filter reaches one pixel to each side, hence the fixed radius of 1.
  RunAreaFilter(SourceChannel(source, outsideValue), DestinationChannel(destination), area, kSharpenKind, 1,
                PlaneRef());
}
