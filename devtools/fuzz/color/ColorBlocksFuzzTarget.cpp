// Feeds arbitrary bytes to the readers of the colour set-up's preference
// blocks: the first byte picks 'moni', 'inks' or 'colr', the rest is the
// block (low byte first, as the program writes them). Whatever a block
// leaves in the tables is then used for conversions.
#include <cstdint>

#include "color/ColorModel.h"
#include "color/ColorValue.h"
#include "color/InkSetup.h"
#include "color/MonitorUnit.h"
#include "color/PaintColorUnit.h"
#include "color/PaintColors.h"
#include "devtools/fuzz/support/FuzzStreams.h"
#include "framework/streams/StreamReader.h"
#include "toolbox/Failure.h"

namespace {

void UseTheTables() {
  for (int level = 0; level < 256; level += 3) {
    Tristimulus t = ConvertPixelByMatrix(level, 255 - level, level / 2);
    ScaleAndTransformColor(t.x, t.y, t.z);
    TColorValue::RGB8(uint8_t(level), 0, 255).GetGrayLevel();
    TColorValue::GrayLevel(uint8_t(level)).GetRGB8();
  }
  for (bool foreground : {true, false}) {
    GetPaintColorFromColorStore(foreground).GetDisplayRGB16();
    GetPaintColorFromGrayStore(foreground).GetHSL();
  }
  const InkTables& inks = TheInkTables();
  volatile int sum = 0;
  for (int x = 0; x <= 4096; x += 64) sum = sum + inks.inkGamma[x] + inks.inkGammaInverse[x];
}

void TakeDefaults(TPrefsUnit* unit) {
  IgnoreFailure([&] { unit->ReadBlock(nullptr); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    InitFailureHandling();
    started = true;
  }
  if (size < 1) return 0;
  TPrefsUnit* units[3] = {&MonitorUnit(), &ColorSetupUnit(), &PaintColorUnit()};
  // Every input starts with every unit at its defaults, as in a fresh start:
  // all of them at first, then the one an input read once it is done.
  static const bool defaults = [&] {
    for (TPrefsUnit* each : units) TakeDefaults(each);
    return true;
  }();
  (void)defaults;
  TPrefsUnit* unit = units[data[0] % 3];
  const bool read = ReadFuzzBytes(FuzzBytes(data + 1, size - 1), [&](TStreamReader& reader) {
    reader.SetByteOrder(kLittleEndian);
    unit->ReadBlock(&reader);
  });
  // As the preferences loader does with a damaged block.
  if (!read) TakeDefaults(unit);
  IgnoreFuzzFailure(UseTheTables);
  if (read) TakeDefaults(unit);
  return 0;
}
