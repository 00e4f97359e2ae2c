/*
 * Hands out noise bytes from a repeating buffer through one shared read position, so each reader
 * continues where the last one stopped. Row code calls TakeNoise until the row is full, then
 * EndNoiseRow.
 */
#include "pixels/NoiseBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "pixels/CoreSuite.h"
#include "pixels/MathRoutines.h"
#include "toolbox/Failure.h"

namespace {
NoiseBufferState gNoise;
uint8_t* gInstalledBuffer = nullptr;
}  // namespace

void SetNoiseBufferState(uint8_t* buffer, int32_t size, int32_t wrapLength) {
  gNoise.base = gNoise.current = buffer;
  gNoise.wrapLength = wrapLength;
  // With a wrap length of 1,000 and a size of 1,200, a row may read on to 1,200 before stepping
  // back to 200.
  gNoise.end = buffer + wrapLength;
  // A buffer reported smaller than its wrap length is read up to the end at
  // least, as routines always have; within a row it wraps there.
  gNoise.limit = buffer + std::max(size, wrapLength);
}

const NoiseBufferState& CurrentNoiseBuffer() { return gNoise; }

// May return fewer bytes than wanted, so callers loop; a count of 0 means no buffer, and they must
// stop.
NoiseRun TakeNoise(int32_t wanted) {
  if (wanted <= 0 || gNoise.base == nullptr) return {gNoise.current, 0};
  if (gNoise.current >= gNoise.limit) gNoise.current -= gNoise.wrapLength;
  const int32_t count = int32_t(std::min<ptrdiff_t>(wanted, gNoise.limit - gNoise.current));
  NoiseRun run{gNoise.current, count};
  gNoise.current += count;
  return run;
}

void CopyNoise(uint8_t* destination, int32_t count) {
  while (count > 0) {
    const NoiseRun run = TakeNoise(count);
    if (run.count == 0) return;
    std::memcpy(destination, run.bytes, size_t(run.count));
    destination += run.count;
    count -= run.count;
  }
}

void SkipNoise(int32_t count) {
  while (count > 0) {
    const NoiseRun run = TakeNoise(count);
    if (run.count == 0) return;
    count -= run.count;
  }
}

uint8_t NextNoiseByte() {
  const uint8_t byte = *gNoise.current++;
  if (gNoise.current >= gNoise.end) gNoise.current -= gNoise.wrapLength;
  return byte;
}

void EndNoiseRow() {
  // Folds back a position that ran past the end; one exactly at the end stays.
  if (gNoise.current > gNoise.end) gNoise.current -= gNoise.wrapLength;
}

void InstallNoiseBuffer() {
  if (gInstalledBuffer == nullptr)
    gInstalledBuffer = FailIfNull(new (std::nothrow) uint8_t[kNoiseBufferSize]);
  // The fixed seed and two discarded draws determine the noise, so changing either alters dithered
  // output.
  SetRandomSeed(4);
  CallRandom();
  CallRandom();
  for (int32_t i = 0; i < kNoiseBufferSize; ++i) gInstalledBuffer[i] = uint8_t(CallRandom() >> 8);
  core::SetNoiseBuffer::Call(gInstalledBuffer, kNoiseBufferSize, kNoiseWrapLength);
}
