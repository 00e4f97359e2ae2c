/*
 * Derives the matrices between monitor RGB and X, Y, Z from the chromaticities of the white and
 * the three primaries. BuildColorModel works in doubles on local arrays, checks them as it goes,
 * and then rounds them into the shared tables of ColorModel(). HandColorModelToPixelRoutines
 * passes on what the tables hold at that moment, so it belongs after the build.
 */
#include "color/ColorModelSetup.h"

#include <cmath>

#include "color/ColorModel.h"
#include "color/ColorErrors.h"
#include "color/Matrix3.h"
#include "color/MonitorCalibration.h"
#include "color/PixelRoutineHandoff.h"
#include "pixels/ConversionSuite.h"
#include "toolbox/Failure.h"

namespace {

[[noreturn]] void Fail() { RaiseFailure(kColorModelError, 0); }

// Nearest integer, 0.5 away from zero; the values are checked to be finite
// and small before this.
int32_t Nearest(double v) { return int32_t(v < 0 ? v - 0.5 : v + 0.5); }

// The same, kept within 32 bits.
int32_t NearestSaturated(double v) {
  // A primary with a very small y gets a huge X or Z, and 32768.0 in 16.16 already passes 32 bits.
  return v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? int32_t(-2147483647 - 1) : Nearest(v);
}

void Check(bool condition) {
  if (!condition) Fail();
}

// Integer rows that sum to exactly `one`: the first entry takes the rest.
void RoundRows(const double m[3][3], double scale, int16_t out[9]) {
  for (int i = 0; i < 3; ++i) {
    int32_t sum = 0;
    for (int j = 0; j < 3; ++j) {
      out[i * 3 + j] = int16_t(Nearest(m[i][j] * scale));
      sum += out[i * 3 + j];
    }
    // Three entries of 1/3 at scale 4096 round to 1365 each, 4095 together, so the first becomes
    // 1366. Exact sums keep neutral colours neutral.
    out[i * 3] = int16_t(out[i * 3] + int32_t(scale) - sum);
  }
}

}  // namespace

void BuildColorModel(const MonitorSettings& settings) {
  double wx = settings.whiteX / 10000.0, wy = settings.whiteY / 10000.0;
  AdjustWhitePoint(wx, wy);
  Check(std::isfinite(wx) && std::isfinite(wy));
  const double rx = settings.redX / 10000.0, ry = settings.redY / 10000.0;
  const double gx = settings.greenX / 10000.0, gy = settings.greenY / 10000.0;
  const double bx = settings.blueX / 10000.0, by = settings.blueY / 10000.0;

  const double det = ((gx - bx) * ry - (rx - bx) * gy + (rx - gx) * by) * wy;
  // These are the divisors used below; det is also zero when the primaries lie on one line or the
  // white's y is 0.
  Check(det != 0 && ry != 0 && gy != 0 && by != 0);
  // Solves for the share of Y each primary needs so that the three together give the white with Y
  // = 1.
  const double luminance[3] = {
      (wy * (gx - bx) - gy * (wx - bx) + by * (wx - gx)) / det * ry,
      -(wy * (rx - bx) - ry * (wx - bx) + by * (wx - rx)) / det * gy,
      (wy * (rx - gx) - ry * (wx - gx) + gy * (wx - rx)) / det * by,
  };
  const double x[3] = {rx, gx, bx}, y[3] = {ry, gy, by};
  double primary[3][3];  // [primary][X, Y, Z]
  double sums[3] = {0, 0, 0};
  for (int p = 0; p < 3; ++p) {
    primary[p][0] = x[p] / y[p] * luminance[p];
    primary[p][1] = luminance[p];
    // (1 - x) / y - 1 is z / y, because x + y + z = 1.
    primary[p][2] = ((1 - x[p]) / y[p] - 1) * luminance[p];
    for (int c = 0; c < 3; ++c) {
      // The small tolerance admits a zero component that rounding has pushed just below zero.
      Check(primary[p][c] > -0.000001);
      sums[c] += primary[p][c];
    }
  }
  for (double s : sums) Check(s > 0.000001 && std::isfinite(s));

  double m[3][3];
  // Dividing by the white's sums makes each row add up to 1, so full red, green and blue give X =
  // Y = Z = 1.
  for (int c = 0; c < 3; ++c)
    for (int p = 0; p < 3; ++p) m[c][p] = primary[p][c] / sums[c];
  double inverse[3][3];
  InvertMatrix3(m, inverse);
  // At scale 4096 an entry of 7.99 becomes 32727, which still fits 16 bits; 8.0 would not.
  for (const auto& row : inverse)
    for (double v : row) Check(std::fabs(v) <= 7.99);

  // The shared tables are first written here, after the checks, so a failure leaves the former
  // model whole. Keep new checks above this line.
  ColorModelTables& model = ColorModel();
  RoundRows(m, 16384, model.rgbToXYZ);
  RoundRows(inverse, 4096, model.xyzToRGB);
  for (int c = 0; c < 3; ++c) model.white[c] = NearestSaturated(sums[c] * 65536);
  for (int p = 0; p < 3; ++p)
    for (int c = 0; c < 3; ++c) model.primaries[p * 3 + c] = NearestSaturated(primary[p][c] * 65536);
}

void HandColorModelToPixelRoutines() {
  ColorModelTables& model = ColorModel();
  // The factor tables go along as they stand; BuildColorModel does not fill them.
  HandToPixelRoutines<conv::SetGrayWeights>(model.rgbToXYZ, model.xyzToRGB, model.rgbToXYZFactor,
                                             model.xyzToRGBFactor);
}
