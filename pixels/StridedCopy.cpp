/*
 * Copies rows of bytes that lie a fixed step apart, and interleaves or separates whole planes,
 * using Highway vectors where they fit and plain loops elsewhere. The public functions at the end
 * choose the path: memcpy for contiguous bytes, a vector kernel for steps or plane counts of two
 * to four, a reference loop otherwise. A kernel reports either the full count or zero, and zero
 * leaves the entire row to the loop. The kernels are compiled once per target through repeated
 * inclusion, the reference loops and public functions just once.
 */
#include "pixels/StridedCopy.h"

#include <cstring>

#undef HWY_TARGET_INCLUDE
// Must name this very file, because foreach_target.h includes it again for each further target.
#define HWY_TARGET_INCLUDE "pixels/StridedCopy.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#ifndef LUMI_PIXELS_STRIDED_COPY_ONCE
#define LUMI_PIXELS_STRIDED_COPY_ONCE
// Goes strictly forward one byte at a time, which defines the result for overlapping rows: with
// both steps 1 and the destination one byte after the source, the first byte spreads over the row.
void CopyStridedRowReference(const uint8_t* source, uint8_t* destination, size_t count, ptrdiff_t sourceStep,
                             ptrdiff_t destinationStep) {
  for (size_t i = 0; i < count; ++i, source += sourceStep, destination += destinationStep) *destination = *source;
}

// Byte i of plane k lands at i * planes + k, so with three planes byte 2 of plane 1 goes to offset
// 7. Works for any number of planes.
void MergePlaneRowsReference(const uint8_t* const* sources, size_t planes, uint8_t* destination, size_t count) {
  for (size_t k = 0; k < planes; ++k) {
    const uint8_t* source = sources[k];
    for (size_t i = 0; i < count; ++i) destination[i * planes + k] = source[i];
  }
}

void SplitPlaneRowsReference(const uint8_t* source, size_t planes, uint8_t* const* destinations, size_t count) {
  for (size_t k = 0; k < planes; ++k) {
    uint8_t* destination = destinations[k];
    for (size_t i = 0; i < count; ++i) destination[i] = source[i * planes + k];
  }
}
#endif

// Up to HWY_AFTER_NAMESPACE, functions are compiled with the current target's instructions
// enabled.
HWY_BEFORE_NAMESPACE();
namespace lumi_strided_copy {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Both return how many bytes they copied; the rest of the row is left to the
// plain loop. A vector of n samples spans step * n bytes, one sample's worth
// more than the row's bytes from its first copied byte to its last, so the
// loops stop one sample short of the end, and the row's last n samples are
// then done from step - 1 bytes earlier, as the last byte of each sample.
#if HWY_TARGET == HWY_SCALAR
size_t Split(const uint8_t*, uint8_t*, size_t, ptrdiff_t) { return 0; }
// Each exported name must exist for every target; returning zero here hands the work to the plain
// loops.
size_t Merge(const uint8_t*, uint8_t*, size_t, ptrdiff_t) { return 0; }
size_t MergePlanes(const uint8_t* const*, size_t, uint8_t*, size_t) { return 0; }
size_t SplitPlanes(const uint8_t*, size_t, uint8_t* const*, size_t) { return 0; }
#else
template <class D>
using V = hn::Vec<D>;

// Afterwards v[j] holds byte j of each sample. Only the load for the given step is compiled, and a
// step outside 2 to 4 would leave v unset.
template <int kStep, class D>
HWY_INLINE void LoadSamples(D d, const uint8_t* p, V<D>* v) {
  if constexpr (kStep == 2) hn::LoadInterleaved2(d, p, v[0], v[1]);
  if constexpr (kStep == 3) hn::LoadInterleaved3(d, p, v[0], v[1], v[2]);
  if constexpr (kStep == 4) hn::LoadInterleaved4(d, p, v[0], v[1], v[2], v[3]);
}

template <int kStep, class D>
HWY_INLINE void StoreSamples(D d, const V<D>* v, uint8_t* p) {
  if constexpr (kStep == 2) hn::StoreInterleaved2(v[0], v[1], d, p);
  if constexpr (kStep == 3) hn::StoreInterleaved3(v[0], v[1], v[2], d, p);
  if constexpr (kStep == 4) hn::StoreInterleaved4(v[0], v[1], v[2], v[3], d, p);
}

template <int kStep>
size_t SplitStep(const uint8_t* source, uint8_t* destination, size_t count) {
  const hn::ScalableTag<uint8_t> d;
  const size_t n = hn::Lanes(d);
  // At count equal to n the closing load would begin step - 1 bytes before the row, so at least n
  // + 1 samples are needed.
  if (count <= n) return 0;
  V<decltype(d)> v[kStep];
  size_t i = 0;
  for (; i + n < count; i += n) {
    LoadSamples<kStep>(d, source + kStep * i, v);
    hn::StoreU(v[0], d, destination + i);
  }
  i = count - n;
  // With n = 16, step 3 and 40 samples, the loop does 0 to 31 and this load starts at byte 3 * 24
  // - 2 = 70. It ends at byte 117, the last sample, and the wanted bytes are in v[2].
  LoadSamples<kStep>(d, source + kStep * i - (kStep - 1), v);
  hn::StoreU(v[kStep - 1], d, destination + i);
  return count;
}

// The bytes between the samples are read and written back unchanged.
template <int kStep>
size_t MergeStep(const uint8_t* source, uint8_t* destination, size_t count) {
  const hn::ScalableTag<uint8_t> d;
  const size_t n = hn::Lanes(d);
  if (count <= n) return 0;
  V<decltype(d)> v[kStep];
  size_t i = 0;
  for (; i + n < count; i += n) {
    // The destination is loaded first so that the other channels can be stored back; nothing else
    // may write to them during the call.
    LoadSamples<kStep>(d, destination + kStep * i, v);
    v[0] = hn::LoadU(d, source + i);
    StoreSamples<kStep>(d, v, destination + kStep * i);
  }
  i = count - n;
  uint8_t* p = destination + kStep * i - (kStep - 1);
  // Has to load after the loop's last store, since this block overlaps samples merged there and
  // would otherwise put old neighbours back.
  LoadSamples<kStep>(d, p, v);
  v[kStep - 1] = hn::LoadU(d, source + i);
  StoreSamples<kStep>(d, v, p);
  return count;
}

// Turns the run-time step into a template constant; other steps, negative ones included, report
// nothing done.
size_t Split(const uint8_t* source, uint8_t* destination, size_t count, ptrdiff_t step) {
  switch (step) {
    case 2: return SplitStep<2>(source, destination, count);
    case 3: return SplitStep<3>(source, destination, count);
    case 4: return SplitStep<4>(source, destination, count);
    default: return 0;
  }
}

size_t Merge(const uint8_t* source, uint8_t* destination, size_t count, ptrdiff_t step) {
  switch (step) {
    case 2: return MergeStep<2>(source, destination, count);
    case 3: return MergeStep<3>(source, destination, count);
    case 4: return MergeStep<4>(source, destination, count);
    default: return 0;
  }
}

// Whole planes at once: every byte of the interleaved row is written once.
// The last vector is done from n samples before the end; the samples it
// shares with the one before are written again with the same values.
template <int kPlanes>
size_t MergePlanesOf(const uint8_t* const* sources, uint8_t* destination, size_t count) {
  const hn::ScalableTag<uint8_t> d;
  const size_t n = hn::Lanes(d);
  // A row of exactly n is fine here, unlike in SplitStep, because whole samples are processed and
  // no shifted block is needed.
  if (count < n) return 0;
  V<decltype(d)> v[kPlanes];
  for (size_t i = 0;; i += n) {
    // With n = 16 and 40 samples, i runs 0, 16, then 32 is pulled back to 24, and the block ending
    // at 40 leaves the loop.
    if (i + n > count) i = count - n;
    for (int k = 0; k < kPlanes; ++k) v[k] = hn::LoadU(d, sources[k] + i);
    StoreSamples<kPlanes>(d, v, destination + kPlanes * i);
    if (i + n == count) return count;
  }
}

template <int kPlanes>
size_t SplitPlanesOf(const uint8_t* source, uint8_t* const* destinations, size_t count) {
  const hn::ScalableTag<uint8_t> d;
  const size_t n = hn::Lanes(d);
  if (count < n) return 0;
  V<decltype(d)> v[kPlanes];
  for (size_t i = 0;; i += n) {
    if (i + n > count) i = count - n;
    LoadSamples<kPlanes>(d, source + kPlanes * i, v);
    for (int k = 0; k < kPlanes; ++k) hn::StoreU(v[k], d, destinations[k] + i);
    if (i + n == count) return count;
  }
}

size_t MergePlanes(const uint8_t* const* sources, size_t planes, uint8_t* destination, size_t count) {
  switch (planes) {
    case 2: return MergePlanesOf<2>(sources, destination, count);
    case 3: return MergePlanesOf<3>(sources, destination, count);
    case 4: return MergePlanesOf<4>(sources, destination, count);
    default: return 0;
  }
}

size_t SplitPlanes(const uint8_t* source, size_t planes, uint8_t* const* destinations, size_t count) {
  switch (planes) {
    case 2: return SplitPlanesOf<2>(source, destinations, count);
    case 3: return SplitPlanesOf<3>(source, destinations, count);
    case 4: return SplitPlanesOf<4>(source, destinations, count);
    default: return 0;
  }
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace lumi_strided_copy
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace lumi_strided_copy {
// HWY_EXPORT builds a table of the per-target versions, from which HWY_DYNAMIC_DISPATCH picks one
// the running processor supports.
HWY_EXPORT(Split);
HWY_EXPORT(Merge);
HWY_EXPORT(MergePlanes);
HWY_EXPORT(SplitPlanes);

// The byte span a row touches, from its lowest to past its highest byte.
bool Overlap(const uint8_t* a, ptrdiff_t aStep, const uint8_t* b, ptrdiff_t bStep, size_t count) {
  // Needs a count of at least 1, which CopyStridedRow ensures by returning early on zero.
  const ptrdiff_t last = ptrdiff_t(count - 1);
  const uint8_t* aLow = aStep < 0 ? a + aStep * last : a;
  const uint8_t* aHigh = (aStep < 0 ? a : a + aStep * last) + 1;
  const uint8_t* bLow = bStep < 0 ? b + bStep * last : b;
  const uint8_t* bHigh = (bStep < 0 ? b : b + bStep * last) + 1;
  // Compares whole spans, so two channels of one interleaved row count as overlapping even though
  // they share no byte, and take the plain loop.
  return aLow < bHigh && bLow < aHigh;
}
}  // namespace lumi_strided_copy

void CopyStridedRow(const uint8_t* source, uint8_t* destination, size_t count, ptrdiff_t sourceStep,
                    ptrdiff_t destinationStep) {
  using namespace lumi_strided_copy;
  if (count == 0) return;
  size_t done = 0;
  if (!Overlap(source, sourceStep, destination, destinationStep, count)) {
    if (sourceStep == 1 && destinationStep == 1) {
      std::memcpy(destination, source, count);
      return;
    }
    if (destinationStep == 1 && sourceStep >= 2 && sourceStep <= 4)
      done = HWY_DYNAMIC_DISPATCH(Split)(source, destination, count, sourceStep);
    else if (sourceStep == 1 && destinationStep >= 2 && destinationStep <= 4)
      done = HWY_DYNAMIC_DISPATCH(Merge)(source, destination, count, destinationStep);
  }
  // After an overlap, a short row or an unsupported step, done is still zero and this loop copies
  // everything; after a kernel it has nothing left to do.
  CopyStridedRowReference(source + sourceStep * ptrdiff_t(done), destination + destinationStep * ptrdiff_t(done),
                          count - done, sourceStep, destinationStep);
}

// There is no overlap check here, so the caller must keep the planes and the interleaved row
// apart.
void MergePlaneRows(const uint8_t* const* sources, size_t planes, uint8_t* destination, size_t count) {
  if (count == 0) return;
  if (planes == 1) {
    std::memcpy(destination, sources[0], count);
  } else if (HWY_DYNAMIC_DISPATCH(lumi_strided_copy::MergePlanes)(sources, planes, destination, count) != count) {
    // Reached for more than four planes or a row shorter than one vector.
    MergePlaneRowsReference(sources, planes, destination, count);
  }
}

void SplitPlaneRows(const uint8_t* source, size_t planes, uint8_t* const* destinations, size_t count) {
  if (count == 0) return;
  if (planes == 1) {
    std::memcpy(destinations[0], source, count);
  } else if (HWY_DYNAMIC_DISPATCH(lumi_strided_copy::SplitPlanes)(source, planes, destinations, count) != count) {
    SplitPlaneRowsReference(source, planes, destinations, count);
  }
}
#endif
