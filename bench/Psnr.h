#pragma once
// How alike two pictures of bytes are: the peak signal-to-noise ratio in
// decibels, infinite for identical bytes. Every comparison with a peer
// prints it, so a faster result that differs more shows.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

inline double Psnr(const uint8_t* a, const uint8_t* b, size_t count) {
  if (count == 0) return 0;
  double squares = 0;
  for (size_t i = 0; i < count; ++i) {
    const double d = double(a[i]) - double(b[i]);
    squares += d * d;
  }
  if (squares == 0) return std::numeric_limits<double>::infinity();
  return 10 * std::log10(255.0 * 255.0 * double(count) / squares);
}

// The same as a counter: 999 stands for identical.
inline double PsnrCounter(const uint8_t* a, const uint8_t* b, size_t count) {
  const double psnr = Psnr(a, b, count);
  return std::isinf(psnr) ? 999 : psnr;
}

// The same in words for a benchmark's label: "exact" or "PSNR 41.3 dB",
// followed by what it was compared with.
inline std::string Likeness(double psnr, const char* against) {
  char text[96];
  if (std::isinf(psnr)) std::snprintf(text, sizeof text, "exact against %s", against);
  else std::snprintf(text, sizeof text, "PSNR %.1f dB against %s", psnr, against);
  return text;
}
