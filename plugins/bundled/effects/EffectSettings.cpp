// An effect's settings: the defaults, the ranges, and the block the module
// keeps them in, its parameters handle (which the host keeps from run to
// run). The block: "EFS1", the number of values, the seed, then the
// values; 32-bit little-endian numbers.
#include <algorithm>
#include <cstring>

#include "plugins/bundled/effects/EffectFrame.h"

namespace effects {

namespace {

using Handle = void*;
using NewHandleProc = Handle (*)(int32_t);
using GetSizeProc = int32_t (*)(Handle);
using SetSizeProc = int16_t (*)(Handle, int32_t);
using LockHandleProc = void* (*)(Handle, uint8_t);
using UnlockHandleProc = void (*)(Handle);

constexpr uint8_t kSignature[4] = {'E', 'F', 'S', '1'};
constexpr int32_t kHeaderBytes = 12;

// Procedure `number` (from 1) of a suite: 16-bit version and count, then
// 8-byte addresses from offset 8.
template <class Procedure>
Procedure SuiteProcedure(const void* suite, int number) {
  // Procedure 1 lies at offset 8, procedure 3 at 24. A number beyond the suite's count gives null,
  // so callers test each procedure before use; the suite itself must not be null. Copying the
  // bytes avoids reading through a pointer of another type.
  const auto* bytes = static_cast<const uint8_t*>(suite);
  uint16_t count = 0;
  std::memcpy(&count, bytes + 2, 2);
  if (number > count) return nullptr;
  Procedure procedure = nullptr;
  std::memcpy(&procedure, bytes + 8 * number, sizeof procedure);
  return procedure;
}

uint32_t Load32(const uint8_t* at) { return uint32_t(at[0]) | at[1] << 8 | at[2] << 16 | uint32_t(at[3]) << 24; }
void Store32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

}  // namespace

// May reach outside the picture; Rendering::InputFor cuts it back.
Rect Effect::InputFor(const Rect& out, const Settings& settings, const RunInfo&) const {
  return out.Grown(Margin(settings));
}

int32_t Effect::BandRows(const Settings& settings, const RunInfo& run) const {
  // About a megabyte of output a band, and bands at least four times as
  // tall as the input reaches beyond them.
  const int32_t margin = std::max(0, Margin(settings));
  // An RGB area 1000 wide without margin has 3000 bytes a row, so 349 rows a band. With a margin
  // of 100 a row counts 3600 bytes, which gives 291 rows, and four times the margin raises that to
  // 400. The margin rule comes last and may exceed the 4096 rows of the clamp.
  const int64_t rowBytes = int64_t(std::max(1, run.filter.Width() + 2 * margin)) * std::max(1, run.planes);
  const auto rows = int32_t(std::clamp<int64_t>((int64_t(1) << 20) / rowBytes, 16, 4096));
  return std::max(rows, 4 * margin);
}

Settings Effect::Defaults() const {
  Settings settings;
  const auto fields = Fields();
  for (size_t i = 0; i < fields.size() && i < size_t(kMostFields); ++i) settings.values[i] = fields[i].initial;
  return settings;
}

// Values beyond the effect's fields become 0, and the seed passes through unchanged.
Settings Effect::Held(const Settings& settings) const {
  Settings held = settings;
  const auto fields = Fields();
  for (size_t i = 0; i < size_t(kMostFields); ++i)
    held.values[i] = i < fields.size() ? std::clamp(settings.values[i], fields[i].minimum, fields[i].maximum) : 0;
  return held;
}

// Falls back to the defaults whenever the suite, the handle or a procedure is absent, or the block
// does not fit this effect, so a caller always gets usable settings.
Settings LoadSettings(const Effect& effect, const FilterRecord& record) {
  Settings settings = effect.Defaults();
  const void* suite = record.Pointer<const void>(kFrHandleSuite);
  auto handle = reinterpret_cast<Handle>(record.Get(kFrParameters));
  if (suite == nullptr || handle == nullptr) return settings;
  auto getSize = SuiteProcedure<GetSizeProc>(suite, 3);
  auto lock = SuiteProcedure<LockHandleProc>(suite, 5);
  auto unlock = SuiteProcedure<UnlockHandleProc>(suite, 6);
  if (getSize == nullptr || lock == nullptr || unlock == nullptr) return settings;
  const int32_t size = getSize(handle);
  const auto count = uint32_t(effect.Fields().size());
  // The size is checked before anything is read: an effect with 6 fields needs 12 + 24 = 36 bytes.
  if (size < kHeaderBytes + int32_t(4 * count)) return settings;
  const auto* bytes = static_cast<const uint8_t*>(lock(handle, 0));
  // The count must match exactly; a block written for another number of fields is ignored as a
  // whole, not read in part.
  if (bytes != nullptr && std::memcmp(bytes, kSignature, 4) == 0 && Load32(bytes + 4) == count) {
    settings.seed = Load32(bytes + 8);
    for (uint32_t i = 0; i < count; ++i) settings.values[i] = int32_t(Load32(bytes + kHeaderBytes + 4 * i));
  }
  unlock(handle);
  // The stored numbers are not taken at their word: each is brought into its field's range.
  return effect.Held(settings);
}

// Answers false if the suite, a procedure or the memory cannot be had. The layout written here
// must stay in step with what LoadSettings reads.
bool StoreSettings(const Effect& effect, const FilterRecord& record, const Settings& settings) {
  const void* suite = record.Pointer<const void>(kFrHandleSuite);
  if (suite == nullptr) return false;
  auto newHandle = SuiteProcedure<NewHandleProc>(suite, 1);
  auto getSize = SuiteProcedure<GetSizeProc>(suite, 3);
  auto setSize = SuiteProcedure<SetSizeProc>(suite, 4);
  auto lock = SuiteProcedure<LockHandleProc>(suite, 5);
  auto unlock = SuiteProcedure<UnlockHandleProc>(suite, 6);
  if (newHandle == nullptr || getSize == nullptr || setSize == nullptr || lock == nullptr || unlock == nullptr)
    return false;
  const auto count = uint32_t(effect.Fields().size());
  const int32_t size = kHeaderBytes + int32_t(4 * count);
  auto handle = reinterpret_cast<Handle>(record.Get(kFrParameters));
  // The first store makes the handle and puts it in the record, where LoadSettings looks for it.
  // Later stores reuse it and resize only if the size differs; a result other than 0 from the
  // resizing means it failed.
  if (handle == nullptr) {
    handle = newHandle(size);
    if (handle == nullptr) return false;
    record.Set(kFrParameters, int64_t(reinterpret_cast<intptr_t>(handle)));
  } else if (getSize(handle) != size && setSize(handle, size) != 0) {
    return false;
  }
  auto* bytes = static_cast<uint8_t*>(lock(handle, 0));
  if (bytes == nullptr) return false;
  std::memcpy(bytes, kSignature, 4);
  Store32(bytes + 4, count);
  Store32(bytes + 8, settings.seed);
  const Settings held = effect.Held(settings);
  // Negative values survive the trip through unsigned: -25 is stored as its 32-bit pattern and
  // LoadSettings casts it back to -25.
  for (uint32_t i = 0; i < count; ++i) Store32(bytes + kHeaderBytes + 4 * i, uint32_t(held.values[i]));
  unlock(handle);
  return true;
}

}  // namespace effects
