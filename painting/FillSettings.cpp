/*
 * Keeps one shared settings record in step with the preferences. The unit forwards its block to
 * the free read and write functions, passing the static that GetFillSettings returns. Values are
 * found by position alone, so both functions must go through the fields in the same order.
 */
#include "painting/FillSettings.h"

#include "color/PaintColors.h"
#include "framework/prefs/PrefsUnit.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"

namespace {

constexpr int16_t kFillPrefsVersion = 8;

class TFillPrefsUnit : public TPrefsUnit {
 public:
  TFillPrefsUnit() : TPrefsUnit(FourCC("fill"), kFillPrefsVersion) {}
  void ReadBlock(TStreamReader* reader) override { ReadFillSettings(GetFillSettings(), reader); }
  void WriteBlock(TStreamWriter& writer) override { WriteFillSettings(GetFillSettings(), writer); }
};

}  // namespace

FillSettings& GetFillSettings() {
  static FillSettings settings;
  return settings;
}

void ReadFillSettings(FillSettings& settings, TStreamReader* reader) {
  // Runs before the null test because the blend records take the null reader too.
  ReadBlendRecord(settings.fillBlend, reader);
  ReadBlendRecord(settings.outlineBlend, reader);
  if (reader == nullptr) {
    settings.fillKind = 1;
    settings.outlineWidth = 1;
    settings.outlineLocation = 2;
    settings.fillColour = settings.outlineColour = GetPaintColor(true);
    return;
  }
  // Brings stored numbers into range: a width of 40 becomes 16, a width of 0 becomes 1.
  settings.fillKind = reader->ReadShortClamped(1, 8);
  settings.outlineWidth = reader->ReadShortClamped(1, 16);
  settings.outlineLocation = reader->ReadShortClamped(1, 3);
  settings.fillColour.Read(*reader);
  settings.outlineColour.Read(*reader);
}

void WriteFillSettings(const FillSettings& settings, TStreamWriter& writer) {
  WriteBlendRecord(settings.fillBlend, writer);
  WriteBlendRecord(settings.outlineBlend, writer);
  writer.WriteShort(settings.fillKind);
  writer.WriteShort(settings.outlineWidth);
  writer.WriteShort(settings.outlineLocation);
  settings.fillColour.Write(writer);
  settings.outlineColour.Write(writer);
}

// The static is built on the first call; later calls do nothing.
void InstallFillSettingsUnit() { static TFillPrefsUnit unit; }
