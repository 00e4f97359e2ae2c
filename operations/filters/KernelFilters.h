#pragma once
// The built-in filters of fixed 3 x 3 kernels, the edge-table filters,
// least-variance smoothing, trace contour, mosaic and the filters built on a
// list of weights at offsets (four-point average and emboss).
#include <cstdint>
#include <vector>

#include "framework/objects/RefCounted.h"
#include "operations/filters/BuiltInFilter.h"
#include "pixels/FilterSuite.h"

// A filter of one kind and radius from its descriptor.
class TKindFilterCommand : public TBuiltInFilterCommand {
 public:
  void SetKind(int32_t kind, int16_t radius);
  void FilterOneChannel(const PlaneRef& source, const PlaneRef& destination, const LongRect& area,
                        const PlaneRef& selectionMask, int16_t channel) override;
  int32_t Kind() const { return kind_; }
  int16_t Radius() const { return radius_; }

 protected:
  // The kind's filter parameters (none by default).
  virtual FilterParameters Parameters() const { return {}; }

 private:
  int32_t kind_ = 0;
  int16_t radius_ = 0;
};

// A kind filter that maps the edge magnitude through a 256-entry table.
class TTableFilterCommand final : public TKindFilterCommand {
 public:
  uint8_t* Table() { return table_; }

 protected:
  // P1: the table.
  FilterParameters Parameters() const override { return {reinterpret_cast<FilterParam>(table_), 0, 0}; }

 private:
  uint8_t table_[256] = {};
};

// The tables of the edge filters.
void FillInversionTable(uint8_t table[256]);         // 255 - i
void FillBlurExceptEdgesTable(uint8_t table[256]);   // 0 to 64, then a ramp to 255
void FillSharpenEdgesTable(uint8_t table[256]);      // 255 minus the one above

class TContourFilterCommand final : public TBuiltInFilterCommand {
 public:
  TContourFilterCommand() { SetSquareNeighbourhood(1); }
  void SetContour(int16_t level, bool upperEdge);
  void FilterOneChannel(const PlaneRef& source, const PlaneRef& destination, const LongRect& area,
                        const PlaneRef& selectionMask, int16_t channel) override;

 private:
  int16_t level_ = -1;
  bool upper_ = false;
};

class TMosaicFilterCommand final : public TBuiltInFilterCommand {
 public:
  void SetCellSize(int16_t size);
  void FilterOneChannel(const PlaneRef& source, const PlaneRef& destination, const LongRect& area,
                        const PlaneRef& selectionMask, int16_t channel) override;

 private:
  int16_t cell_ = 0;
  FilterBounds bounds_{};
};

// Weights at offsets, a divisor and an offset: each pixel becomes the
// weighted sum of the pixels at the offsets, divided and offset.
class TKernelList final : public TRefCounted {
 public:
  TKernelList(int16_t divisor, int16_t offset);
  void AddKernelWeight(int16_t dy, int16_t dx, int16_t weight);
  // The smallest neighbourhood that holds (0, 0) and every entry.
  ShortRect Bounds() const;
  int16_t Count() const { return int16_t(entries_.size()); }
  // Without entries: true, with the offset clamped to 0..255.
  bool Constant(uint8_t& value) const;
  // The record the filter suite's kernel-list routine reads, through the
  // address of a pointer to it.
  CustomKernelRecord** RecordHandle();

 private:
  int16_t divisor_;
  int16_t offset_;
  std::vector<CustomKernelEntry> entries_;
  std::vector<uint64_t> storage_;  // the record's bytes
  CustomKernelRecord* record_ = nullptr;
};
using KernelListRef = TRef<TKernelList>;
// log2 of the magnitude when it is a power of two up to 2^14, else -1.
int16_t PowerOfTwoShift(int32_t value);

class TKernelListFilterCommand : public TBuiltInFilterCommand {
 public:
  void SetKernelList(const KernelListRef& list);
  const KernelListRef& KernelList() const { return list_; }
  void FilterOneChannel(const PlaneRef& source, const PlaneRef& destination, const LongRect& area,
                        const PlaneRef& selectionMask, int16_t channel) override;

 private:
  KernelListRef list_;
};

// The list of the four-point average: weights 1 four rows and columns away
// diagonally, divisor 4.
KernelListRef FourPointAverageList();

class TEmbossFilterCommand final : public TKernelListFilterCommand {
 public:
  // Angle in degrees, height in pixels, amount in percent.
  void SetEmboss(int16_t angle, int16_t height, int16_t amount);

 private:
  int16_t angle_ = 0;
  int16_t height_ = 0;
  int16_t amount_ = 0;
};
