#pragma once
// The colour set-up: the preference unit 'inks' with the ink tables (per-ink
// dot-gain curves, the ink gamma curve and its inverse, 34824 bytes in the
// preferences file), the table-mode flag, and the gray tables that colour
// values use. The ink settings are fixed (dot gain 0 %, per-ink dot gains 0,
// table mode off).
#include <cstdint>

#include "framework/prefs/PrefsUnit.h"

struct InkTables {
  int16_t dotGain256[4][256];     // level -> 0..4096, per ink (ink 3 is black)
  uint8_t dotGain4097[4][4097];   // 0..4096 -> level
  int16_t inkGamma[4097];         // about 4096 (x / 4096) ^ ink gamma
  int16_t inkGammaInverse[4097];  // about 4096 (x / 4096) ^ (1 / ink gamma)
};
constexpr int32_t kInkTablesStoredSize = 4 * (512 + 4097) + 8194 + 8194;  // 34824

InkTables& TheInkTables();
// A copy of the settings' table mode (always off), read by the display of
// pixel buffers.
bool TableModeInForce();

// The ink gamma of a dot gain in percent, from the engine properties 'opdg'
// and 'kref' (thousandths; 1700 and 25 when not answered).
double ComputeDotGainModel(int32_t dotGain);
// Both gray tables become identities and go to the pixel routines.
void BuildGrayTables();

class TColorSetup final : public TInitTermPrefsUnit {
 public:
  TColorSetup();
  // With a stream the tables are read; entries out of range make them
  // computed from the settings instead. Without one they are computed.
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;
};

TColorSetup& ColorSetupUnit();
