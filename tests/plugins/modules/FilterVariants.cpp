// Filter modules written against the filter record, one entry each; every
// module built from this file names its entry in its property list:
//   BoxBlurEntry       a 3 x 3 box blur in strips as wide as the filter
//                      rectangle and as high as the output tiles, one
//                      plane at a time (so that its samples come side by
//                      side, not interleaved, and its row loop runs in
//                      vector code), its input one sample wider all round,
//                      edges repeated (input padding -1); it asks the host
//                      not to copy the source into the output first, as it
//                      writes every output sample;
//   PlanarInvertEntry  inverts, asking for planar data (layout 5); a layout
//                      it was not given is a bad parameter;
//   MaskAwareEntry     inverts where the mask it is handed is at least 128
//                      and keeps every other sample;
//   NoUndoEntry        inverts and says it cannot be undone;
//   CancelEntry        cancels at the first call;
//   RecordCopyEntry    keeps a copy of the record as the host filled it for
//                      the prepare call in its parameters handle, and asks
//                      for nothing;
//   ENTRYPOINT16000    an older module (an information block, no property
//                      list) that inverts;
//   StartFetchEntry    inverts the upper half of the filter rectangle in its
//                      start call, fetched there with the advance-state
//                      procedure, and the rest in its continue call (built
//                      with LUMI_FAULT_PLAN, it faults where the tests ask,
//                      FaultPlan.h).
// They count in the persistent word the calls they were made.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "plugins/filters/FilterRecordLayout.h"
#include "tests/plugins/modules/BoxBlurKernel.h"
#include "tests/plugins/modules/FaultPlan.h"
#include "tests/plugins/modules/ModuleInterface.h"

using namespace module;

namespace {

using Record = RecordView<std::size(kFilterRecordFields)>;

constexpr int16_t kBadParameters = -30100;
constexpr int16_t kCancelled = -128;

struct Rect16 {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  bool Empty() const { return bottom <= top || right <= left; }
};

Rect16 FilterRect(const Record& r) {
  return {int32_t(r.Get(kFrFilterTop)), int32_t(r.Get(kFrFilterLeft)), int32_t(r.Get(kFrFilterBottom)),
          int32_t(r.Get(kFrFilterRight))};
}

void SetRect(const Record& r, uint8_t top, const Rect16& rect) {
  r.Set(top, rect.top);
  r.Set(top + 1u, rect.left);
  r.Set(top + 2u, rect.bottom);
  r.Set(top + 3u, rect.right);
}

void AskForNothing(const Record& r) {
  SetRect(r, kFrInTop, {});
  SetRect(r, kFrOutTop, {});
  SetRect(r, kFrMaskTop, {});
}

void AskForAllPlanes(const Record& r) {
  const int16_t planes = int16_t(r.Get(kFrPlanes));
  r.Set(kFrInLo, 0);
  r.Set(kFrInHi, planes - 1);
  r.Set(kFrOutLo, 0);
  r.Set(kFrOutHi, planes - 1);
}

// Steps of a request as the host reported them.
struct Steps {
  int64_t row, column, plane;
};
Steps InputSteps(const Record& r) { return {r.Get(kFrInRowBytes), r.Get(kFrInColumnBytes), r.Get(kFrInPlaneBytes)}; }
Steps OutputSteps(const Record& r) {
  return {r.Get(kFrOutRowBytes), r.Get(kFrOutColumnBytes), r.Get(kFrOutPlaneBytes)};
}

// Inverts the output rectangle's samples from the input's (same rectangle),
// where the mask (when given) is at least 128; elsewhere copies them.
void InvertRequest(const Record& r, bool useMask) {
  const int32_t rows = int32_t(r.Get(kFrOutBottom) - r.Get(kFrOutTop));
  const int32_t columns = int32_t(r.Get(kFrOutRight) - r.Get(kFrOutLeft));
  const int32_t planes = int32_t(r.Get(kFrOutHi) - r.Get(kFrOutLo) + 1);
  const auto* in = r.Pointer<const uint8_t>(kFrInData);
  auto* out = r.Pointer<uint8_t>(kFrOutData);
  const auto* mask = useMask ? r.Pointer<const uint8_t>(kFrMaskData) : nullptr;
  const int64_t maskRow = r.Get(kFrMaskRowBytes);
  const Steps i = InputSteps(r), o = OutputSteps(r);
  for (int32_t v = 0; v < rows; ++v)
    for (int32_t h = 0; h < columns; ++h) {
      const bool inside = mask == nullptr || mask[v * maskRow + h] >= 128;
      for (int32_t p = 0; p < planes; ++p) {
        const uint8_t sample = in[v * i.row + h * i.column + p * i.plane];
        out[v * o.row + h * o.column + p * o.plane] = inside ? uint8_t(255 - sample) : sample;
      }
    }
  AskForNothing(r);
}

// ---- The box blur ----

// Where the blur is: the filter rectangle cut into strips as wide as it is
// and as high as the output tiles (on their grid), the strip whose turn it
// is and its plane.
struct BlurRun {
  Rect16 filter;
  int32_t stripHeight = 0, originV = 0;
  int32_t row = 0, plane = 0, planes = 0;
} gBlur;

int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

void AskForBlurStrip(const Record& r) {
  const BlurRun& b = gBlur;
  const int32_t top = std::max(b.originV + b.row * b.stripHeight, b.filter.top);
  const int32_t bottom = std::min(b.originV + (b.row + 1) * b.stripHeight, b.filter.bottom);
  if (top >= bottom) {
    AskForNothing(r);
    return;
  }
  const Rect16 strip{top, b.filter.left, bottom, b.filter.right};
  SetRect(r, kFrOutTop, strip);
  SetRect(r, kFrInTop, {strip.top - 1, strip.left - 1, strip.bottom + 1, strip.right + 1});
  r.Set(kFrInLo, b.plane);
  r.Set(kFrInHi, b.plane);
  r.Set(kFrOutLo, b.plane);
  r.Set(kFrOutHi, b.plane);
}

void StartBlur(const Record& r) {
  BlurRun& b = gBlur;
  b = BlurRun{};
  b.filter = FilterRect(r);
  if (b.filter.Empty()) {
    AskForNothing(r);
    return;
  }
  const uint8_t* tiles = r.Bytes(kFrOutTiles);
  auto short16 = [&](int at) { return int32_t(int16_t(tiles[at] | tiles[at + 1] << 8)); };
  b.stripHeight = short16(0), b.originV = short16(4);
  if (b.stripHeight <= 0) b.stripHeight = b.filter.bottom - b.filter.top, b.originV = b.filter.top;
  b.row = FloorDiv(b.filter.top - b.originV, b.stripHeight);
  b.planes = int32_t(r.Get(kFrPlanes));
  r.Set(kFrInPadding, -1);
  AskForBlurStrip(r);
}

void ContinueBlur(const Record& r) {
  const int32_t rows = int32_t(r.Get(kFrOutBottom) - r.Get(kFrOutTop));
  const int32_t columns = int32_t(r.Get(kFrOutRight) - r.Get(kFrOutLeft));
  const int32_t planes = int32_t(r.Get(kFrOutHi) - r.Get(kFrOutLo) + 1);
  const auto* in = r.Pointer<const uint8_t>(kFrInData);
  auto* out = r.Pointer<uint8_t>(kFrOutData);
  const Steps i = InputSteps(r), o = OutputSteps(r);
  for (int32_t p = 0; p < planes; ++p)
    for (int32_t v = 0; v < rows; ++v) {
      const uint8_t* above = in + v * i.row + p * i.plane;
      BoxBlurRow(above, above + i.row, above + 2 * i.row, i.column, out + v * o.row + p * o.plane, o.column, columns);
    }
  if (++gBlur.plane == gBlur.planes) {
    gBlur.plane = 0;
    ++gBlur.row;
  }
  AskForBlurStrip(r);
}

// The start call of the inverting modules: the whole filter rectangle, in
// the layout given (and the mask too when asked).
void StartInvert(const Record& r, int16_t layout, bool withMask) {
  const Rect16 filter = FilterRect(r);
  SetRect(r, kFrInTop, filter);
  SetRect(r, kFrOutTop, filter);
  if (withMask && r.Get(kFrHasMask) != 0) SetRect(r, kFrMaskTop, filter);
  r.Set(kFrWantedLayout, layout);
  AskForAllPlanes(r);
}

void Count(intptr_t* data) { ++*data; }

}  // namespace

MODULE_ENTRY void BoxBlurEntry(int16_t selector, void* parameters, intptr_t* data, int16_t* result) {
  const Record r(kFilterRecordLayout, parameters);
  Count(data);
  *result = 0;
  if (selector == 3) StartBlur(r);
  if (selector == 4) ContinueBlur(r);
}

MODULE_ENTRY void PlanarInvertEntry(int16_t selector, void* parameters, intptr_t* data, int16_t* result) {
  const Record r(kFilterRecordLayout, parameters);
  Count(data);
  *result = 0;
  if (selector == 3) StartInvert(r, 5, false);
  if (selector == 4) {
    const int64_t width = r.Get(kFrInRight) - r.Get(kFrInLeft);
    const int64_t height = r.Get(kFrInBottom) - r.Get(kFrInTop);
    if (r.Get(kFrInColumnBytes) != 1 || r.Get(kFrInRowBytes) < width || r.Get(kFrInPlaneBytes) < width * height) {
      *result = kBadParameters;
      return;
    }
    InvertRequest(r, false);
  }
}

MODULE_ENTRY void MaskAwareEntry(int16_t selector, void* parameters, intptr_t* data, int16_t* result) {
  const Record r(kFilterRecordLayout, parameters);
  Count(data);
  *result = 0;
  if (selector == 3) StartInvert(r, 0, true);
  if (selector == 4) InvertRequest(r, r.Get(kFrHasMask) != 0 && r.Get(kFrMaskData) != 0);
}

MODULE_ENTRY void NoUndoEntry(int16_t selector, void* parameters, intptr_t* data, int16_t* result) {
  const Record r(kFilterRecordLayout, parameters);
  Count(data);
  *result = 0;
  if (selector == 3) {
    StartInvert(r, 0, false);
    r.Set(kFrCannotUndo, 1);
  }
  if (selector == 4) InvertRequest(r, false);
}

MODULE_ENTRY void CancelEntry(int16_t, void*, intptr_t* data, int16_t* result) {
  Count(data);
  *result = kCancelled;
}

MODULE_ENTRY void RecordCopyEntry(int16_t selector, void* parameters, intptr_t* data, int16_t* result) {
  const Record r(kFilterRecordLayout, parameters);
  Count(data);
  *result = 0;
  if (selector != 2) return;
  const void* handles = r.Pointer<const void>(kFrHandleSuite);
  auto handle = reinterpret_cast<Handle>(r.Get(kFrParameters));
  if (handle == nullptr) handle = SuiteProcedure<NewHandle>(handles, 1)(kFilterRecordLayout.size);
  if (handle == nullptr) {
    *result = -108;
    return;
  }
  std::memcpy(SuiteProcedure<LockHandle>(handles, 5)(handle, 0), parameters, kFilterRecordLayout.size);
  r.Set(kFrParameters, int64_t(reinterpret_cast<intptr_t>(handle)));
}

MODULE_ENTRY void ENTRYPOINT16000(int16_t selector, void* parameters, intptr_t* data, int16_t* result) {
  const Record r(kFilterRecordLayout, parameters);
  Count(data);
  *result = 0;
  if (selector == 3) StartInvert(r, 0, false);
  if (selector == 4) InvertRequest(r, false);
}

MODULE_ENTRY void StartFetchEntry(int16_t selector, void* parameters, intptr_t* data, int16_t* result) {
  FaultPoint(selector);
  const Record r(kFilterRecordLayout, parameters);
  Count(data);
  *result = 0;
  if (selector == 3) {
    // The upper half in the start call, fetched there; the rest in the
    // continue call.
    const Rect16 filter = FilterRect(r);
    Rect16 upper = filter, lower = filter;
    upper.bottom = lower.top = filter.top + (filter.bottom - filter.top) / 2;
    StartInvert(r, 0, false);
    SetRect(r, kFrInTop, upper);
    SetRect(r, kFrOutTop, upper);
    using AdvanceState = int16_t (*)();
    *result = reinterpret_cast<AdvanceState>(r.Address(kFrAdvanceState))();
    if (*result != 0) return;
    InvertRequest(r, false);
    SetRect(r, kFrInTop, lower);
    SetRect(r, kFrOutTop, lower);
  }
  if (selector == 4) InvertRequest(r, false);
}
