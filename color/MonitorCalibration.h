#pragma once
// The calibrated monitor: its chromaticities and channel gammas (from the
// outside colour-management library, which this system does not have, so
// the default calibration serves), the black and white points of the
// program INI file ("BPR", "BPG", "BPB", default 0; "WPR", "WPG", "WPB",
// default 255), and the monitor tables built from them. Read once, at the
// first table build or query.
#include <cstdint>

#include "color/ColorTables.h"

class CountedString;

struct MonitorCalibrationState {
  // red x, red y, green x, green y, blue x, blue y, white x, white y
  double chromaticities[8];
  float gammas[3];
  int32_t description = 0;  // the outside library's handle: 0, none
  int16_t blackPoint[3];
  int16_t whitePoint[3];
  bool notReadYet = true;
};

const MonitorCalibrationState& MonitorCalibration();
void ReadMonitorCalibration();
// Forgets what was read, so that the next use reads again (tests).
void ForgetMonitorCalibration();

// The monitor tables for a gamma setting (x 100): each channel's power
// curve, then its black point and white point.
void BuildMonitorTables(int32_t gamma100, MonitorTableSet& out);
// Builds the monitor tables, their inverse and the two flags, and hands the
// tables to the pixel routines.
void BuildMonitorAndInverseTables(int32_t gamma100);
// The monitor tables when they are not the identity, otherwise identities.
void CopyMonitorTables(MonitorTableSet& out);
// Moves a white point by the INI white points of the three channels.
void AdjustWhitePoint(double& x, double& y);

// What the 'vide' suite answers about the calibrated monitor.
void GetCalibratedMonitorName(CountedString* name);
int16_t GetCalibratedMonitorGamma();
void GetCalibratedWhitePoint(int16_t* x, int16_t* y);
void GetCalibratedPhosphors(int16_t* rx, int16_t* ry, int16_t* gx, int16_t* gy, int16_t* bx, int16_t* by);
void InstallMonitorRoutines();
