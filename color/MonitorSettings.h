#pragma once
// The monitor settings: gamma (x 100) and the chromaticities of the white
// point and the three phosphors (1/10000 each), and their stored form
// (version 2 written; version 1, with two 32-byte gaps, read too).
#include <cstdint>

class TStreamReader;
class TStreamWriter;

struct MonitorSettings {
  int16_t gamma = 180;
  int16_t whiteX = 3127, whiteY = 3290;
  int16_t redX = 6250, redY = 3400;
  int16_t greenX = 2800, greenY = 5950;
  int16_t blueX = 1550, blueY = 700;

  // A version other than 1 or 2 raises 40486; values outside their ranges
  // (gamma 75..300, x 0..10000, y 1..10000) raise 39916.
  void Read(TStreamReader& reader);
  void Write(TStreamWriter& writer) const;

  bool operator==(const MonitorSettings&) const = default;
};
