/*
 * Keeps the monitor record and the curve tables derived from it in step. Init loads the default
 * settings from a resource and tries the calibrated ones over them; ReadBlock then takes the
 * current record from the stream or from those defaults and rebuilds the tables and the colour
 * model. The model is shared state outside the unit, so any trial build has to be followed by one
 * from the current settings. WriteBlock stores the record and then the two curve tables, in the
 * order ReadBlock expects.
 */
#include "color/MonitorUnit.h"

#include <algorithm>

#include "color/ColorModel.h"
#include "color/ColorModelSetup.h"
#include "color/ColorErrors.h"
#include "color/MonitorCalibration.h"
#include "color/PixelRoutineHandoff.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/prefs/PreferencesFile.h"
#include "framework/application/ResourceGetters.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "pixels/ConversionSuite.h"
#include "pixels/MathRoutines.h"
#include "toolbox/CountedString.h"
#include "toolbox/Failure.h"

namespace {

constexpr int32_t kNameWidth = 31;
constexpr int16_t kDefaultSettingsResource = 1;
constexpr int16_t kNoColorModelAlert = 3040;

bool gNoModelAlertShown = false;

MonitorSettings ReadDefaultSettings() {
  MemoryHandle handle = nullptr;
  const ErrorCode error = GetResourceChecked(FourCC("8BMS"), kDefaultSettingsResource, handle);
  if (handle == nullptr) RaiseFailure(error != 0 ? error : kResNotFound, 0);
  TStreamReader* reader = NewHandleReadStream(handle);
  reader->SetByteOrder(kLittleEndian);
  MonitorSettings settings;
  FailureFrame frame;
  // Free stands between Try and Pop so that the reader is released when the settings are refused
  // as well.
  frame.Try([&] { settings.Read(*reader); });
  reader->Free();
  frame.Pop();
  return settings;
}

void ReadLinearizeTable(TStreamReader& reader, int16_t out[256]) {
  uint8_t bytes[512];
  reader.ReadBytes(512, bytes);
  // The low byte comes first whatever byte order the stream is set to: bytes 34 12 (hex) give
  // 0x1234.
  for (int i = 0; i < 256; ++i) out[i] = int16_t(bytes[i * 2] | (bytes[i * 2 + 1] << 8));
}

void WriteLinearizeTable(TStreamWriter& writer, const int16_t table[256]) {
  uint8_t bytes[512];
  for (int i = 0; i < 256; ++i) {
    bytes[i * 2] = uint8_t(table[i]);
    // A negative entry keeps its bit pattern: -2 is written as FE FF and reads back as -2.
    bytes[i * 2 + 1] = uint8_t(uint16_t(table[i]) >> 8);
  }
  writer.WriteBytes(512, bytes);
}

}  // namespace

void MonitorRecord::Read(TStreamReader& reader) {
  flag = reader.ReadBoolean() != 0;
  uint8_t text[257];
  reader.ReadPString(text, kNameWidth);  // a longer length byte is cut to the field
  name.assign(reinterpret_cast<const char*>(text + 1), text[0]);
  settings.Read(reader);
  tail = reader.ReadShort();
}

void MonitorRecord::Write(TStreamWriter& writer) const {
  writer.WriteBoolean(flag ? 1 : 0);
  writer.WritePString(name.substr(0, kNameWidth), kNameWidth);
  settings.Write(writer);
  writer.WriteShort(tail);
}

TMonitorUnit::TMonitorUnit() : TInitTermPrefsUnit(FourCC("moni"), 9, nullptr, 9) {}

void TMonitorUnit::Init() {
  default_ = MonitorRecord{};
  default_.settings = ReadDefaultSettings();
  // current_ must be filled before the calibrated settings are tried, because TryBuildColorModel
  // ends with a build from it. Accepted calibrated values go into default_ alone and reach
  // current_ when ReadBlock gets no reader.
  current_ = default_;
  ApplyCalibratedSettings();
}

void TMonitorUnit::ApplyCalibratedSettings() {
  // The calibration calls write straight into default_, so a failure halfway would leave a mixture
  // without this copy.
  const MonitorRecord saved = default_;
  FailureFrame frame;
  if (!frame.Try([&] {
        CountedString name;
        GetCalibratedMonitorName(&name);
        calibratedName_ = name.ToString().substr(0, kNameWidth);
        MonitorSettings& s = default_.settings;
        const MonitorSettings before = s;
        s.gamma = GetCalibratedMonitorGamma();
        GetCalibratedWhitePoint(&s.whiteX, &s.whiteY);
        GetCalibratedPhosphors(&s.redX, &s.redY, &s.greenX, &s.greenY, &s.blueX, &s.blueY);
        // Unchanged settings need no trial. A refused set is raised as a failure so that it shares
        // the recovery below with a failing calibration call.
        if (!(s == before) && !TryBuildColorModel(s)) RaiseFailure(kNoErr, 0);
      })) {
    frame.Catch();
    if (!gNoModelAlertShown) {
      gNoModelAlertShown = true;
      if (const auto& alert = GetApplicationServices().showAlert) alert(kNoColorModelAlert, {});
    }
    default_ = saved;
  }
  frame.Pop();
}

bool TMonitorUnit::TryBuildColorModel(const MonitorSettings& settings) {
  bool built = true;
  FailureFrame frame;
  if (!frame.Try([&] { BuildColorModel(settings); })) {
    frame.Catch();
    built = false;
  }
  frame.Pop();
  // Runs after success and failure alike, so the trial settings do not stay in the shared model.
  // It stands outside the frame, so a failure here goes to the caller.
  BuildColorModel(current_.settings);
  return built;
}

void TMonitorUnit::ReadBlock(TStreamReader* reader) {
  FailureFrame frame;
  if (!frame.Try([&] {
        if (reader != nullptr) current_.Read(*reader);
        else current_ = default_;
        const int16_t gamma = current_.settings.gamma;
        BuildMonitorAndInverseTables(gamma);
        ColorModelTables& model = ColorModel();
        bool computed = reader == nullptr;
        if (reader != nullptr) {
          // Both tables are read into local buffers first. This moves the stream past all 4609
          // bytes (512 + 4097) even when they are rejected, and leaves the model untouched until
          // the check is done.
          int16_t linearize[256];
          uint8_t delinearize[4097];
          ReadLinearizeTable(*reader, linearize);
          reader->ReadBytes(4097, delinearize);
          // The check on the first table decides for both, so the pair comes either wholly from
          // the block or wholly from the gamma.
          if (LinearizeTableIsSound(linearize)) {
            std::copy_n(linearize, 256, model.linearize);
            std::copy_n(delinearize, 4097, model.delinearize);
          } else {
            computed = true;
          }
        }
        if (computed) {
          BuildLinearizeTable(gamma, model.linearize);
          BuildDelinearizeTable(gamma, model.delinearize);
        }
        HandToPixelRoutines<conv::SetGrayGammaTables>(model.linearize, model.delinearize);
        // Gamma is held times 100, so 180 becomes 1.8 here.
        model.gammaWord = PixFixedDivide(gamma, 100);
        BuildColorModel(current_.settings);
        HandColorModelToPixelRoutines();
      })) {
    // Settings that cannot be used make the whole block count as damaged.
    const ErrorCode error = frame.Error();
    // Error and message are taken out before the frame is caught and popped, since the new failure
    // must be raised to the caller's frame. A stored gamma of 400, for example, arrives as an
    // out-of-range error and leaves as kDamagedSettingsError with message 0; other errors keep
    // their own code and message.
    const MessageNumber message = frame.Message();
    const bool unusable = error == kSettingOutOfRangeError || error == kColorModelError;
    frame.Catch();
    frame.Pop();
    RaiseFailure(unusable ? kDamagedSettingsError : error, unusable ? 0 : message);
  }
  frame.Pop();
}

void TMonitorUnit::WriteBlock(TStreamWriter& writer) {
  current_.Write(writer);
  const ColorModelTables& model = ColorModel();
  WriteLinearizeTable(writer, model.linearize);
  writer.WriteBytes(4097, model.delinearize);
}

TMonitorUnit& MonitorUnit() {
  static TMonitorUnit unit;
  return unit;
}
