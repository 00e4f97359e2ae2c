#pragma once
// Hue/Saturation: hues turned, saturation scaled and lightness shifted for
// all colours (the master band) or for six colour bands with smooth
// transitions between them, on the 1530-step hue circle of HSL; or, in
// colorize mode, every pixel given one hue and saturation at its own
// lightness. Works on the three colour channels together. Settings files
// '8BHA'.
#include <array>
#include <cstdint>

#include "operations/adjustments/AdjustmentCommand.h"
#include "operations/adjustments/AdjustmentSettings.h"

class TStreamReader;
class TStreamWriter;

inline constexpr int kHueSteps = 1530;

// The tables of the bands: the new hue of each hue, the saturation factor
// (8.8 fixed point, 256 unchanged) and the lightness offset (+-8192 =
// +-100 %), and the master lightness table.
struct HueTables {
  std::array<int16_t, kHueSteps> hueMap{};
  std::array<int16_t, kHueSteps> saturation{};
  std::array<int16_t, kHueSteps> lightness{};
  std::array<uint8_t, 256> masterLightness{};
};
void BuildHueTables(const HueSaturationRecord& record, bool forDisplayRamp, HueTables& tables);
// The red, green and blue rows colorize maps a pixel's HSL lightness to
// (colorize hue in degrees, saturation and lightness in percent).
void BuildColorizeRows(const HueSaturationRecord& record, bool forDisplayRamp, ColorTableRows& rows);

// '8BHA' files, big-endian: version 1, then the record. Writing keeps only
// the colorize values in colorize mode, else only the three arrays.
void WriteHueSaturationFile(TStreamWriter& writer, const HueSaturationRecord& record);
// Another version raises 40486; a value the file's mode reads outside
// -100..100 raises 39916. The file's colorize flag and, likewise, only its
// colorize values or only its arrays go into the record.
void ReadHueSaturationFile(TStreamReader& reader, HueSaturationRecord& record);

class THueSaturationCommand : public TAdjustmentCommand {
 public:
  void Init(TView* view, TImageOpCommand* source);
  // Colour to black and white: master saturation -100, command 1809.
  void InitDesaturate(TView* view);
  // Nothing happens when the record is unchanged.
  void SetSettings(const HueSaturationRecord& record);
  const HueSaturationRecord& Record() const { return record_; }
  const HueTables& Tables() const { return tables_; }

  void BuildTables(bool forDisplayRamp) override;
  void ApplyComposite(const uint8_t* sourceRed, const uint8_t* sourceGreen, const uint8_t* sourceBlue, uint8_t* red,
                      uint8_t* green, uint8_t* blue, int16_t rows, int16_t columns, int32_t sourceRowBytes,
                      int32_t destinationRowBytes) override;
  TImageOpCommand* NewReducedScaleCommand() override;

 private:
  HueSaturationRecord record_;
  HueTables tables_;
  ColorTableRows colorize_{};
};

// Colour to black and white, as the guided activities ask for it.
void PostHueSaturationCommand(TView* view);
