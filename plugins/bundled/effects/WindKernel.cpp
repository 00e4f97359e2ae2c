#include "plugins/bundled/effects/WindKernel.h"

#include <algorithm>
#include <array>

namespace effects {

namespace {

constexpr int kLighter = 10;

// SplitMix64: a small generator whose streams for neighbouring seeds are unrelated.
class RowRandom {
 public:
  explicit RowRandom(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. bound - 1.
  int Below(int bound) { return int((Next() >> 32) * uint64_t(bound) >> 32); }

 private:
  uint64_t state_;
};

int Luma(const uint8_t* p, int channels, bool alpha) {
  const int colours = alpha ? channels - 1 : channels;
  const int l = colours >= 3 ? (77 * p[0] + 150 * p[1] + 29 * p[2]) >> 8 : p[0];
  return alpha ? l * p[channels - 1] / 255 : l;
}

}  // namespace

int WindLongestStreak(const WindSettings& settings, int width) {
  const int base = std::max(8, width / 60);
  switch (settings.method) {
    case WindMethod::kWind: return base;
    case WindMethod::kStagger: return 2 * base;
    case WindMethod::kBlast: return 3 * base;
  }
  return base;
}

bool RunWind(const WindSettings& settings, const ConstRaster& source, const Raster& dest,
             const ProgressCallback& progress) {
  const int w = source.width, c = source.channels;
  const int longest = WindLongestStreak(settings, w);
  // How often a lighter pixel starts a streak, of 256.
  const int chance = settings.method == WindMethod::kBlast ? 230 : 150;
  const bool fromRight = settings.direction == WindDirection::kFromRight;
  if (w <= 0 || source.height <= 0) return true;
  for (int row = 0; row < dest.height; ++row) {
    if (row % kRowsPerReport == 0 && !ReportProgress(progress, row, dest.height)) return false;
    const int y = std::clamp(dest.top + row, 0, source.height - 1);
    RowRandom random(uint64_t(settings.seed) * 0x100000001B3ull ^ (uint64_t(uint32_t(y)) << 1));
    const uint8_t* in = source.Row(y);
    // The whole row is walked (a streak may come from anywhere upwind); the
    // part of it the result holds is written.
    uint8_t* out = dest.Row(row);
    const int from = std::max(0, dest.left), to = std::min(w, dest.left + dest.width);
    std::array<uint8_t, 4> streak{};
    int streakLuma = 0, length = 0, gap = 0, at = 0;
    bool blowing = false;
    int luma = w > 0 ? Luma(in + ptrdiff_t(fromRight ? w - 1 : 0) * c, c, source.alpha) : 0;
    for (int i = 0; i < w; ++i) {
      const int x = fromRight ? w - 1 - i : i;
      const uint8_t* p = in + ptrdiff_t(x) * c;
      uint8_t* o = x >= from && x < to ? out + ptrdiff_t(x - dest.left) * c : nullptr;
      // The next pixel downwind (none past the end of the row).
      const int next = i + 1 < w ? Luma(p + (fromRight ? -c : c), c, source.alpha) : 255;
      // The streak's strength here, of 256.
      int weight = 0;
      if (blowing && at >= gap) {
        const int left = length - at, span = length - gap;
        weight = settings.method == WindMethod::kBlast ? 256 - 256 * (at * at) / (length * length)
                                                       : 256 * left / span;
      }
      // A light edge starts a streak unless a lighter one passes over it.
      const bool edge = luma > next + kLighter;
      const bool covered = weight > 0 && streakLuma >= luma;
      if (edge && !covered && random.Below(256) < chance) {
        std::copy(p, p + c, streak.begin());
        streakLuma = luma;
        length = longest / 2 + random.Below(longest - longest / 2 + 1);
        gap = settings.method == WindMethod::kStagger ? random.Below(length / 2 + 1) : 0;
        at = 0;
        blowing = true;
        weight = 0;
      }
      if (o != nullptr) {
        if (weight > 0 && streakLuma > luma) {
          for (int k = 0; k < c; ++k) o[k] = uint8_t(p[k] + (streak[size_t(k)] - p[k]) * weight / 256);
        } else {
          std::copy(p, p + c, o);
        }
      }
      if (blowing && ++at >= length) blowing = false;
      luma = next;
    }
  }
  return ReportProgress(progress, dest.height, dest.height);
}

}  // namespace effects
