#pragma once
// Brightness/Contrast: one table that shifts and stretches the levels of
// the target channels. Contrast turns around a pivot, the mean level of the
// target area, so that a contrast change keeps the image's average tone.
#include <cstdint>

#include "operations/adjustments/AdjustmentCommand.h"

class TImageDocument;

// The table for pivot P, brightness B and contrast C (-100..100 each).
void BuildBrightnessContrastTable(int16_t pivot, int16_t brightness, int16_t contrast, bool forDisplayRamp,
                                  uint8_t* table);
// A Lab document whose whole composite is targeted: only lightness changes.
bool LightnessOnlyTarget(const TImageDocument& document, ChannelMaskBits target);
// The mean level of the target channels over the view (luminosity for a
// composite, lightness for a Lab composite, else the sum of the channels);
// the middle level when the area holds no pixel.
int16_t BrightnessContrastPivot(TView* view, ChannelMaskBits target, bool lightnessOnly);

class TBrightnessContrastCommand : public TAdjustmentCommand {
 public:
  void Init(TView* view, TImageOpCommand* source);
  // Nothing happens unless brightness or contrast changes.
  void SetSettings(int16_t pivot, int16_t brightness, int16_t contrast, bool lightnessOnly);

  void BuildTables(bool forDisplayRamp) override;
  void ApplyToPlane(int16_t channel, const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns,
                    int32_t sourceRowBytes, int32_t destinationRowBytes) override;
  TImageOpCommand* NewReducedScaleCommand() override;

  const uint8_t* Table() const { return table_; }
  int16_t Brightness() const { return brightness_; }
  int16_t Contrast() const { return contrast_; }

 private:
  int16_t pivot_ = 128;
  bool lightnessOnly_ = false;
  int16_t brightness_ = 0;
  int16_t contrast_ = 0;
  uint8_t table_[256] = {};
};
