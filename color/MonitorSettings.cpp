/*
 * Converts the monitor settings to and from a run of 16-bit words. Read checks each group of
 * values as it arrives, and Write puts out the fields in that same order, always as version 2.
 */
#include "color/MonitorSettings.h"

#include "color/ColorErrors.h"
#include "framework/prefs/PreferencesFile.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "toolbox/Failure.h"

namespace {

constexpr int16_t kWrittenVersion = 2;
constexpr int32_t kVersion1Gap = 32;

void ReadPoint(TStreamReader& reader, int16_t& x, int16_t& y) {
  x = reader.ReadShort();
  y = reader.ReadShort();
  // Zero is allowed for x but not for y.
  if (x < 0 || x > 10000 || y < 1 || y > 10000) RaiseFailure(kSettingOutOfRangeError, 0);
}

}  // namespace

void MonitorSettings::Read(TStreamReader& reader) {
  const int16_t version = reader.ReadShort();
  if (version != 1 && version != 2) RaiseFailure(kDamagedSettingsError, 0);
  gamma = reader.ReadShort();
  if (gamma < 75 || gamma > 300) RaiseFailure(kSettingOutOfRangeError, 0);
  // Version 1 has a gap on both sides of the white point, so it takes 84 bytes where version 2
  // takes 20.
  if (version == 1) reader.Skip(kVersion1Gap);
  ReadPoint(reader, whiteX, whiteY);
  if (version == 1) reader.Skip(kVersion1Gap);
  ReadPoint(reader, redX, redY);
  ReadPoint(reader, greenX, greenY);
  ReadPoint(reader, blueX, blueY);
}

void MonitorSettings::Write(TStreamWriter& writer) const {
  for (int16_t v : {kWrittenVersion, gamma, whiteX, whiteY, redX, redY, greenX, greenY, blueX, blueY})
    writer.WriteShort(v);
}
