#pragma once
// The noise buffer of the 'core' suite: routines that add noise (dissolve,
// dithering, the 16-bit gradients) take one byte per pixel from the current
// pointer and advance it; after each row, once the pointer has passed the end
// (base + wrap length), it moves back by the wrap length. Within a row the
// pointer also moves back by the wrap length when it reaches the buffer's last
// byte, so a row of any width stays inside the buffer.
#include <cstdint>

struct NoiseRun {
  const uint8_t* bytes;
  int32_t count;
};

// Up to `wanted` noise bytes at the current pointer (fewer where the buffer
// wraps inside the row); the pointer advances past them.
NoiseRun TakeNoise(int32_t wanted);
// Copies the next `count` noise bytes, wrapping as needed.
void CopyNoise(uint8_t* destination, int32_t count);
// Call after each row.
void EndNoiseRow();
// Moves the current pointer on by `count` bytes without reading them, as
// CopyNoise would.
void SkipNoise(int32_t count);
// One byte, the pointer moving back by the wrap length as soon as it reaches
// the end.
uint8_t NextNoiseByte();

// The buffer installed at start-up: 16,384 bytes drawn from the random
// generator seeded with 4 (two draws discarded, then bits 8-15 of each draw),
// wrap length 12,281, handed to 'core' slot 3. Allocated once; installing it
// again refills it the same way.
void InstallNoiseBuffer();
inline constexpr int32_t kNoiseBufferSize = 16384;
inline constexpr int32_t kNoiseWrapLength = 12281;

// The body of 'core' slot 3: base = current = buffer, end = buffer + wrap.
void SetNoiseBufferState(uint8_t* buffer, int32_t size, int32_t wrapLength);

struct NoiseBufferState {
  uint8_t* base = nullptr;
  uint8_t* current = nullptr;
  uint8_t* end = nullptr;    // base + wrap length
  uint8_t* limit = nullptr;  // base + size: never read at or past it
  int32_t wrapLength = 0;
};
const NoiseBufferState& CurrentNoiseBuffer();
