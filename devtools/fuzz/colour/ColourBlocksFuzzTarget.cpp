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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    InitFailureHandling();
    started = true;
  }
  if (size < 1) return 0;
  TPrefsUnit* units[3] = {&MonitorUnit(), &ColorSetupUnit(), &PaintColorUnit()};
  // Every unit starts from its defaults, as in a fresh start.
  for (TPrefsUnit* each : units) {
    FailureFrame defaults;
    if (!defaults.Try([&] { each->ReadBlock(nullptr); })) defaults.Catch();
    defaults.Pop();
  }
  TPrefsUnit* unit = units[data[0] % 3];
  MemoryHandle handle = NewMemoryHandle(int32_t(size - 1));
  if (handle == nullptr) return 0;
  if (size > 1) std::memcpy(HandleData(handle), data + 1, size - 1);
  TStreamReader* reader = NewHandleReadStream(handle);
  reader->SetByteOrder(kLittleEndian);
  // Not the outermost frame, so no alert is shown.
  FailureFrame outer;
  FailureFrame frame;
  if (!frame.Try([&] { unit->ReadBlock(reader); })) {
    frame.Catch();
    // As the preferences loader does with a damaged block.
    FailureFrame defaults;
    defaults.Try([&] { unit->ReadBlock(nullptr); });
    defaults.Catch();
    defaults.Pop();
  }
  frame.Pop();
  reader->Free();
  DisposeMemoryHandle(handle);
  FailureFrame use;
  use.Try(UseTheTables);
  use.Catch();
  use.Pop();
  outer.Pop();
  return 0;
}
