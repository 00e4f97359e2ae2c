/*
 * Turns a gamma setting and the calibration state into per-channel monitor tables, their inverses
 * and two summary flags. The state is filled on first use through EnsureRead, and the tables and
 * flags live in shared storage that BuildMonitorAndInverseTables refreshes before it hands the
 * tables to the pixel routines. The remaining functions answer queries about the monitor and are
 * installed as the 'vide' routines.
 */
#include "color/MonitorCalibration.h"

#include <algorithm>
#include <cmath>

#include "color/Matrix3.h"
#include "color/PixelRoutineHandoff.h"
#include "framework/commands/ApplicationServices.h"
#include "pixels/ConversionSuite.h"
#include "pixels/VideoSuite.h"
#include "toolbox/CountedString.h"
#include "toolbox/IniFile.h"

namespace {

constexpr uint16_t kCalibratedMonitorNameString = 84;
constexpr int16_t kCalibratedMonitorGamma = 180;
constexpr double kDefaultChromaticities[8] = {0.625, 0.34, 0.28, 0.595, 0.155, 0.07, 0.3127, 0.329};
constexpr float kDefaultGamma = 2.2f;

MonitorCalibrationState gCalibration;

void EnsureRead() {
  if (gCalibration.notReadYet) ReadMonitorCalibration();
}

// Rounds to nearest for values of 0 or more, so 0.3127 gives 3127.
int16_t Ten000ths(double v) { return int16_t(std::trunc(v * 10000 + 0.5)); }

}  // namespace

// Does not trigger the read: while notReadYet is true the other fields may be unset or out of
// date.
const MonitorCalibrationState& MonitorCalibration() { return gCalibration; }

void ReadMonitorCalibration() {
  // Without the outside colour library there is no calibrated description:
  // the default calibration is used and nothing is stored for other programs.
  std::copy(std::begin(kDefaultChromaticities), std::end(kDefaultChromaticities),
            gCalibration.chromaticities);
  std::fill(std::begin(gCalibration.gammas), std::end(gCalibration.gammas), kDefaultGamma);
  gCalibration.description = 0;
  const char* blackKeys[3] = {"BPR", "BPG", "BPB"};
  const char* whiteKeys[3] = {"WPR", "WPG", "WPB"};
  for (int k = 0; k < 3; ++k) {
    gCalibration.blackPoint[k] = int16_t(GetIniInt(blackKeys[k], 0));
    gCalibration.whitePoint[k] = int16_t(GetIniInt(whiteKeys[k], 255));
  }
  // Cleared last, so a read that is cut short by an exception is tried again at the next use.
  gCalibration.notReadYet = false;
}

void ForgetMonitorCalibration() { gCalibration.notReadYet = true; }

void BuildMonitorTables(int32_t gamma100, MonitorTableSet& out) {
  EnsureRead();
  for (int k = 0; k < 3; ++k) {
    // A setting equal to the channel's own gamma gives an exponent of about 1: with the default
    // 2.2, a setting of 220 yields the identity when the black and white points are 0 and 255.
    const double exponent = (gamma100 / 100.0) / gCalibration.gammas[k];
    const int32_t bp = gCalibration.blackPoint[k];
    const int32_t wp = gCalibration.whitePoint[k];
    for (int32_t i = 0; i < 256; ++i) {
      int32_t v = int32_t(std::trunc(std::pow(i / 255.0, exponent) * 255 + 0.5));
      // The black point compresses the curve upward first, then the white point scales the result,
      // black included. For setting 180, black 10 and white 240, input 128 goes to 145, then 149,
      // then 140. The clamps keep INI values outside 0..255 from wrapping in the byte.
      v = std::clamp(v * (255 - bp) / 255 + bp, 0, 255);
      v = std::clamp(v * wp / 255, 0, 255);
      out.channel[k][i] = uint8_t(v);
    }
  }
}

void BuildMonitorAndInverseTables(int32_t gamma100) {
  MonitorTableSet& tables = MonitorTables();
  MonitorTableSet& inverse = InverseMonitorTables();
  BuildMonitorTables(gamma100, tables);
  bool notIdentity = false;
  for (int k = 0; k < 3; ++k) {
    // Walks the outputs upward, which assumes a channel that never falls. Outputs skipped between
    // two inputs take the higher input: if inputs 0 and 1 give 0 and 3, inverse entries 1..3
    // become 1.
    int32_t prev = -1;
    for (int32_t i = 0; i < 256; ++i) {
      const int32_t out = tables.channel[k][i];
      if (out != i) notIdentity = true;
      if (i >= 128 && out == prev) {
        inverse.channel[k][out] = uint8_t(i);  // a later input takes over a repeated output
      } else {
        // For a repeated output below 128 this loop is empty, so the first input that gave it
        // stays.
        prev = prev + 1;
        for (int32_t j = prev; j <= out; ++j) inverse.channel[k][j] = uint8_t(i);
      }
      prev = out;
    }
    // Levels above the highest output, as with a lowered white point, map to 255.
    for (int32_t j = prev + 1; j < 256; ++j) inverse.channel[k][j] = 255;
  }
  MonitorTablesNotIdentity() = notIdentity;
  bool differ = false;
  for (int32_t i = 0; i < 256; ++i)
    differ = differ || tables.channel[1][i] != tables.channel[0][i] ||
             tables.channel[2][i] != tables.channel[0][i];
  MonitorChannelsDiffer() = differ;
  HandToPixelRoutines<conv::SetChannelMaps>(&tables.channel[0][0]);
}

void CopyMonitorTables(MonitorTableSet& out) {
  // Relies on the flag and not on the tables' contents, so the flag has to be updated whenever the
  // tables are rebuilt.
  if (MonitorTablesNotIdentity()) {
    out = MonitorTables();
    return;
  }
  for (auto& channel : out.channel)
    for (int32_t i = 0; i < 256; ++i) channel[i] = uint8_t(i);
}

void AdjustWhitePoint(double& x, double& y) {
  EnsureRead();
  const double* c = gCalibration.chromaticities;
  double p[3][3];
  for (int k = 0; k < 3; ++k) {
    p[k][0] = c[k * 2];
    p[k][1] = c[k * 2 + 1];
    p[k][2] = 1 - c[k * 2] - c[k * 2 + 1];
  }
  double q[3][3];
  InvertMatrix3(p, q);
  // The point is expressed in three components, each is scaled by its channel's white point over
  // 255, and the result is converted back and normalised to a sum of 1. With all three at 255 the
  // point returns unchanged but for rounding.
  const Vector3 s = MultiplyMatrixVector3(q, x, y, 1 - x - y);
  const Vector3 xyz = MultiplyMatrixVector3(p, s.v[0] * gCalibration.whitePoint[0] / 255.0,
                                            s.v[1] * gCalibration.whitePoint[1] / 255.0,
                                            s.v[2] * gCalibration.whitePoint[2] / 255.0);
  const double sum = xyz.v[0] + xyz.v[1] + xyz.v[2];
  x = xyz.v[0] / sum;
  y = xyz.v[1] / sum;
}

void GetCalibratedMonitorName(CountedString* name) {
  // Without a string service the name is empty.
  const auto& text = GetApplicationServices().libraryString;
  *name = CountedString(text ? text(kCalibratedMonitorNameString, 256) : std::string());
}

// A constant answer, not derived from the gammas in the calibration state.
int16_t GetCalibratedMonitorGamma() { return kCalibratedMonitorGamma; }

void GetCalibratedWhitePoint(int16_t* x, int16_t* y) {
  EnsureRead();
  *x = Ten000ths(gCalibration.chromaticities[6]);
  *y = Ten000ths(gCalibration.chromaticities[7]);
}

void GetCalibratedPhosphors(int16_t* rx, int16_t* ry, int16_t* gx, int16_t* gy, int16_t* bx, int16_t* by) {
  EnsureRead();
  int16_t* out[6] = {rx, ry, gx, gy, bx, by};
  // The first six chromaticities are stored in the order of the parameters; the last two belong to
  // the white point.
  for (int i = 0; i < 6; ++i) *out[i] = Ten000ths(gCalibration.chromaticities[i]);
}

void InstallMonitorRoutines() {
  vide::GetMonitorName::Install(&GetCalibratedMonitorName);
  // The lambda adapts a function that returns its value to a slot that expects an output pointer.
  vide::GetMonitorSetting::Install([](int16_t* gamma) { *gamma = GetCalibratedMonitorGamma(); });
  vide::GetWhitePoint::Install(&GetCalibratedWhitePoint);
  vide::GetPhosphors::Install(&GetCalibratedPhosphors);
}
