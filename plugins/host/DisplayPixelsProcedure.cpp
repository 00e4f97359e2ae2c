/*
 * Draws a module's pixel map on a device context. ReadModulePixelMap copies the module's record,
 * with its matte and mask chain, into the engine's own structures, and DisplayModulePixels hands
 * the result to DisplayPixels. The copied map points into the vector of masks, so the vector must
 * outlive the map and must not grow after the reading.
 */
#include "plugins/DisplayPixels.h"
#include "plugins/calls/PlugInCallbackGuard.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/PixelMapRecord.h"

namespace {

// Indices into kPixelMapLayout; the order must stay that of the layout's fields.
enum PixelMapField : uint8_t {
  kVersion,
  kTop,
  kLeft,
  kBottom,
  kRight,
  kMode,
  kColumnBytes,
  kRowBytes,
  kPlaneBytes,
  kFirstSample,
  kMatte,
  kMasks,
  kGridColumn,
  kGridRow
};
enum MaskField : uint8_t { kNext, kMaskSample, kMaskColumnBytes, kMaskRowBytes, kKind };

// Reads a chain of at most `longest` descriptions into `masks` from `first`
// on (the rest of a longer one is not followed when longest is 1); answers
// its index, or -1 for none, -2 when it is too long.
int ReadChain(const void* first, std::vector<PixelMaskDescription>& masks, int longest) {
  const int start = int(masks.size());
  for (const void* at = first; at != nullptr;) {
    if (longest == 1 && int(masks.size()) > start) break;
    // The limit also ends a chain that loops back on itself, which would otherwise be followed for
    // ever.
    if (int(masks.size()) - start >= longest) return -2;
    RecordView view(kMaskDescriptionLayout, const_cast<void*>(at));
    PixelMaskDescription mask;
    mask.maskData = view.Pointer<const uint8_t>(kMaskSample);
    mask.colBytes = int32_t(view.Get(kMaskColumnBytes));
    mask.rowBytes = int32_t(view.Get(kMaskRowBytes));
    mask.kind = int32_t(view.Get(kKind));
    masks.push_back(mask);
    at = view.Pointer<const void>(kNext);
  }
  return int(masks.size()) > start ? start : -1;
}

}  // namespace

bool ReadModulePixelMap(const void* record, DisplayPixelMap& map, std::vector<PixelMaskDescription>& masks) {
  RecordView view(kPixelMapLayout, const_cast<void*>(record));
  map = DisplayPixelMap();
  map.version = int32_t(view.Get(kVersion));
  map.bounds = {int32_t(view.Get(kTop)), int32_t(view.Get(kLeft)), int32_t(view.Get(kBottom)),
                int32_t(view.Get(kRight))};
  map.mode = ImageMode(view.Get(kMode));
  map.colBytes = int32_t(view.Get(kColumnBytes));
  map.rowBytes = int32_t(view.Get(kRowBytes));
  map.planeBytes = int32_t(view.Get(kPlaneBytes));
  map.baseAddr = view.Pointer<const uint8_t>(kFirstSample);
  masks.clear();
  // Other versions stop here: their matte, mask and grid fields are not read, and the map keeps
  // its default values for them.
  if (map.version != 1) return true;
  // Room for one matte and the longest chain, so neither call to ReadChain makes the vector move.
  masks.reserve(1 + kLongestMaskChain);
  const int matte = ReadChain(view.Pointer<const void>(kMatte), masks, 1);
  const int chain = ReadChain(view.Pointer<const void>(kMasks), masks, kLongestMaskChain);
  if (matte == -2 || chain == -2) return false;
  // Link the copies once the storage no longer moves.
  for (size_t i = 0; i + 1 < masks.size(); ++i) masks[i].next = &masks[i + 1];
  if (matte >= 0) {
    map.matte = &masks[size_t(matte)];
    // The loop above also tied the matte to the first mask. With a matte and two masks, entry 0 is
    // the matte and 1 and 2 are the chain; clearing entry 0's link leaves two separate lists.
    if (chain >= 0) masks[size_t(chain) - 1].next = nullptr;
  }
  if (chain >= 0) map.masks = &masks[size_t(chain)];
  map.maskPhaseCol = int32_t(view.Get(kGridColumn));
  map.maskPhaseRow = int32_t(view.Get(kGridRow));
  return true;
}

int16_t DisplayModulePixels(const void* pixelMap, const int32_t* sourceRect, int32_t row, int32_t column, HDC dc) {
  PlugInCallbackGuard guard;
  bool drawn = false;
  const int16_t error = RunGuarded([&] {
    // Returning early leaves drawn false, so a missing argument or an overlong chain ends in the
    // host error code below.
    if (pixelMap == nullptr || sourceRect == nullptr) return;
    DisplayPixelMap map;
    std::vector<PixelMaskDescription> masks;
    if (!ReadModulePixelMap(pixelMap, map, masks)) return;
    const LongRect source{sourceRect[0], sourceRect[1], sourceRect[2], sourceRect[3]};
    drawn = DisplayPixels(map, source, row, column, dc);
  });
  RestoreFloatingPointState();
  // The code of a raised failure is not passed on: whatever went wrong, the module sees the host
  // error code.
  return error == 0 && drawn ? int16_t(0) : HostErrorCode();
}

void FillDisplayPixelsProcedure() { HostServices().words[kDisplayPixelsWord] = AddressOf(&DisplayModulePixels); }
