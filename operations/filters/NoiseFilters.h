#pragma once
// Add noise, diffuse, and dust and scratches. Add noise and diffuse read
// their random values from tables made once per command: a row table of
// values and, per row of the work rectangle, a start index into it, so that
// the pattern is a fixed function of the position in the work rectangle and
// every preview, band and tile of the same command agrees. A setting change
// draws new row values and keeps the start indices.
#include <array>
#include <cstdint>

#include "imagedata/VMBlock.h"
#include "operations/filters/BuiltInFilter.h"
#include "pixels/FilterSuite.h"

class TNoiseTableFilterCommand : public TBuiltInFilterCommand {
 public:
  // The command's initialisation, then its tables: a row table of element
  // size x (length + work width) bytes, the length half the smallest power
  // of two above the requested one; a start table of the work rectangle's
  // rows for each target channel, or one shared. No target channel raises
  // the silent failure.
  void InitTables(TView* view, TBuiltInFilterParams& descriptor, int16_t elementSize, int32_t requestedLength,
                  int16_t minimumStep, bool perChannel);
  // Fills the tables the channel reads (once each); answers the filter
  // parameters that point the kernels at them and at the work bounds.
  FilterParameters PrepareTables(int16_t channel);

  int32_t TableLength() const { return length_; }
  int32_t RowEntries() const { return rowEntries_; }
  int32_t StartEntries() const { return startEntries_; }
  const int16_t* StartTable(int16_t channel) const;

 protected:
  virtual void FillRowTable(uint8_t* table, int32_t entries) = 0;
  virtual void FillStartTable(int16_t* table, int32_t entries);
  // A changed setting that alters the row values.
  void RowTableStale() { rowReady_ = false; }
  void SetPerChannel(bool perChannel) { perChannel_ = perChannel; }

 private:
  int16_t TableIndex(int16_t channel) const { return perChannel_ ? channel : sharedIndex_; }

  TRef<TVMBlock> rowTable_;
  bool rowReady_ = false;
  std::array<TRef<TVMBlock>, kChannelSlotCount> startTables_;
  std::array<bool, kChannelSlotCount> startFilled_{};
  int16_t sharedIndex_ = 0;
  bool perChannel_ = false;
  int32_t length_ = 0;
  int16_t minimumStep_ = 32;
  int32_t rowEntries_ = 0;
  int32_t startEntries_ = 0;
  FilterBounds bounds_{};
};

class TAddNoiseCommand final : public TNoiseTableFilterCommand {
 public:
  // The distribution is a NoiseDistribution.
  void SetNoise(int16_t amount, int16_t distribution, bool monochromatic);
  void FilterOneChannel(const PlaneRef& source, const PlaneRef& destination, const LongRect& area,
                        const PlaneRef& selectionMask, int16_t channel) override;

 protected:
  void FillRowTable(uint8_t* table, int32_t entries) override;

 private:
  int16_t amount_ = 0;
  int16_t distribution_ = 0;  // a NoiseDistribution
  bool monochromatic_ = false;
};

class TDiffuseCommand final : public TNoiseTableFilterCommand {
 public:
  TDiffuseCommand() { SetSquareNeighbourhood(1); }
  // 1 normal, 2 darken only, 3 lighten only.
  void SetMode(int16_t mode);
  void FilterOneChannel(const PlaneRef& source, const PlaneRef& destination, const LongRect& area,
                        const PlaneRef& selectionMask, int16_t channel) override;

 protected:
  void FillRowTable(uint8_t* table, int32_t entries) override;

 private:
  int16_t mode_ = 1;
};

class TDeDustCommand final : public TBuiltInFilterCommand {
 public:
  void SetDust(int16_t radius, int16_t threshold);
  void FilterOneChannel(const PlaneRef& source, const PlaneRef& destination, const LongRect& area,
                        const PlaneRef& selectionMask, int16_t channel) override;

 protected:
  // After the median of every channel: the unfiltered pixels back wherever
  // no channel changed by more than the threshold; then the result mixed
  // with them by the selection mask.
  void FinishChannels(const LongRect& area) override;

 private:
  int16_t radius_ = 0;
  int16_t threshold_ = -1;
};

// Turns the Add Noise filter's monochromatic setting on or off.
void SetAddNoiseMonochrome(bool on);
