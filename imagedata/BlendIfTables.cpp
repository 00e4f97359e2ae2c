/*
 * Turns blend-if ranges into 256-entry weight tables kept in global slots, and builds the edge
 * curve beside them. EnsureBlendIfTable starts the module if needed and rebuilds a slot whose key
 * differs; the slot accessors return whatever the slot holds, so call it first. A rebuild
 * overwrites the table in place, so a pointer from BlendIfTable stays valid but then shows the new
 * range.
 */
#include "imagedata/BlendIfTables.h"

#include <algorithm>
#include <array>

#include "framework/prefs/PrefsUnit.h"

namespace {

struct BlendIfSlot {
  std::array<uint8_t, 256> table{};
  BlendIfRange key;
  int32_t stamp = 0;
};

std::array<BlendIfSlot, kBlendIfSlotCount> gSlots;
int32_t gStampCounter = 0;
std::array<uint8_t, 256> gEdgeCurve{};
bool gStarted = false;

void StartOnce() {
  if (!gStarted) InitCompositing();
}

// The black pair gives a rising ramp and the white pair a falling one; swapped ends are put in
// order first. With black 10 and 20, value 9 gives up = 0, 10 gives 1 * 255 / 11 = 23 and 20 gives
// 255.
int Entry(const BlendIfRange& range, int v) {
  const int lo1 = std::min(range.blackLow, range.blackHigh), hi1 = std::max(range.blackLow, range.blackHigh);
  const int lo2 = std::min(range.whiteLow, range.whiteHigh), hi2 = std::max(range.whiteLow, range.whiteHigh);
  int up;
  if (v <= lo1 - 1) up = 0;
  else if (v >= hi1) up = 255;
  else up = (v - lo1 + 1) * 255 / (hi1 - lo1 + 1);
  int down;
  if (v <= lo2) down = 255;
  else if (v >= hi2 + 1) down = 0;
  else down = (hi2 + 1 - v) * 255 / (hi2 + 1 - lo2);
  // Crossed ranges pass both ends.
  return lo1 <= hi2 ? std::min(up, down) : std::max(up, down);
}

// The compositing module's start-up unit: no preferences block.
class TCompositingUnit final : public TInitTermPrefsUnit {
 public:
  TCompositingUnit() : TInitTermPrefsUnit(kNoFourCC, 1, "compositing") {}
  void Init() override { InitCompositing(); }
};

TCompositingUnit gCompositingUnit;

}  // namespace

bool IsFullBlendIfRange(const BlendIfRange& range) { return range == BlendIfRange{}; }

void BuildBlendIfTable(const BlendIfRange& range, int16_t slot) {
  BlendIfSlot& s = gSlots[size_t(slot)];
  for (int v = 0; v < 256; ++v) s.table[size_t(v)] = uint8_t(Entry(range, v));
  s.stamp = ++gStampCounter;
  s.key = range;
}

void EnsureBlendIfTable(const BlendIfRange& range, int16_t slot) {
  // An unbuilt slot's key equals the full range, so without this start a request for that range
  // would match and leave a table of zeros.
  StartOnce();
  if (gSlots[size_t(slot)].key != range) BuildBlendIfTable(range, slot);
}

uint8_t BlendIfValue(const BlendIfRange& range, uint8_t value) { return uint8_t(Entry(range, value)); }

const uint8_t* BlendIfTable(int16_t slot) { return gSlots[size_t(slot)].table.data(); }
int32_t BlendIfStamp(int16_t slot) { return gSlots[size_t(slot)].stamp; }
const BlendIfRange& BlendIfKey(int16_t slot) { return gSlots[size_t(slot)].key; }

const uint8_t* EdgeCurveTable() {
  StartOnce();
  return gEdgeCurve.data();
}

void InitCompositing() {
  gStarted = true;
  for (int v = 0; v < 128; ++v) gEdgeCurve[size_t(v)] = uint8_t((192 * v + 64) / 128);
  // Falls from 192 at 128 to 150 at 255, where 127 * 127 equals the divisor.
  for (int v = 128; v < 256; ++v) gEdgeCurve[size_t(v)] = uint8_t(192 - 42 * (v - 128) * (v - 128) / 16129);
  for (int16_t slot = 0; slot < kBlendIfSlotCount; ++slot) BuildBlendIfTable({0, 0, 0, 0}, slot);
}
