/*
 * Serves a module's requests to resample samples from one plane into another. Each procedure turns
 * the module's raw records into PlaneRecord and LongRect values, checks them, and only then hands
 * pointers, steps and source bounds to the engine's interpolation routines. The 1-D procedure
 * clips the area to the source's rows and calls its routine once per row; the 2-D one passes the
 * whole area in a single call. FillImageServicesSuite puts both into the suite that modules call
 * through.
 */
#include "plugins/host/ImageServicesSuite.h"

#include <algorithm>

#include "pixels/CoreSuite.h"
#include "pixels/ResampleSuite.h"
#include "plugins/calls/PlugInCallbackGuard.h"
#include "plugins/host/HostSuites.h"
#include "toolbox/LongRect.h"

namespace {

// These values are used as field indexes, so their order must match kImagePlaneFields.
enum PlaneField : uint8_t { kFirstSample, kTop, kLeft, kBottom, kRight, kRowBytes, kColumnBytes };

struct PlaneRecord {
  uint8_t* first = nullptr;
  LongRect bounds;
  int32_t rowBytes = 0;
  int32_t columnBytes = 0;

  // The sample at (v, h).
  uint8_t* At(int32_t v, int32_t h) const {
    // Row and column count from the plane's bounds, not from 0: with top 10, left 20, 100 row
    // bytes and 4 column bytes, (12, 23) is 2 * 100 + 3 * 4 = 212 bytes past the first sample. The
    // 64-bit widening keeps the products from overflowing.
    return first + (int64_t(v) - bounds.top) * rowBytes + (int64_t(h) - bounds.left) * columnBytes;
  }
};

PlaneRecord ReadPlane(const void* record) {
  RecordView r(kImagePlaneLayout, const_cast<void*>(record));
  return {r.Pointer<uint8_t>(kFirstSample),
          {int32_t(r.Get(kTop)), int32_t(r.Get(kLeft)), int32_t(r.Get(kBottom)), int32_t(r.Get(kRight))},
          int32_t(r.Get(kRowBytes)),
          int32_t(r.Get(kColumnBytes))};
}

LongRect ReadArea(const void* area) {
  RecordView r(kServiceAreaLayout, const_cast<void*>(area));
  return {int32_t(r.Get(0)), int32_t(r.Get(1)), int32_t(r.Get(2)), int32_t(r.Get(3))};
}

// A module's plane must have samples and ordered bounds; a source must
// have a sample to take.
bool Usable(const PlaneRecord& plane, bool source) {
  const LongRect& b = plane.bounds;
  if (plane.first == nullptr || b.bottom < b.top || b.right < b.left) return false;
  return !source || !b.IsEmpty();
}

// The routines count rows and columns in 16 bits.
bool TooLarge(const LongRect& area) { return area.bottom - area.top > 0x7FFF || area.right - area.left > 0x7FFF; }

int16_t Interpolate1D(const void* source, const void* destination, const void* area, const int32_t* positions,
                      int16_t method) {
  PlugInCallbackGuard guard;
  if (source == nullptr || destination == nullptr || area == nullptr || positions == nullptr)
    return kRequestNotSupported;
  const PlaneRecord from = ReadPlane(source), to = ReadPlane(destination);
  const LongRect asked = ReadArea(area);
  // Only the rows the source has.
  const LongRect rows{std::max(asked.top, from.bounds.top), asked.left, std::min(asked.bottom, from.bounds.bottom),
                      asked.right};
  // Tested before the planes are, so an area that shares no row with the source succeeds and
  // writes nothing.
  if (rows.IsEmpty()) return 0;
  // The destination has to hold just the clipped rows, but the size limit is put on the area as
  // asked, because its full width goes to the routine.
  if (!Usable(from, true) || !Usable(to, false) || !to.bounds.ContainsRect(rows) || TooLarge(asked))
    return kRequestNotSupported;
  const int32_t width = asked.right - asked.left;
  // Positions are laid out for the area as asked, so their row counts from asked.top even when
  // clipping skipped some: with asked.top 0, a source top of 2 and a width of 5, the first row
  // done starts at position 10.
  for (int32_t v = rows.top; v < rows.bottom; ++v)
    rsmp::Interpolate1DInside::Call(positions + int64_t(v - asked.top) * width, from.At(v, from.bounds.left),
                                    to.At(v, rows.left), 1, int16_t(width), from.rowBytes, from.columnBytes,
                                    to.rowBytes, to.columnBytes, from.bounds.left, from.bounds.right,
                                    uint8_t(method != 0));
  core::RoutineEntryHook::Call();
  return 0;
}

int16_t Interpolate2D(const void* source, const void* destination, const void* area, const int32_t* positions,
                      int16_t method) {
  PlugInCallbackGuard guard;
  if (source == nullptr || destination == nullptr || area == nullptr || positions == nullptr)
    return kRequestNotSupported;
  const PlaneRecord from = ReadPlane(source), to = ReadPlane(destination);
  const LongRect asked = ReadArea(area);
  // An empty area is a success with nothing to do, whatever the planes hold.
  if (asked.IsEmpty()) return 0;
  // Unlike the 1-D case nothing is clipped to the source, so the whole area must lie in the
  // destination.
  if (!Usable(from, true) || !Usable(to, false) || !to.bounds.ContainsRect(asked) || TooLarge(asked))
    return kRequestNotSupported;
  // The pairs hold the vertical position first: it goes in the routine's
  // first axis, stepping by rows.
  rsmp::Interpolate2DInside::Call(positions, from.first, to.At(asked.top, asked.left),
                                  int16_t(asked.bottom - asked.top), int16_t(asked.right - asked.left), from.rowBytes,
                                  from.columnBytes, to.rowBytes, to.columnBytes, from.bounds.top, from.bounds.bottom,
                                  from.bounds.left, from.bounds.right, uint8_t(method != 0));
  core::RoutineEntryHook::Call();
  return 0;
}

}  // namespace

void FillImageServicesSuite() {
  HostSuite& suite = ImageServicesSuite();
  // Modules find a procedure by its number, so 1 must stay the 1-D and 2 the 2-D interpolation;
  // both fit the count of 2 the suite is built with.
  suite.SetProcedure(1, AddressOf(&Interpolate1D));
  suite.SetProcedure(2, AddressOf(&Interpolate2D));
}
