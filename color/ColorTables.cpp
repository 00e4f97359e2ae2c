/*
 * Keeps the shared lookup tables and their two flags in function-local statics, with the tables
 * filled as identities on first use. Callers get references or pointers to the one copy, so a
 * write through them changes what later callers read. The flags are not worked out from the
 * tables, so code that rewrites a table must set them too.
 */
#include "color/ColorTables.h"

#include <cstddef>

namespace {

template <size_t N>
void FillIdentity(uint8_t (&t)[N]) {
  for (size_t i = 0; i < N; ++i) t[i] = uint8_t(i);
}

MonitorTableSet IdentitySet() {
  MonitorTableSet s;
  for (auto& c : s.channel) FillIdentity(c);
  return s;
}

struct GrayTables {
  uint8_t grayToRGB[256];
  uint8_t rgbToGray[256];
  GrayTables() {
    FillIdentity(grayToRGB);
    FillIdentity(rgbToGray);
  }
};

GrayTables& Gray() {
  static GrayTables tables;
  return tables;
}

}  // namespace

MonitorTableSet& MonitorTables() {
  static MonitorTableSet tables = IdentitySet();
  return tables;
}

MonitorTableSet& InverseMonitorTables() {
  static MonitorTableSet tables = IdentitySet();
  return tables;
}

bool& MonitorTablesNotIdentity() {
  static bool flag = false;
  return flag;
}

bool& MonitorChannelsDiffer() {
  static bool flag = false;
  return flag;
}

uint8_t* GrayToRGBTable() { return Gray().grayToRGB; }
uint8_t* RGBToGrayTable() { return Gray().rgbToGray; }
