/*
 * Loads and stores the filter settings as one untagged run of values, where position alone tells
 * which value is which. ReadSettings and WriteBlock must therefore name the same fields in the
 * same order and widths. A block is read into a separate object that replaces the unit's settings
 * after the whole read succeeds, so a failure halfway cannot mix stored and default values.
 */
#include "operations/filters/FilterSettings.h"

#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "toolbox/Failure.h"

namespace {

constexpr ErrorCode kOutOfRangeError = ErrorCode(uint16_t(39916));

FilterSettings ReadSettings(TStreamReader& r) {
  FilterSettings s;
  s.gaussianRadius = r.ReadShortClamped(1, 2500);
  s.motionAngle = r.ReadShortClamped(-90, 90);
  s.motionDistance = r.ReadShortClamped(1, 999);
  s.unsharpRadius = r.ReadShortClamped(1, 2500);
  s.unsharpAmount = r.ReadShortClamped(1, 500);
  s.unsharpThreshold = r.ReadShortClamped(0, 255);
  // The spare fields take up room in the block like the others; leaving one out would shift each
  // value after it.
  s.firstSpare = r.ReadShortClamped(1, 16);
  s.dustRadius = r.ReadShortClamped(1, 16);
  s.dustThreshold = r.ReadShortClamped(0, 255);
  s.noiseDistribution = r.ReadShortClamped(1, 2);
  s.noiseAmount = r.ReadShortClamped(1, 999);
  s.noiseMonochromatic = r.ReadBoolean() != 0 ? 1 : 0;
  s.diffuseMode = r.ReadShortClamped(1, 3);
  s.spareOffsetH = r.ReadLongClamped(-30000, 30000);
  s.spareOffsetV = r.ReadLongClamped(-30000, 30000);
  s.secondSpare = r.ReadShortClamped(1, 3);
  s.contourLevel = r.ReadShortClamped(0, 255);
  s.contourUpper = r.ReadBoolean() != 0 ? 1 : 0;
  // The kernel is read unclamped because it is judged as a whole: one weight of 1000 makes
  // ValidateCustomKernel replace all the weights, the scale and the offset. The returned error is
  // not needed here, as the kernel is usable either way.
  r.ReadShortArray(25, s.customKernel.weights.data());
  s.customKernel.scale = r.ReadShort();
  s.customKernel.offset = r.ReadShort();
  ValidateCustomKernel(s.customKernel);
  s.embossAngle = r.ReadShortClamped(-180, 180);
  s.embossHeight = r.ReadShortClamped(1, 10);
  s.embossAmount = r.ReadShortClamped(1, 500);
  s.thirdSpare = r.ReadShortClamped(1, 10);
  s.fourthSpare = r.ReadShortClamped(1, 10);
  s.mosaicCell = r.ReadShortClamped(2, 64);
  s.spareRadius = r.ReadShortClamped(1, 2500);
  for (uint8_t& flag : s.preview) flag = r.ReadBoolean() != 0 ? 1 : 0;
  for (ShortPoint& point : s.positions) {
    point.v = r.ReadShort();
    point.h = r.ReadShort();
  }
  return s;
}

}  // namespace

CustomKernelSettings DefaultCustomKernel() {
  CustomKernelSettings kernel;
  // The index is row * 5 + column, so 12 is the centre, 7 and 17 lie above and below it, and 11
  // and 13 beside it. The weights sum to 5 - 4 = 1, matching the default scale of 1.
  kernel.weights[12] = 5;
  kernel.weights[7] = kernel.weights[11] = kernel.weights[13] = kernel.weights[17] = -1;
  return kernel;
}

ErrorCode ValidateCustomKernel(CustomKernelSettings& kernel) {
  bool valid = kernel.scale >= 1 && kernel.scale <= 9999 && kernel.offset >= -9999 && kernel.offset <= 9999;
  for (int16_t w : kernel.weights) valid = valid && w >= -999 && w <= 999;
  if (valid) return 0;
  kernel = DefaultCustomKernel();
  return kOutOfRangeError;
}

TFilterSettingsUnit::TFilterSettingsUnit() : TPrefsUnit(FourCC("Finf"), 1) {}

void TFilterSettingsUnit::ReadBlock(TStreamReader* reader) {
  // Resetting first means that a missing block and a failed read both end with defaults, not with
  // values from an earlier read.
  settings_ = FilterSettings();
  if (reader == nullptr) return;
  FilterSettings read;
  FailureFrame frame;
  const bool done = frame.Try([&] { read = ReadSettings(*reader); });
  if (!done) frame.Catch();
  frame.Pop();
  // A damaged block leaves the defaults.
  if (done) settings_ = read;
}

void TFilterSettingsUnit::WriteBlock(TStreamWriter& w) {
  const FilterSettings& s = settings_;
  for (int16_t value : {s.gaussianRadius, s.motionAngle, s.motionDistance, s.unsharpRadius, s.unsharpAmount,
                        s.unsharpThreshold, s.firstSpare, s.dustRadius, s.dustThreshold, s.noiseDistribution,
                        s.noiseAmount})
    w.WriteShort(value);
  w.WriteBoolean(s.noiseMonochromatic);
  w.WriteShort(s.diffuseMode);
  w.WriteLong(s.spareOffsetH);
  w.WriteLong(s.spareOffsetV);
  w.WriteShort(s.secondSpare);
  w.WriteShort(s.contourLevel);
  w.WriteBoolean(s.contourUpper);
  w.WriteShortArray(25, s.customKernel.weights.data());
  w.WriteShort(s.customKernel.scale);
  w.WriteShort(s.customKernel.offset);
  for (int16_t value : {s.embossAngle, s.embossHeight, s.embossAmount, s.thirdSpare, s.fourthSpare, s.mosaicCell,
                        s.spareRadius})
    w.WriteShort(value);
  // The array sizes set the length of this part of the block, so changing kFilterDialogSlots
  // changes the stored layout.
  for (uint8_t flag : s.preview) w.WriteBoolean(flag);
  for (const ShortPoint& point : s.positions) w.WritePoint(point);
}

TFilterSettingsUnit& FilterSettingsUnit() {
  // Built on the first call and kept for the rest of the run, so references to its settings stay
  // valid between calls.
  static TFilterSettingsUnit unit;
  return unit;
}
