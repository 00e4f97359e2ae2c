#pragma once
// Colour balance: the three colour channels shifted separately in the
// shadows, midtones and highlights. Each channel gets one table from a
// black point, a white point and a gamma; with preserved luminosity the
// values of a range count only relative to each other.
#include <cstdint>

#include "operations/adjustments/AdjustmentCommand.h"
#include "operations/adjustments/AdjustmentSettings.h"

// The table of colour channel c (0..2).
void BuildColorBalanceTable(const ColorBalanceValues& values, bool preserveLuminosity, int c, uint8_t* table);

class TColorBalanceCommand : public TAdjustmentCommand {
 public:
  // Lab documents are not balanced: their channels stay as they are.
  void Initialize(TView* view, bool preserveLuminosity, TImageOpCommand* source);
  // Nothing happens when the values and the preserve flag are unchanged.
  void SetSettings(const ColorBalanceValues& values, bool preserveLuminosity);
  const ColorBalanceValues& Values() const { return values_; }
  bool PreservesLuminosity() const { return preserve_; }

  void BuildTables(bool forDisplayRamp) override;
  void ApplyToPlane(int16_t channel, const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns,
                    int32_t sourceRowBytes, int32_t destinationRowBytes) override;
  TImageOpCommand* NewReducedScaleCommand() override;

 private:
  ColorBalanceValues values_;
  bool preserve_ = true;
  bool lab_ = false;
  uint8_t tables_[3][256] = {};
};
