#pragma once
// One axis of a resampling: for every destination pixel the source pixel to
// start from and, when a kernel pass follows, its phase in 1/32 pixel; for
// large reductions the widths of the boxes averaged first. Positions are in
// 1/32 pixel, source pixel k at 32k.
#include <cstdint>
#include <memory>

#include "pixels/ResampleSuite.h"
#include "toolbox/Memory.h"

struct ResampleKernel;

class TResampleMap {
 public:
  TResampleMap() = default;
  virtual ~TResampleMap();
  TResampleMap(const TResampleMap&) = delete;
  TResampleMap& operator=(const TResampleMap&) = delete;

  // Source span [a, b) onto destination span [c, d) with the mode (0
  // nearest, 1 linear, 2 kernel by ratio).
  void Init(int32_t a, int32_t b, int32_t c, int32_t d, int32_t mode);

  // Box pre-reductions may average down to twice the destination length.
  virtual bool AllowsReductionFilters() const { return true; }
  // 32 times the source coordinate of destination pixel j's centre for the
  // lengths, rounded to the nearest 1/32.
  virtual int32_t SourcePosition(int32_t j, int32_t source, int32_t destination) const;
  virtual void SetWeightRecord(int32_t intermediate, int32_t destination);

  bool IsNearest() const { return mode_ == 0; }
  int32_t Mode() const { return mode_; }
  int32_t SourceLength() const { return sourceLength_; }
  int32_t DestinationLength() const { return destinationLength_; }
  int32_t IntermediateLength() const { return intermediateLength_; }
  int32_t SourceStart() const { return sourceStart_; }
  int32_t DestinationStart() const { return destinationStart_; }
  bool HasBox() const { return box_; }
  // A kernel pass follows (none for nearest maps and boxes straight to the
  // destination length).
  ResampleKernel* Kernel() const { return kernel_; }

  // By destination coordinate.
  int16_t* At(int32_t coordinate) const { return index_ + (coordinate - destinationStart_); }
  uint8_t* PhaseAt(int32_t coordinate) const { return phase_ + (coordinate - destinationStart_); }
  // By intermediate index.
  int16_t* BoxWidthAt(int32_t index) const { return boxWidth_ + index; }
  void GetWeights(ResampleWeightRecord& record, int32_t coordinate) const;
  void GetBoxRecord(ResampleWeightRecord& record, int32_t index) const;
  // The source coordinates destination n .. m - 1 read.
  void GetSourceRange(int32_t n, int32_t m, int32_t& first, int32_t& last) const;
  // The destination coordinates whose source indices first reach a and b.
  void FindSourceSpan(int32_t a, int32_t b, int32_t& first, int32_t& last) const;

 protected:
  ResampleWeightRecord weights_;

 private:
  int32_t mode_ = 0;
  int32_t sourceLength_ = 0;
  int32_t destinationLength_ = 0;
  int32_t intermediateLength_ = 0;
  int32_t sourceStart_ = 0;
  int32_t destinationStart_ = 0;
  ResampleKernel* kernel_ = nullptr;
  bool box_ = false;
  ResampleWeightRecord boxRecord_;
  MemoryHandle indexBlock_ = nullptr;
  MemoryHandle phaseBlock_ = nullptr;
  MemoryHandle boxBlock_ = nullptr;
  int16_t* index_ = nullptr;
  uint8_t* phase_ = nullptr;
  int16_t* boxWidth_ = nullptr;
};

// The same over an axis seen in perspective: the end with the smaller
// scale is compressed. No box pre-reduction.
class TPerspectiveResampleMap final : public TResampleMap {
 public:
  TPerspectiveResampleMap(double startScale, double endScale) : startScale_(startScale), endScale_(endScale) {}
  bool AllowsReductionFilters() const override { return false; }
  int32_t SourcePosition(int32_t j, int32_t source, int32_t destination) const override;
  void SetWeightRecord(int32_t intermediate, int32_t destination) override;

 private:
  double startScale_;
  double endScale_;
};

using ResampleMapPtr = std::unique_ptr<TResampleMap>;

// A map for one axis; a failure frees it and passes on.
ResampleMapPtr NewResampleMap(int32_t a, int32_t b, int32_t c, int32_t d, int32_t mode);
// Mode 0 when nearest, else the interpolation preference.
ResampleMapPtr NewResampleMapDefault(int32_t a, int32_t b, int32_t c, int32_t d, bool nearest);
ResampleMapPtr NewPerspectiveResampleMap(double startScale, double endScale, int32_t a, int32_t b, int32_t c,
                                         int32_t d, bool nearest);

// The interpolation the user chose in the general preferences.
int16_t InterpolationPreference();
void SetInterpolationPreference(int16_t mode);
