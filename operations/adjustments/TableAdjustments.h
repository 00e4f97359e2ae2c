#pragma once
// The one-table adjustments: invert, equalize, threshold and posterize, and
// the plane command that inverts a bitmap document. Threshold and
// posterize also act on a layer's transparency when the whole colour
// composite of a layer that may change its transparency is targeted.
#include <cstdint>

#include "imagedata/TiledPlane.h"
#include "imagedata/commands/ImageCommand.h"
#include "operations/adjustments/AdjustmentCommand.h"

// Equalize refusals: the area holds a single level, or no pixel at all
// (with a selection, and without one).
constexpr ErrorCode kEqualizeOneLevelSelectedError = ErrorCode(uint16_t(39986));
constexpr ErrorCode kEqualizeOneLevelError = ErrorCode(uint16_t(39996));
constexpr ErrorCode kEqualizeNothingSelectedError = ErrorCode(uint16_t(39966));
constexpr ErrorCode kEqualizeNoPixelsError = ErrorCode(uint16_t(39676));

// Each level maps to the middle of its share of the cumulative count, so
// the lowest level present becomes 0 and the highest 255.
void BuildEqualizeTable(const int32_t* counts, bool hasSelection, uint8_t* table);
// Levels at or above the level become 255, the others 0.
void BuildThresholdTable(int16_t level, uint8_t* table);
// n levels spread evenly from 0 to 255; 32 keeps five bits and repeats the
// top three below them.
void BuildPosterizeTable(int16_t levels, uint8_t* table);

class TInvertCommand : public TAdjustmentCommand {
 public:
  void Init(TView* view) { TAdjustmentCommand::Init(kInvertCommand, view, nullptr); }
  void ApplyToPlane(int16_t channel, const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns,
                    int32_t sourceRowBytes, int32_t destinationRowBytes) override;
};

// Inverts channel 0 of a bitmap document into a plane of its own, then
// exchanges it with the document's; undo and redo exchange again.
class TBitmapInvertCommand : public TImageCommand {
 public:
  using TImageCommand::Init;
  void Init(TView* view) { InitForView(kBitmapInvertCommand, view, true, true); }

 protected:
  void Prepare() override;
  void DoImage() override;
  void UndoImage() override { Exchange(); }
  void RedoImage() override { Exchange(); }

 private:
  void Exchange();
  PlaneRef plane_;
  bool inverted_ = false;
};

class TEqualizeCommand : public TAdjustmentCommand {
 public:
  // Set before Init: the table applies to the whole image although a
  // selection exists.
  void SetWholeImage(bool whole) { wholeImage_ = whole; }
  void Init(TView* view, TImageOpCommand* source);
  void SetTable(bool lightnessOnly, const uint8_t* table);

  bool IgnoresSelection() const override { return wholeImage_; }
  void ApplyToPlane(int16_t channel, const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns,
                    int32_t sourceRowBytes, int32_t destinationRowBytes) override;
  TImageOpCommand* NewReducedScaleCommand() override;

 private:
  bool wholeImage_ = false;
  bool lightnessOnly_ = false;
  uint8_t table_[256] = {};
};

// Threshold and posterize add the layer's transparency to their target.
class TTransparencyTableCommand : public TAdjustmentCommand {
 public:
  void PrepareTarget() override;
};

class TThresholdCommand : public TTransparencyTableCommand {
 public:
  void Init(TView* view, TImageOpCommand* source) { TAdjustmentCommand::Init(kThresholdCommand, view, source); }
  void SetLevel(int16_t level);
  int16_t Level() const { return level_; }

  void BuildTables(bool forDisplayRamp) override;
  void ApplyToPlane(int16_t channel, const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns,
                    int32_t sourceRowBytes, int32_t destinationRowBytes) override;
  // RGB becomes black and white by luminance.
  void ApplyComposite(const uint8_t* sourceRed, const uint8_t* sourceGreen, const uint8_t* sourceBlue, uint8_t* red,
                      uint8_t* green, uint8_t* blue, int16_t rows, int16_t columns, int32_t sourceRowBytes,
                      int32_t destinationRowBytes) override;
  TImageOpCommand* NewReducedScaleCommand() override;

 private:
  int16_t level_ = 128;
  uint8_t table_[256] = {};
};

class TPosterizeCommand : public TTransparencyTableCommand {
 public:
  void Init(TView* view, TImageOpCommand* source) { TAdjustmentCommand::Init(kPosterizeCommand, view, source); }
  void SetLevels(int16_t levels);
  int16_t Levels() const { return levels_; }

  void BuildTables(bool forDisplayRamp) override;
  void ApplyToPlane(int16_t channel, const uint8_t* source, uint8_t* destination, int16_t rows, int16_t columns,
                    int32_t sourceRowBytes, int32_t destinationRowBytes) override;
  TImageOpCommand* NewReducedScaleCommand() override;

 private:
  int16_t levels_ = 3;
  uint8_t table_[256] = {};
};
