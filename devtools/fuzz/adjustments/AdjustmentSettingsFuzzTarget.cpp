// Feeds arbitrary bytes to the readers of the adjustments' settings: the
// first byte picks the 'adjc', 'mapc', 'adju' or 'levl' block (low byte
// first, as the program writes its preferences), or a levels ('8BLS') or
// hue/saturation ('8BHA') settings file (high byte first); the rest is the
// block or the file. A levels file is loaded as the levels dialog loads it:
// the first byte also says whether the dialog shows a single channel and
// which of its records is current. Whatever a reader leaves in place then
// builds the tables the adjustments would use.
#include <cstdint>

#include "devtools/fuzz/support/FuzzStreams.h"
#include "framework/streams/StreamReader.h"
#include "operations/adjustments/AdjustmentSettings.h"
#include "operations/adjustments/BrightnessContrast.h"
#include "operations/adjustments/HueSaturation.h"
#include "operations/adjustments/Levels.h"
#include "operations/adjustments/TableAdjustments.h"
#include "toolbox/Failure.h"

namespace {

constexpr int kReaders = 6;
LevelsRecords gFileRecords{};
HueSaturationRecord gFileRecord;
// The levels dialog the file is loaded into.
bool gSingleChannel = false;
int gRecordIndex = 0;

void UseTheSettings() {
  uint8_t table[256];
  const TAdjustSettingsUnit& last = AdjustSettingsUnit();
  BuildBrightnessContrastTable(128, last.lastBrightness, last.lastContrast, true, table);
  BuildThresholdTable(MapSettingsUnit().thresholdLevel, table);
  BuildPosterizeTable(MapSettingsUnit().posterizeLevels, table);
  volatile int sum = BlackTargetColor().GetGrayLevel() + WhiteTargetColor().GetRGB8().r + BlackClip() + WhiteClip();
  (void)sum;
  for (const LevelsRecords* records : {&LevelsSettingsUnit().lastRecords, &gFileRecords})
    for (const TLevelsRecord& r : *records) LevelsTable(r, table);
  HueTables hue;
  ColorTableRows rows;
  for (const HueSaturationRecord* r : {&AdjustSettingsUnit().lastHueSaturation, &gFileRecord}) {
    BuildHueTables(*r, false, hue);
    BuildColorizeRows(*r, true, rows);
  }
}

void ReadOne(int which, TStreamReader* reader) {
  switch (which) {
    case 0: AdjustSettingsUnit().ReadBlock(reader); break;
    case 1: MapSettingsUnit().ReadBlock(reader); break;
    case 3: LevelsSettingsUnit().ReadBlock(reader); break;
    case 4:
      if (reader == nullptr)
        ResetLevelsRecords(gFileRecords, -1);
      else
        LoadLevelsRecords(*reader, gSingleChannel, gRecordIndex, gFileRecords);
      break;
    case 5:
      if (reader == nullptr)
        gFileRecord = {};
      else
        ReadHueSaturationFile(*reader, gFileRecord);
      break;
    default:
      if (reader == nullptr)
        ResetAutoLevelsParameters();
      else
        ReadAutoLevelsParameters(*reader);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    InitFailureHandling();
    for (int which = 0; which < kReaders; ++which) ReadOne(which, nullptr);
    started = true;
  }
  if (size < 1) return 0;
  const int which = data[0] % kReaders;
  gSingleChannel = (data[0] / kReaders) % 2 != 0;
  gRecordIndex = (data[0] / kReaders / 2) % kLevelsRecordCount;
  const bool read = ReadFuzzBytes(FuzzBytes(data + 1, size - 1), [&](TStreamReader& reader) {
    reader.SetByteOrder(which < 4 ? kLittleEndian : kBigEndian);
    ReadOne(which, &reader);
  });
  // As the preferences loader does with a damaged block.
  if (!read) ReadOne(which, nullptr);
  IgnoreFuzzFailure(UseTheSettings);
  ReadOne(which, nullptr);
  return 0;
}
