/*
 * Keeps one shared set of ink curves and moves it between memory and the preferences stream.
 * ReadBlock loads the curves or, with no stream or unusable data, computes them from the gamma
 * that ComputeDotGainModel supplies; it then has BuildGrayTables reset the gray maps and hand them
 * to the pixel routines. WriteBlock stores the curves in the order ReadBlock expects, so the two
 * must change together.
 */
#include "color/InkSetup.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "color/ColorTables.h"
#include "color/DensityCurves.h"
#include "color/PixelRoutineHandoff.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "pixels/ConversionSuite.h"
#include "pixels/CoreSuite.h"
#include "toolbox/Progress.h"

namespace {

// The ink settings. No operation changes them.
constexpr int32_t kDotGain = 0;
constexpr int32_t kInkCount = 4;
// Per-ink dot gains of 0 give the curve exponent 0.
constexpr int32_t kInkCurveExponent = 0;

bool gTableModeInForce = false;

// A missing query routine, an unanswered property and an answer of 0 or less all give the
// fallback, so the result is positive whenever the fallback is and may be divided by.
int32_t EngineProperty(const char (&key)[5], int32_t fallback) {
  PropertyValue answer = 0;
  auto query = core::QueryEngineProperty::Current();
  if (query == nullptr || !query(FourCC("8RUZ"), FourCC(key), &answer) || answer <= 0) return fallback;
  return int32_t(answer);
}

int32_t Nearest(double v) { return int32_t(v < 0 ? v - 0.5 : v + 0.5); }

void ComputeInkTables(InkTables& t, double inkGamma) {
  for (int32_t ink = 0; ink < kInkCount; ++ink) {
    for (int32_t l = 0; l < 256; ++l)
      t.dotGain256[ink][l] = int16_t(std::max(l, LevelToLinear(l, kInkCurveExponent)));
    for (int32_t x = 0; x <= 4096; ++x)
      t.dotGain4097[ink][x] = uint8_t(std::min(x, LinearToLevel(x, kInkCurveExponent)));
  }
  // The curve routine takes the gamma as a ratio of whole hundredths: 1.446 becomes 145 / 100, and
  // swapping the two arguments gives the inverse curve.
  const int32_t g = Nearest(inkGamma * 100.0);
  for (int32_t x = 0; x <= 4096; ++x) {
    t.inkGamma[x] = int16_t(PowerCurve4097(x, g, 100));
    t.inkGammaInverse[x] = int16_t(PowerCurve4097(x, 100, g));
  }
}

// 16-bit tables are kept as the machine held them: low byte first.
void ReadShorts(TStreamReader& reader, int16_t* out, int32_t count) {
  std::vector<uint8_t> bytes(size_t(count) * 2);
  reader.ReadBytes(int32_t(bytes.size()), bytes.data());
  for (int32_t i = 0; i < count; ++i)
    out[i] = int16_t(bytes[size_t(i) * 2] | (bytes[size_t(i) * 2 + 1] << 8));
}

void WriteShorts(TStreamWriter& writer, const int16_t* in, int32_t count) {
  std::vector<uint8_t> bytes(size_t(count) * 2);
  for (int32_t i = 0; i < count; ++i) {
    bytes[size_t(i) * 2] = uint8_t(in[i]);
    bytes[size_t(i) * 2 + 1] = uint8_t(uint16_t(in[i]) >> 8);
  }
  writer.WriteBytes(int32_t(bytes.size()), bytes.data());
}

bool OnLinearScale(const int16_t* t, int32_t count) {
  return std::all_of(t, t + count, [](int16_t v) { return v >= 0 && v <= 4096; });
}

// The 4097-entry dot-gain curves are not tested, since every byte value is a level within 0..255.
bool InkTablesAreSound(const InkTables& t) {
  for (const auto& curve : t.dotGain256)
    if (!OnLinearScale(curve, 256)) return false;
  return OnLinearScale(t.inkGamma, 4097) && OnLinearScale(t.inkGammaInverse, 4097);
}

// Ties the progress range to a scope, so that it is closed on an exception too. Copying is barred
// because a copy would end the same range twice.
class ProgressRange {
 public:
  explicit ProgressRange(double fraction) { BeginProgressRange(fraction); }
  ~ProgressRange() { EndProgressRange(); }
  ProgressRange(const ProgressRange&) = delete;
  ProgressRange& operator=(const ProgressRange&) = delete;
};

}  // namespace

InkTables& TheInkTables() {
  // Built on the first call with gamma 1.0, so a caller that comes before ReadBlock finds computed
  // curves and not zeros.
  static InkTables tables = [] {
    InkTables t{};
    ComputeInkTables(t, 1.0);
    return t;
  }();
  return tables;
}

bool TableModeInForce() { return gTableModeInForce; }

double ComputeDotGainModel(int32_t dotGain) {
  const double n = EngineProperty("opdg", 1700) / 1000.0;
  const double k = EngineProperty("kref", 25) / 1000.0;
  // The Yule-Nielsen relation: a is a half tone plus the gain, r its reflectance between paper (1)
  // and solid ink (k), and gamma the power that takes a to the printed tone. With gain 0 and the
  // default properties r is 0.5125, printed about 0.367 and gamma about 1.446.
  const double a = dotGain * 0.01 + 0.5;
  const double r = k * a + (1.0 - a);
  const double printed = (1.0 - std::pow(r, 1.0 / n)) / (1.0 - std::pow(k, 1.0 / n));
  // A gain of 50 makes a equal to 1 and this 0 / 0; the test below turns that into 1.0.
  const double gamma = std::log(printed) / std::log(a);
  // Properties that describe no printing process leave the inks linear.
  return std::isfinite(gamma) && gamma > 0 && gamma < 100 ? gamma : 1.0;
}

void BuildGrayTables() {
  gTableModeInForce = false;
  for (int32_t i = 0; i < 256; ++i) GrayToRGBTable()[i] = RGBToGrayTable()[i] = uint8_t(i);
  HandToPixelRoutines<conv::SetGrayMaps>(RGBToGrayTable(), GrayToRGBTable());
}

TColorSetup::TColorSetup() : TInitTermPrefsUnit(FourCC("inks"), 20, nullptr, 20) {}

void TColorSetup::ReadBlock(TStreamReader* reader) {
  {
    ProgressRange range(0.1);
    const double inkGamma = ComputeDotGainModel(kDotGain);
    InkTables& tables = TheInkTables();
    bool computed = reader == nullptr;
    if (reader != nullptr) {
      // Read into a separate copy, so that a failed read or an entry out of range leaves the
      // tables in use untouched.
      auto read = std::make_unique<InkTables>();
      for (int32_t ink = 0; ink < kInkCount; ++ink) {
        ReadShorts(*reader, read->dotGain256[ink], 256);
        reader->ReadBytes(4097, read->dotGain4097[ink]);
      }
      ReadShorts(*reader, read->inkGamma, 4097);
      ReadShorts(*reader, read->inkGammaInverse, 4097);
      if (InkTablesAreSound(*read)) tables = *read;
      else computed = true;
    }
    if (computed) ComputeInkTables(tables, inkGamma);
  }
  // Needed on both paths, because the gray tables are not part of the stored block.
  BuildGrayTables();
}

void TColorSetup::WriteBlock(TStreamWriter& writer) {
  const InkTables& tables = TheInkTables();
  for (int32_t ink = 0; ink < kInkCount; ++ink) {
    WriteShorts(writer, tables.dotGain256[ink], 256);
    writer.WriteBytes(4097, tables.dotGain4097[ink]);
  }
  WriteShorts(writer, tables.inkGamma, 4097);
  WriteShorts(writer, tables.inkGammaInverse, 4097);
}

TColorSetup& ColorSetupUnit() {
  static TColorSetup unit;
  return unit;
}
