// Feeds arbitrary bytes to the readers of the colour set-up's preference
// blocks: the first byte picks 'moni', 'inks' or 'colr', the rest is the
// block (low byte first, as the program writes them). Whatever a block
// leaves in the tables is then used for conversions.
#include <cstdint>
#include <cstring>

#include "colour/ColorModel.h"
#include "colour/ColorValue.h"
#include "colour/InkSetup.h"
#include "colour/MonitorUnit.h"
#include "colour/PaintColorUnit.h"
#include "colour/PaintColors.h"
#include "framework/streams/StreamFactories.h"
#include "toolbox/Failure.h"
#include "toolbox/Memory.h"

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
  MemoryHandle handle = NewMemoryHandle(int32_t(size - 1));
  if (handle == nullptr) return 0;
  if (size > 1) std::memcpy(HandleData(handle), data + 1, size - 1);
  TStreamReader* reader = NewHandleReadStream(handle);
  reader->SetByteOrder(kLittleEndian);
  // Not the outermost frame, so no alert is shown.
  FailureFrame outer;
  FailureFrame frame;
  const bool read = frame.Try([&] { unit->ReadBlock(reader); });
  if (!read) {
    frame.Catch();
    // As the preferences loader does with a damaged block.
    TakeDefaults(unit);
  }
  frame.Pop();
  reader->Free();
  DisposeMemoryHandle(handle);
  IgnoreFailure(UseTheTables);
  if (read) TakeDefaults(unit);
  outer.Pop();
  return 0;
}
