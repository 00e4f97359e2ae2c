/*
 * Keeps the adjustments' remembered settings in objects made on first use, and turns them into
 * stream blocks and back. Both units read alike: defaults are set first, the stored fields go into
 * locals, and they are copied over only when the ranges hold, so a bad block never leaves a mix of
 * old and new values. Writing puts out the same fields in the same order, so the two sides must
 * change together. The automatic-levels parameters live in one file-local struct, reached through
 * references.
 */
#include "operations/adjustments/AdjustmentSettings.h"

#include <algorithm>

#include "framework/prefs/PreferencesFile.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "toolbox/Failure.h"

namespace {

bool InPercent(int16_t v) { return v >= -100 && v <= 100; }

struct AutoLevelsParameters {
  TColorValue black = TColorValue::RGB8(0, 0, 0);
  TColorValue gray = TColorValue::RGB8(127, 127, 127);
  TColorValue white = TColorValue::RGB8(255, 255, 255);
  int32_t blackClip = 50;
  int32_t whiteClip = 50;
};

// Built at the first call, so code that runs during static initialisation can use it too.
AutoLevelsParameters& Parameters() {
  static AutoLevelsParameters parameters;
  return parameters;
}

}  // namespace

// ---- Records ----

void HueSaturationRecord::Write(TStreamWriter& writer) const {
  writer.WriteByte(colorize);
  writer.WriteByte(0);
  writer.WriteShort(colorizeHue);
  writer.WriteShort(colorizeSaturation);
  writer.WriteShort(colorizeLightness);
  // Written array by array: seven hues, then the saturations, then the lightnesses. The flag and
  // filler take 2 bytes, the colorize values 6 and these 3 * 7 * 2 = 42, which makes 50.
  for (const auto* values : {&hue, &saturation, &lightness})
    for (int k = 0; k < 7; ++k) writer.WriteShort((*values)[size_t(k)]);
}

// Resets the whole record first, because entry 7 and the reserved byte are not stored but do count
// in the defaulted comparison; stale values there would make equal settings differ.
void HueSaturationRecord::Read(TStreamReader& reader) {
  *this = HueSaturationRecord{};
  colorize = reader.ReadByte() != 0 ? 1 : 0;
  reader.ReadByte();
  colorizeHue = reader.ReadShort();
  colorizeSaturation = reader.ReadShort();
  colorizeLightness = reader.ReadShort();
  for (auto* values : {&hue, &saturation, &lightness})
    for (int k = 0; k < 7; ++k) (*values)[size_t(k)] = reader.ReadShort();
}

bool HueSaturationRecord::InRange() const {
  if (!InPercent(colorizeHue) || !InPercent(colorizeSaturation) || !InPercent(colorizeLightness)) return false;
  for (const auto* values : {&hue, &saturation, &lightness})
    for (int k = 0; k < 7; ++k)
      if (!InPercent((*values)[size_t(k)])) return false;
  return true;
}

// ---- 'adjc' ----

TAdjustSettingsUnit::TAdjustSettingsUnit() : TPrefsUnit(FourCC("adjc"), kVersion) {}

// A null reader gives the defaults alone. A read that fails midway leaves them standing too, since
// the stored values reach the members only at the end.
void TAdjustSettingsUnit::ReadBlock(TStreamReader* reader) {
  TAdjustSettingsUnit& u = *this;
  u.lastBrightness = u.lastContrast = 0;
  u.brightnessPreview = 1;
  u.lastBalance = {};
  u.lastPreserveLuminosity = 1;
  u.balancePreview = 1;
  u.lastHueSaturation = {};
  u.hueSaturationPreview = 1;
  if (reader == nullptr) return;
  const int16_t brightness = reader->ReadShort();
  const int16_t contrast = reader->ReadShort();
  const uint8_t brightnessPreview = reader->ReadBoolean();
  ColorBalanceValues balance;
  for (auto& range : balance.ranges)
    for (int k = 0; k < 3; ++k) range[size_t(k)] = reader->ReadShort();
  const uint8_t preserve = reader->ReadBoolean();
  const uint8_t balancePreview = reader->ReadBoolean();
  HueSaturationRecord hueSaturation;
  hueSaturation.Read(*reader);
  const uint8_t hueSaturationPreview = reader->ReadBoolean();
  // One bad value rejects the block: a contrast of 101 also drops a good colour balance and the
  // preview boxes.
  bool valid = InPercent(brightness) && InPercent(contrast) && hueSaturation.InRange();
  for (const auto& range : balance.ranges)
    for (int k = 0; k < 3; ++k) valid = valid && InPercent(range[size_t(k)]);
  // Settings that no dialog could have confirmed are not taken.
  if (!valid) return;
  u.lastBrightness = brightness;
  u.lastContrast = contrast;
  u.brightnessPreview = brightnessPreview != 0;
  u.lastBalance = balance;
  u.lastPreserveLuminosity = preserve != 0;
  u.balancePreview = balancePreview != 0;
  u.lastHueSaturation = hueSaturation;
  u.hueSaturationPreview = hueSaturationPreview != 0;
}

void TAdjustSettingsUnit::WriteBlock(TStreamWriter& writer) {
  writer.WriteShort(lastBrightness);
  writer.WriteShort(lastContrast);
  writer.WriteBoolean(brightnessPreview);
  for (const auto& range : lastBalance.ranges)
    for (int k = 0; k < 3; ++k) writer.WriteShort(range[size_t(k)]);
  writer.WriteBoolean(lastPreserveLuminosity);
  writer.WriteBoolean(balancePreview);
  lastHueSaturation.Write(writer);
  writer.WriteBoolean(hueSaturationPreview);
}

TAdjustSettingsUnit& AdjustSettingsUnit() {
  static TAdjustSettingsUnit unit;
  return unit;
}

// ---- 'mapc' ----

TMapSettingsUnit::TMapSettingsUnit() : TPrefsUnit(FourCC("mapc"), kVersion) {}

void TMapSettingsUnit::ReadBlock(TStreamReader* reader) {
  equalizeWholeImage = 1;
  thresholdLevel = 128;
  thresholdPreview = 1;
  posterizeLevels = 3;
  posterizePreview = 1;
  if (reader == nullptr) return;
  const uint8_t whole = reader->ReadBoolean();
  const int16_t threshold = reader->ReadShort();
  const uint8_t thresholdPreviewOn = reader->ReadBoolean();
  const int16_t posterize = reader->ReadShort();
  const uint8_t posterizePreviewOn = reader->ReadBoolean();
  // Threshold must lie in 1..255 and posterize in 2..256. One value outside gives up the block, so
  // posterize 1 beside threshold 200 leaves the threshold at 128 and the equalize choice at 1.
  if (threshold < 1 || threshold > 255 || posterize < 2 || posterize > 256) return;
  equalizeWholeImage = whole != 0;
  thresholdLevel = threshold;
  thresholdPreview = thresholdPreviewOn != 0;
  posterizeLevels = posterize;
  posterizePreview = posterizePreviewOn != 0;
}

void TMapSettingsUnit::WriteBlock(TStreamWriter& writer) {
  writer.WriteBoolean(equalizeWholeImage);
  writer.WriteShort(thresholdLevel);
  writer.WriteBoolean(thresholdPreview);
  writer.WriteShort(posterizeLevels);
  writer.WriteBoolean(posterizePreview);
}

TMapSettingsUnit& MapSettingsUnit() {
  static TMapSettingsUnit unit;
  return unit;
}

// ---- Automatic-levels parameters ----

TColorValue& BlackTargetColor() { return Parameters().black; }
TColorValue& GrayTargetColor() { return Parameters().gray; }
TColorValue& WhiteTargetColor() { return Parameters().white; }
int32_t& BlackClip() { return Parameters().blackClip; }
int32_t& WhiteClip() { return Parameters().whiteClip; }

// Assigns into the existing object, so references handed out earlier stay valid and show the
// defaults.
void ResetAutoLevelsParameters() { Parameters() = AutoLevelsParameters{}; }

// Reads into a local copy and assigns it last, so a failure on the way leaves the current
// parameters as they were.
void ReadAutoLevelsParameters(TStreamReader& reader) {
  AutoLevelsParameters read;
  const bool colours = IgnoreFailure([&] {
    read.black.Read(reader);
    read.gray.Read(reader);
    read.white.Read(reader);
  });
  // A colour the program cannot use: the block is damaged.
  if (!colours) RaiseFailure(kDamagedSettingsError);
  read.blackClip = reader.ReadLong();
  read.whiteClip = reader.ReadLong();
  // Clips are hundredths of a percent, so 0..999 allows at most 9.99 % at either end.
  if (read.blackClip < 0 || read.blackClip > 999 || read.whiteClip < 0 || read.whiteClip > 999)
    RaiseFailure(kDamagedSettingsError);
  Parameters() = read;
}

void WriteAutoLevelsParameters(TStreamWriter& writer) {
  const AutoLevelsParameters& p = Parameters();
  p.black.Write(writer);
  p.gray.Write(writer);
  p.white.Write(writer);
  writer.WriteLong(p.blackClip);
  writer.WriteLong(p.whiteClip);
}
