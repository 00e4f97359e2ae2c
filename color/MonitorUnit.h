#pragma once
// The preference unit 'moni': the monitor record (flag, monitor name,
// settings, tail value) with the colour model's curve tables; reading it
// builds the monitor tables and the colour model.
#include <cstdint>
#include <string>

#include "color/MonitorSettings.h"
#include "framework/prefs/PrefsUnit.h"

struct MonitorRecord {
  bool flag = true;
  std::string name;  // at most 31 characters
  MonitorSettings settings;
  int16_t tail = 2;

  void Read(TStreamReader& reader);
  void Write(TStreamWriter& writer) const;
};

class TMonitorUnit final : public TInitTermPrefsUnit {
 public:
  TMonitorUnit();

  // The defaults: settings from resource '8BMS' 1, then the calibrated ones.
  void Init() override;
  // A damaged block (a bad version, values out of range, chromaticities that
  // make no colour model) gives the defaults; curve tables with entries off
  // the linear scale are computed from the gamma instead.
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;

  // Replaces the default settings by the calibrated monitor's; a set that
  // makes no colour model keeps the defaults and shows alert 3040 (once a
  // run).
  void ApplyCalibratedSettings();
  // Builds the model from the settings (false when they make none), then
  // always from the current settings.
  bool TryBuildColorModel(const MonitorSettings& settings);

  const MonitorRecord& DefaultRecord() const { return default_; }
  const MonitorRecord& CurrentRecord() const { return current_; }
  const std::string& CalibratedName() const { return calibratedName_; }

 private:
  MonitorRecord default_;
  MonitorRecord current_;
  std::string calibratedName_;
};

TMonitorUnit& MonitorUnit();
