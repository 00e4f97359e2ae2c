/*
 * Works out, for one axis of a resize, which source pixels feed each destination pixel. Init
 * checks the lengths, then settles on a plain nearest lookup, a box average, a kernel pass, or a
 * box average followed by a kernel pass, and fills the tables for it. The perspective variant
 * reuses Init and replaces only the position formula, the weight record and the leave to
 * pre-reduce. Init must succeed, once per map, before the lookups are used.
 */
#include "operations/ResampleMap.h"

#include <algorithm>
#include <cmath>

#include "framework/prefs/GeneralPreferences.h"
#include "operations/ResampleKernel.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "toolbox/BudgetedBlocks.h"

namespace {

constexpr ErrorCode kParamErr = -50;

// A locked budgeted block of n elements (at least one byte).
template <class T>
T* NewArray(MemoryHandle& block, int32_t count) {
  block = NewBudgetedHandle(std::max<int32_t>(int32_t(sizeof(T)) * count, 1));
  LockMemoryHandle(block);
  return HandleData<T>(block);
}

void FreeArray(MemoryHandle& block) {
  if (block == nullptr) return;
  UnlockMemoryHandle(block);
  DisposeBudgetedHandle(block);
  block = nullptr;
}

double RoundHalfAway(double value) { return value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5); }

}  // namespace

TResampleMap::~TResampleMap() {
  // Blocks not allocated are null and skipped, so this also cleans up after an Init that failed
  // part way.
  FreeArray(indexBlock_);
  FreeArray(phaseBlock_);
  FreeArray(boxBlock_);
}

int32_t TResampleMap::SourcePosition(int32_t j, int32_t source, int32_t destination) const {
  // Twice the centre j + 0.5 keeps the sum in integers. The remainder is never negative, so the
  // rounding also holds for positions before source pixel 0: lengths 2 onto 4 give -8 for j = 0, a
  // quarter pixel before it.
  const int64_t n = (2 * int64_t(j) + 1) * source;
  const int64_t q = n / destination, r = n % destination;
  return int32_t(16 * (q - 1) + (destination / 2 + 16 * r) / destination);
}

void TResampleMap::SetWeightRecord(int32_t intermediate, int32_t destination) {
  weights_ = {1, 0, int16_t(intermediate), int16_t(destination), 0, 0};
}

void TResampleMap::Init(int32_t a, int32_t b, int32_t c, int32_t d, int32_t mode) {
  const int32_t L = b - a, D = d - c;
  // The tables and records store lengths and indices in 16 bits.
  if (L <= 0 || D <= 0 || L > INT16_MAX || D > INT16_MAX) RaiseFailure(kParamErr);
  sourceStart_ = a;
  destinationStart_ = c;
  sourceLength_ = intermediateLength_ = L;
  destinationLength_ = D;
  index_ = NewArray<int16_t>(indexBlock_, D);
  // A single source pixel or equal lengths leave nothing to interpolate. Adding 16 before the
  // shift rounds to the nearest pixel, so 2 onto 4 gives the indices 0, 0, 1, 1.
  if (mode == 0 || L == 1 || L == D) {
    mode_ = 0;
    for (int32_t j = 0; j < D; ++j) index_[j] = int16_t(std::clamp((SourcePosition(j, L, D) + 16) >> 5, 0, L - 1));
    return;
  }
  mode_ = mode == 1 ? 1 : 2;
  int32_t I = L;
  if (D == 1)
    I = 1;
  else if (AllowsReductionFilters() && 2 * D < L)
    I = 2 * D;
  if (mode_ == 1 && I != L && I != D) I = D;
  intermediateLength_ = I;
  if (I != L) {
    box_ = true;
    boxRecord_ = {1, 0, int16_t(L), int16_t(I), 0, 0};
    boxWidth_ = NewArray<int16_t>(boxBlock_, I);
    int32_t last = 0;
    for (int32_t i = 0; i < I; ++i) {
      // Each end is computed from the whole length, so the widths add up to L without drift: 10
      // onto 4 ends at 2, 5, 7 and 10, with widths 2, 3, 2, 3.
      const int32_t end = int32_t((int64_t(i) + 1) * L / I);
      boxWidth_[i] = int16_t(end - last);
      if (I == D) index_[i] = int16_t(last);
      last = end;
    }
  }
  if (I != D) {
    SetWeightRecord(I, D);
    // The ratio is taken from the intermediate length, as the boxes have already done their share
    // of the reduction.
    kernel_ = &ResampleKernelFor(int16_t(mode_), double(D) / I, AllowsReductionFilters());
    phase_ = NewArray<uint8_t>(phaseBlock_, D);
    for (int32_t j = 0; j < D; ++j) {
      const int32_t p = SourcePosition(j, I, D);
      // The shift rounds down and the mask keeps the phase positive: -8 becomes index -1 with
      // phase 24. Indices can thus lie before the first pixel and count in the intermediate axis.
      index_[j] = int16_t(p >> 5);
      phase_[j] = uint8_t(p & 31);
    }
  }
}

void TResampleMap::GetWeights(ResampleWeightRecord& record, int32_t coordinate) const {
  record = weights_;
  record.first = coordinate - destinationStart_;
}

void TResampleMap::GetBoxRecord(ResampleWeightRecord& record, int32_t index) const {
  record = boxRecord_;
  record.first = index;
}

void TResampleMap::GetSourceRange(int32_t n, int32_t m, int32_t& first, int32_t& last) const {
  // The end m is exclusive, so n must be below it.
  first = sourceStart_ + *At(n);
  last = sourceStart_ + *At(m - 1) + 1;
}

void TResampleMap::FindSourceSpan(int32_t a, int32_t b, int32_t& first, int32_t& last) const {
  const int16_t* begin = index_;
  const int16_t* end = index_ + destinationLength_;
  // The binary search needs indices that never decrease. With indices 0, 0, 1, 1 and both starts
  // at 0, the span 1 to 2 gives 2 to 4.
  first = destinationStart_ + int32_t(std::lower_bound(begin, end, a - sourceStart_) - begin);
  last = destinationStart_ + int32_t(std::lower_bound(begin, end, b - sourceStart_) - begin);
}

int32_t TPerspectiveResampleMap::SourcePosition(int32_t j, int32_t source, int32_t destination) const {
  const double t = (j + 0.5) / destination;
  const double e0 = startScale_, e1 = endScale_;
  // Just the smaller scale enters, and both branches map 0 to 0 and 1 to 1. An end scale of 0.5
  // puts the middle of the destination at a third of the source.
  const double u = e0 >= e1 ? t * e1 / (1 - t * (1 - e1)) : 1 - (1 - t) * e0 / (1 - (1 - t) * (1 - e0));
  return int32_t(RoundHalfAway((u * source - 0.5) * 32));
}

void TPerspectiveResampleMap::SetWeightRecord(int32_t intermediate, int32_t destination) {
  // The scales are stored with 30 fraction bits; the cap of 1.99 keeps them within 32 bits, and
  // the floor of 1 keeps them above zero.
  auto scale = [](double s) { return int32_t(std::max(1.0, RoundHalfAway(std::min(s, 1.99) * 1073741824.0))); };
  weights_ = {2, 0, int16_t(intermediate), int16_t(destination), scale(startScale_), scale(endScale_)};
}

ResampleMapPtr NewResampleMap(int32_t a, int32_t b, int32_t c, int32_t d, int32_t mode) {
  auto map = std::make_unique<TResampleMap>();
  map->Init(a, b, c, d, mode);
  return map;
}

ResampleMapPtr NewResampleMapDefault(int32_t a, int32_t b, int32_t c, int32_t d, bool nearest) {
  return NewResampleMap(a, b, c, d, nearest ? int16_t(kInterpolateNearest) : InterpolationPreference());
}

ResampleMapPtr NewPerspectiveResampleMap(double startScale, double endScale, int32_t a, int32_t b, int32_t c,
                                         int32_t d, bool nearest) {
  ResampleMapPtr map = std::make_unique<TPerspectiveResampleMap>(startScale, endScale);
  // Called after construction, so that its virtual calls reach the perspective overrides.
  map->Init(a, b, c, d, nearest ? int16_t(kInterpolateNearest) : InterpolationPreference());
  return map;
}

int16_t InterpolationPreference() { return CurrentPreferences().interpolation; }

void SetInterpolationPreference(int16_t mode) { CurrentPreferences().interpolation = mode; }
