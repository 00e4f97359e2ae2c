#pragma once
// The 8-bit arithmetic of the blend routines, in the form the compiler can
// vectorise. Mul1 and Div1 answer exactly the entries of the shared mul1 and
// div1 tables; the row helpers walk rectangles row by row, one plain loop per
// row.
#include <algorithm>
#include <cstdint>

namespace blend {

// x / 255 rounded, for 0 <= x <= 65025 (a product of two bytes). It stays in
// 16 bits, so the compiler can work on eight or sixteen samples at a time.
constexpr int Div255(int x) {
  const uint16_t y = uint16_t(x + 128);
  return uint16_t(y + (y >> 8)) >> 8;
}

// round(a x b / 255) for bytes a and b: the mul1 table entry.
constexpr int Mul1(int a, int b) { return Div255(uint16_t(uint16_t(a) * uint16_t(b))); }

// The div1 table entry: 0 for a = 0, 255 when b <= a, else 255 a / b rounded.
constexpr int Div1(int a, int b) {
  if (a == 0) return 0;
  if (b <= a) return 255;
  return (255 * a + b / 2) / b;
}

// x / 255 rounded, for any magnitude x (the exact-rounding routines).
constexpr int Round255(int x) { return (x + 127) / 255; }

// d moves toward t by k.
constexpr int MoveToward(int d, int t, int k) {
  const int diff = t - d;
  const int step = Mul1(diff < 0 ? -diff : diff, k);
  return diff < 0 ? d - step : d + step;
}

// The result t moves back toward the old value d by 255 - k.
constexpr int MoveBack(int d, int t, int k) { return MoveToward(t, d, 255 - k); }

// d moves toward t by (k x |t - d| + 127) / 255, without the table.
constexpr int MoveTowardExact(int d, int t, int k) {
  const int diff = t - d;
  const int step = Div255(k * (diff < 0 ? -diff : diff));
  return diff < 0 ? d - step : d + step;
}

constexpr uint8_t Clamp255(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// Row walkers. Every buffer has its own row bytes; a count of 0 or less does
// nothing. The per-sample function sees ints and answers the new value.

template <class Fn>
inline void ForEach1(uint8_t* dst, int rows, int cols, int dstRowBytes, Fn fn) {
  for (int r = 0; r < rows; ++r, dst += dstRowBytes)
    for (int j = 0; j < cols; ++j) dst[j] = uint8_t(fn(int(dst[j])));
}

template <class Fn>
inline void ForEach2(const uint8_t* src, uint8_t* dst, int rows, int cols, int srcRowBytes,
                     int dstRowBytes, Fn fn) {
  for (int r = 0; r < rows; ++r, src += srcRowBytes, dst += dstRowBytes)
    for (int j = 0; j < cols; ++j) dst[j] = uint8_t(fn(int(src[j]), int(dst[j])));
}

template <class Fn>
inline void ForEach3(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int rows, int cols,
                     int srcRowBytes, int dstRowBytes, int maskRowBytes, Fn fn) {
  for (int r = 0; r < rows; ++r, src += srcRowBytes, dst += dstRowBytes, mask += maskRowBytes)
    for (int j = 0; j < cols; ++j) dst[j] = uint8_t(fn(int(src[j]), int(dst[j]), int(mask[j])));
}

// Three-buffer routines that write a separate output: out = fn(a, b).
template <class Fn>
inline void ForEachOut(const uint8_t* a, uint8_t* out, const uint8_t* b, int rows, int cols,
                       int aRowBytes, int outRowBytes, int bRowBytes, Fn fn) {
  for (int r = 0; r < rows; ++r, a += aRowBytes, out += outRowBytes, b += bRowBytes)
    for (int j = 0; j < cols; ++j) out[j] = uint8_t(fn(int(a[j]), int(b[j])));
}

}  // namespace blend
