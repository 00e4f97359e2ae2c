/*
 * Derives three lookup tables, one for each colour channel, from the shadow, midtone and highlight
 * values and maps the planes through them. Shadows and highlights move the black and white points,
 * while midtones set the gamma between them. SetSettings stores new values and clears computed
 * results, BuildTables fills the tables, and ApplyToPlane picks one by channel number. Lab
 * documents and channels above 2 go to the base class instead.
 */
#include "operations/adjustments/ColorBalance.h"

#include <algorithm>
#include <cmath>

#include "color/LookupTableBuilders.h"
#include "imagedata/document/ImageDocument.h"

void BuildColorBalanceTable(const ColorBalanceValues& values, bool preserveLuminosity, int c, uint8_t* table) {
  const auto& shadows = values.ranges[0];
  const auto& midtones = values.ranges[1];
  const auto& highlights = values.ranges[2];
  const int s = shadows[size_t(c)], m = midtones[size_t(c)], h = highlights[size_t(c)];
  const auto most = [](const std::array<int16_t, 4>& r) { return std::max({r[0], r[1], r[2]}); };
  const auto least = [](const std::array<int16_t, 4>& r) { return std::min({r[0], r[1], r[2]}); };
  int low, high, v;
  if (preserveLuminosity) {
    // Only differences within a range count here, so three equal values cancel out. Shadows 20, 0,
    // -10 give black points 0, 20, 30; the same highlights give white points 225, 245, 255; the
    // same midtones, less their middle 5, give v 15, -5, -15.
    low = most(shadows) - s;
    high = 255 - (h - least(highlights));
    v = m - (least(midtones) + most(midtones)) / 2;
  } else {
    // Negative shadows raise the black point and positive highlights lower the white point; the
    // opposite signs act only through the gamma. Shadows -20, midtones 0 and highlights 30 give
    // low 20, high 225 and v 5.
    low = std::max(0, -s);
    high = std::min(255, 255 - h);
    v = m + (s + h) / 2;
  }
  // A black point, a white point and a gamma between them.
  FillTableRange(table, 0, low, 0);
  // The ramp needs at least one level strictly between the two points. A v of 100 gives 2.0 and
  // -100 gives 0.5. If the points cross, the white fill that follows wins where the two fills
  // overlap.
  if (low + 1 < high) FillTableGammaRamp(table, low, high, 0, 255, v == 0 ? 1.0 : std::pow(2.0, v / 100.0));
  FillTableRange(table, high, 255, 255);
}

void TColorBalanceCommand::Initialize(TView* view, bool preserveLuminosity, TImageOpCommand* source) {
  TAdjustmentCommand::Init(kColorBalanceCommand, view, source);
  values_ = {};
  preserve_ = preserveLuminosity;
  lab_ = Document()->Mode() == kModeLab;
}

void TColorBalanceCommand::SetSettings(const ColorBalanceValues& values, bool preserveLuminosity) {
  // The flag alone cannot alter a Lab result, because no table is applied there, so such a change
  // keeps what was computed.
  if ((preserveLuminosity == preserve_ || lab_) && values == values_) return;
  ClearComputed();
  values_ = values;
  preserve_ = preserveLuminosity;
}

void TColorBalanceCommand::BuildTables(bool) {
  for (int c = 0; c < 3; ++c) BuildColorBalanceTable(values_, preserve_, c, tables_[c]);
}

void TColorBalanceCommand::ApplyToPlane(int16_t channel, const uint8_t* source, uint8_t* destination, int16_t rows,
                                        int16_t columns, int32_t sourceRowBytes, int32_t destinationRowBytes) {
  if (channel >= 0 && channel <= 2 && !lab_)
    MapPlaneThroughTable(tables_[channel], source, destination, rows, columns, sourceRowBytes, destinationRowBytes);
  else
    TAdjustmentCommand::ApplyToPlane(channel, source, destination, rows, columns, sourceRowBytes,
                                     destinationRowBytes);
}

TImageOpCommand* TColorBalanceCommand::NewReducedScaleCommand() {
  auto* clone = new TColorBalanceCommand;
  clone->Initialize(View(), preserve_, this);
  return clone;
}
