// A filter module that inverts what it is given, written against the filter
// record: the parameters call keeps a handle counting the dialog runs, the
// start call asks for the whole filter rectangle, the continue call inverts
// the samples of every plane into the output and asks for nothing more.
#include "plugins/filters/FilterRecordLayout.h"
#include "tests/plugins/modules/ModuleInterface.h"

using namespace module;

namespace {

using Record = RecordView<std::size(kFilterRecordFields)>;

void AskForFilterRect(const Record& r) {
  const int16_t planes = int16_t(r.Get(kFrPlanes));
  for (uint8_t i = 0; i < 4; ++i) {
    r.Set(kFrInTop + i, r.Get(kFrFilterTop + i));
    r.Set(kFrOutTop + i, r.Get(kFrFilterTop + i));
  }
  r.Set(kFrInLo, 0);
  r.Set(kFrInHi, planes - 1);
  r.Set(kFrOutLo, 0);
  r.Set(kFrOutHi, planes - 1);
}

void Invert(const Record& r) {
  const int32_t rows = int32_t(r.Get(kFrInBottom) - r.Get(kFrInTop));
  const int32_t columns = int32_t(r.Get(kFrInRight) - r.Get(kFrInLeft));
  const int32_t planes = int32_t(r.Get(kFrInHi) - r.Get(kFrInLo) + 1);
  const auto* in = r.Pointer<const uint8_t>(kFrInData);
  auto* out = r.Pointer<uint8_t>(kFrOutData);
  const int64_t inRow = r.Get(kFrInRowBytes), inColumn = r.Get(kFrInColumnBytes), inPlane = r.Get(kFrInPlaneBytes);
  const int64_t outRow = r.Get(kFrOutRowBytes), outColumn = r.Get(kFrOutColumnBytes);
  const int64_t outPlane = r.Get(kFrOutPlaneBytes);
  for (int32_t v = 0; v < rows; ++v)
    for (int32_t h = 0; h < columns; ++h)
      for (int32_t p = 0; p < planes; ++p)
        out[v * outRow + h * outColumn + p * outPlane] = uint8_t(255 - in[v * inRow + h * inColumn + p * inPlane]);
  for (uint8_t i = 0; i < 4; ++i) {
    r.Set(kFrInTop + i, 0);
    r.Set(kFrOutTop + i, 0);
  }
}

// The parameters: a handle of four bytes counting the runs with a dialog.
void Parameters(const Record& r) {
  const void* handles = r.Pointer<const void>(kFrHandleSuite);
  auto handle = reinterpret_cast<Handle>(r.Get(kFrParameters));
  if (handle == nullptr) {
    handle = SuiteProcedure<NewHandle>(handles, 1)(4);
    auto* bytes = static_cast<uint8_t*>(SuiteProcedure<LockHandle>(handles, 5)(handle, 0));
    std::memset(bytes, 0, 4);
    r.Set(kFrParameters, int64_t(reinterpret_cast<intptr_t>(handle)));
  }
  auto* bytes = static_cast<uint8_t*>(SuiteProcedure<LockHandle>(handles, 5)(handle, 0));
  ++bytes[0];
}

}  // namespace

MODULE_ENTRY void InvertFilterEntry(int16_t selector, void* parameters, intptr_t*, int16_t* result) {
  const Record r(kFilterRecordLayout, parameters);
  switch (selector) {
    case 1:
      Parameters(r);
      break;
    case 3:
      AskForFilterRect(r);
      break;
    case 4:
      Invert(r);
      break;
    default:
      break;
  }
  *result = 0;
}
