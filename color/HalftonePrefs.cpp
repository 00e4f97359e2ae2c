/*
 * Loads, stores and hands out one process-wide set of halftone settings, with reading and writing
 * in the same field order.
 */
#include "color/HalftonePrefs.h"

#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "toolbox/Failure.h"

THalftonePrefsUnit::THalftonePrefsUnit() : TPrefsUnit(FourCC("scrn"), 10) {}

void THalftonePrefsUnit::ReadBlock(TStreamReader* reader) {
  const HalftonePrefs defaults;
  // Defaults go in first, so that a null reader or a failed read leaves them rather than older
  // settings.
  settings_ = defaults;
  if (reader == nullptr) return;
  // Fields are read into a separate copy and taken over only when all have arrived, so a block
  // that breaks off can't leave a mixture.
  HalftonePrefs read;
  const bool done = IgnoreFailure([&] {
    read.single.Read(*reader);
    read.process.Read(*reader);
    read.alternate.Read(*reader);
    read.autoResolution = reader->ReadLong();
    read.autoResolutionUnit = reader->ReadShort();
    read.autoFrequency = reader->ReadLong();
    read.autoFrequencyUnit = reader->ReadShort();
  });
  if (done) settings_ = std::move(read);
}

void THalftonePrefsUnit::WriteBlock(TStreamWriter& writer) {
  settings_.single.Write(writer);
  settings_.process.Write(writer);
  settings_.alternate.Write(writer);
  writer.WriteLong(settings_.autoResolution);
  writer.WriteShort(settings_.autoResolutionUnit);
  writer.WriteLong(settings_.autoFrequency);
  writer.WriteShort(settings_.autoFrequencyUnit);
}

THalftonePrefsUnit& HalftonePrefsUnit() {
  static THalftonePrefsUnit unit;
  return unit;
}
