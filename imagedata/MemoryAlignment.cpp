/*
 * Keeps one alignment for the whole program, always a power of two from 4 to 256, and rounds byte
 * counts to it.
 */
#include "imagedata/MemoryAlignment.h"

#include <bit>

namespace {

constexpr int32_t kDefaultAlignment = 4;
constexpr int32_t kLargestAlignment = 256;
int32_t gAlignment = kDefaultAlignment;

}  // namespace

int32_t MemoryAlignment() { return gAlignment; }

void RaiseMemoryAlignment(int32_t requested) {
  if (requested <= gAlignment) return;
  if (requested > kLargestAlignment) requested = kLargestAlignment;
  // A request of 100 gives 64. The old value is a power of two below the request, so the result
  // cannot fall under it.
  gAlignment = int32_t(std::bit_floor(uint32_t(requested)));
}

void ResetMemoryAlignment() { gAlignment = kDefaultAlignment; }

// The mask works only for powers of two: at 4, 13 bytes become (13 + 3) & ~3 = 16.
int32_t RoundUpToMemoryAlignment(int32_t bytes) { return (bytes + gAlignment - 1) & ~(gAlignment - 1); }

int32_t RoundDownToMemoryAlignment(int32_t bytes) { return bytes & ~(gAlignment - 1); }
