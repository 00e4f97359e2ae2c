/*
 * Turns a settings record into lookup tables, reads and writes it as a file, and applies the
 * tables to the three colour planes. The record's colorize flag chooses between two paths: band
 * tables indexed by hue, or RGB rows indexed by lightness. A command takes its record from
 * SetSettings, and BuildTables must run after a change and before ApplyComposite, which reads only
 * the tables of the current mode.
 */
#include "operations/adjustments/HueSaturation.h"

#include <algorithm>

#include "color/ColorErrors.h"
#include "color/LookupTableBuilders.h"
#include "framework/prefs/PreferencesFile.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "pixels/ConversionSuite.h"

namespace {

constexpr int16_t kFileVersion = 1;
constexpr int kBands = 6;

// The saturation factor of a slider value: down to 0 below 0, up to the
// 8.8 limit above.
int32_t SaturationFactor(int32_t v) {
  // -100 gives 0, -50 gives 128 and 0 gives 256. Above 0 the curve is a reciprocal: 50 gives 65280
  // / 128 = 510, and 100 gives 65280 / 1, which is cut to 32767 so that it fits the int16_t
  // tables.
  return v <= 0 ? v * 256 / 100 + 256 : std::min<int32_t>(65280 / (255 - v * 254 / 100), 32767);
}

bool InPercent(int16_t v) { return v >= -100 && v <= 100; }

}  // namespace

void BuildHueTables(const HueSaturationRecord& r, bool forDisplayRamp, HueTables& t) {
  FillTableScaleToward(r.lightness[0], 255, t.masterLightness.data());
  if (forDisplayRamp) KeepTableContrast(t.masterLightness.data());
  const int32_t master = SaturationFactor(r.saturation[0]);
  int32_t shift[kBands], sat[kBands], light[kBands];
  for (int i = 0; i < kBands; ++i) {
    const int k = i + 1;
    // A master hue of 100 is 765 steps, half the circle, and a band hue of 100 is 255 steps, the
    // distance to the next band. The added full turn keeps the sum positive even with both at -100
    // (1530 - 765 - 255 = 510), so the modulo below gets no negative number.
    shift[i] = r.hue[0] * 765 / 100 + ((r.hue[size_t(k)] * 120 + 12099) / 200 - 60) * 255 / 60 + kHueSteps;
    sat[i] = std::min<int32_t>((SaturationFactor(r.saturation[size_t(k)]) * master + 128) >> 8, 32767);
    // Biased by 8192 so that the blend below rounds nonnegative values; the bias comes off again
    // there.
    light[i] = ((r.lightness[size_t(k)] + 100) * 8192 + 50) / 100;
  }
  // Each band applies fully at its centre and fades to its neighbours'.
  for (int j = 0; j < kHueSteps; ++j) {
    // Step 300 lies 45 past the centre of band 1, so band 2 weighs 45 and band 1 weighs 210. Band
    // 5 fades into band 0.
    const int i = j / 255, g = j % 255, n = (i + 1) % kBands;
    const int32_t map = (shift[n] * g + (255 - g) * shift[i] + 127) / 255;
    t.hueMap[size_t(j)] = int16_t((j + map) % kHueSteps);
    t.saturation[size_t(j)] = int16_t((sat[n] * g + (255 - g) * sat[i] + 127) / 255);
    t.lightness[size_t(j)] = int16_t((light[n] * g + (255 - g) * light[i] + 127) / 255 - 8192);
  }
}

void BuildColorizeRows(const HueSaturationRecord& r, bool forDisplayRamp, ColorTableRows& rows) {
  uint8_t lightness[256];
  FillTableScaleToward(r.colorizeLightness, 255, lightness);
  if (forDisplayRamp) KeepTableContrast(lightness);
  uint8_t pixels[256 * 4];
  // Degrees become a byte where 256 is a full turn, so negative hues wrap: -60 gives -42, stored
  // as 214, and -180 and 180 both give 128.
  const uint8_t hue = uint8_t(r.colorizeHue * 128 / 180);
  const uint8_t saturation = uint8_t(std::clamp(r.colorizeSaturation * 255 / 100, 0, 255));
  for (int i = 0; i < 256; ++i) {
    pixels[4 * i] = 0;
    pixels[4 * i + 1] = hue;
    pixels[4 * i + 2] = saturation;
    pixels[4 * i + 3] = lightness[i];
  }
  // Converted in place: bytes 1 to 3 of each pixel turn from hue, saturation and lightness into
  // red, green and blue.
  conv::HSLPixelsToRGB::Call(pixels, 256);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) rows[size_t(c * 256 + i)] = pixels[4 * i + 1 + c];
}

// ---- Settings files ----

void WriteHueSaturationFile(TStreamWriter& writer, const HueSaturationRecord& record) {
  HueSaturationRecord written;
  written.colorize = record.colorize;
  if (record.colorize != 0) {
    written.colorizeHue = record.colorizeHue;
    written.colorizeSaturation = record.colorizeSaturation;
    written.colorizeLightness = record.colorizeLightness;
  } else {
    written.hue = record.hue;
    written.saturation = record.saturation;
    written.lightness = record.lightness;
  }
  writer.WriteShort(kFileVersion);
  written.Write(writer);
}

void ReadHueSaturationFile(TStreamReader& reader, HueSaturationRecord& record) {
  if (reader.ReadShort() != kFileVersion) RaiseFailure(kDamagedSettingsError);
  HueSaturationRecord file;
  file.Read(reader);
  // Filled in a copy, so a value out of range raises with the caller's record untouched.
  HueSaturationRecord taken = record;
  taken.colorize = file.colorize;
  if (file.colorize != 0) {
    if (!InPercent(file.colorizeHue) || !InPercent(file.colorizeSaturation) || !InPercent(file.colorizeLightness))
      RaiseFailure(kSettingOutOfRangeError);
    taken.colorizeHue = file.colorizeHue;
    taken.colorizeSaturation = file.colorizeSaturation;
    taken.colorizeLightness = file.colorizeLightness;
  } else {
    for (const auto* values : {&file.hue, &file.saturation, &file.lightness})
      for (int k = 0; k < 7; ++k)
        if (!InPercent((*values)[size_t(k)])) RaiseFailure(kSettingOutOfRangeError);
    taken.hue = file.hue;
    taken.saturation = file.saturation;
    taken.lightness = file.lightness;
  }
  record = taken;
}

// ---- The command ----

void THueSaturationCommand::Init(TView* view, TImageOpCommand* source) {
  TAdjustmentCommand::Init(kHueSaturationCommand, view, source);
  record_ = {};
}

void THueSaturationCommand::InitDesaturate(TView* view) {
  Init(view, nullptr);
  // Must follow Init, which sets the ordinary command number.
  SetCommandNumber(kDesaturateCommand);
  HueSaturationRecord grey;
  grey.saturation[0] = -100;
  SetSettings(grey);
}

void THueSaturationCommand::SetSettings(const HueSaturationRecord& record) {
  if (record == record_) return;
  ClearComputed();
  record_ = record;
}

void THueSaturationCommand::BuildTables(bool forDisplayRamp) {
  if (record_.colorize != 0)
    BuildColorizeRows(record_, forDisplayRamp, colorize_);
  else
    BuildHueTables(record_, forDisplayRamp, tables_);
}

void THueSaturationCommand::ApplyComposite(const uint8_t* sourceRed, const uint8_t* sourceGreen,
                                           const uint8_t* sourceBlue, uint8_t* red, uint8_t* green, uint8_t* blue,
                                           int16_t rows, int16_t columns, int32_t sourceRowBytes,
                                           int32_t destinationRowBytes) {
  if (record_.colorize != 0) {
    conv::ColorizeByLightness::Call(sourceRed, sourceGreen, sourceBlue, red, green, blue, colorize_.data(), rows,
                                    columns, sourceRowBytes, destinationRowBytes);
    return;
  }
  // The adjustment works in place, so the source planes are copied first and stay unchanged.
  CopyPlanePiece(sourceRed, red, rows, columns, sourceRowBytes, destinationRowBytes);
  CopyPlanePiece(sourceGreen, green, rows, columns, sourceRowBytes, destinationRowBytes);
  CopyPlanePiece(sourceBlue, blue, rows, columns, sourceRowBytes, destinationRowBytes);
  conv::AdjustHueSaturationMasked::Call(red, green, blue, nullptr, tables_.hueMap.data(), tables_.saturation.data(),
                                        tables_.masterLightness.data(), tables_.lightness.data(), rows, columns,
                                        destinationRowBytes, 0);
}

TImageOpCommand* THueSaturationCommand::NewReducedScaleCommand() {
  auto* clone = new THueSaturationCommand;
  // Init resets the record, so the clone starts with default settings, not with this command's.
  clone->Init(View(), this);
  return clone;
}

void PostHueSaturationCommand(TView* view) {
  auto* command = new THueSaturationCommand;
  command->InitDesaturate(view);
  PostImageCommand(command);
}
