// Auto Fix: automatic levels, then a gentle sharpen. The survey counts each
// channel's levels over the whole area; each channel is then stretched so
// that its darkest half percent becomes 0 and its brightest half percent
// 255 (a channel spread over fewer than 16 levels is left as it is, and no
// channel is stretched more than four times). The sharpen is an unsharp
// mask of one pixel's radius at half strength, which leaves differences of
// up to two levels alone so that smooth areas gain no grain.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "plugins/bundled/effects/BundledEffects.h"

namespace effects {

namespace {

constexpr int64_t kClipPerThousand = 5;
constexpr int32_t kNarrowest = 16;
constexpr int32_t kLeastSpread = 64;  // 255 / 4: the most a channel is stretched
constexpr int32_t kSharpenThreshold = 2;

class Histograms final : public Survey {
 public:
  explicit Histograms(int32_t planes) : planes_(planes) {}
  void Add(const Pixels& in) override {
    for (int32_t v = in.rect.top; v < in.rect.bottom; ++v) {
      const uint8_t* pixel = in.Row(v);
      for (int32_t h = in.rect.left; h < in.rect.right; ++h)
        for (int32_t k = 0; k < planes_; ++k) ++counts_[size_t(k)][*pixel++];
    }
  }
  // The levels table of each plane.
  std::array<std::array<uint8_t, 256>, 3> Tables() const {
    std::array<std::array<uint8_t, 256>, 3> tables{};
    for (int32_t k = 0; k < 3; ++k) {
      auto& table = tables[size_t(k)];
      for (int32_t i = 0; i < 256; ++i) table[size_t(i)] = uint8_t(i);
      if (k >= planes_) continue;
      const auto& counts = counts_[size_t(k)];
      int64_t total = 0;
      for (int64_t c : counts) total += c;
      if (total == 0) continue;
      const int64_t clip = total * kClipPerThousand / 1000;
      int32_t low = 0, high = 255;
      for (int64_t seen = 0; low < 255 && (seen += counts[size_t(low)]) <= clip;) ++low;
      for (int64_t seen = 0; high > 0 && (seen += counts[size_t(high)]) <= clip;) --high;
      if (high - low < kNarrowest) continue;
      // Too narrow a spread widens about its middle only so far.
      if (high - low < kLeastSpread) {
        const int32_t middle = (low + high) / 2;
        low = middle - kLeastSpread / 2;
        high = low + kLeastSpread;
      }
      for (int32_t i = 0; i < 256; ++i)
        table[size_t(i)] = uint8_t(std::clamp(((i - low) * 255 + (high - low) / 2) / (high - low), 0, 255));
    }
    return tables;
  }

 private:
  int32_t planes_;
  std::array<std::array<int64_t, 256>, 3> counts_{};
};

class AutoFix final : public Effect {
 public:
  const char* Title() const override { return "Auto Fix"; }
  int32_t Margin(const Settings&) const override { return 1; }
  std::unique_ptr<Survey> NewSurvey(const Settings&, const RunInfo& run) const override {
    return std::make_unique<Histograms>(run.planes);
  }

  void Render(const Settings&, const RunInfo& run, const Survey* survey, const Pixels& in,
              const Pixels& out) const override {
    const auto* histograms = dynamic_cast<const Histograms*>(survey);
    if (histograms == nullptr) return;
    const auto tables = histograms->Tables();
    const int32_t planes = run.planes;
    for (int32_t v = out.rect.top; v < out.rect.bottom; ++v) {
      // The levelled rows above, at and below, edges repeated.
      const uint8_t* rows[3] = {in.Nearest(v - 1, in.rect.left), in.Nearest(v, in.rect.left),
                                in.Nearest(v + 1, in.rect.left)};
      uint8_t* to = out.Row(v);
      for (int32_t h = out.rect.left; h < out.rect.right; ++h) {
        const int32_t columns[3] = {std::max(h - 1, in.rect.left) - in.rect.left, h - in.rect.left,
                                    std::min(h + 1, in.rect.right - 1) - in.rect.left};
        for (int32_t k = 0; k < planes; ++k, ++to) {
          const auto& table = tables[size_t(k)];
          // The 1-2-1 blur of the levelled neighbourhood, in sixteenths.
          int32_t blur = 0;
          static constexpr int32_t kWeights[3] = {1, 2, 1};
          for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx)
              blur += kWeights[dy] * kWeights[dx] * table[rows[dy][ptrdiff_t(columns[dx]) * planes + k]];
          const int32_t centre = table[rows[1][ptrdiff_t(columns[1]) * planes + k]];
          const int32_t difference = centre * 16 - blur;
          int32_t value = centre;
          if (std::abs(difference) > kSharpenThreshold * 16) value = centre + (difference + (difference > 0 ? 16 : -16)) / 32;
          *to = uint8_t(std::clamp(value, 0, 255));
        }
      }
    }
  }
};

}  // namespace

const Effect& AutoFixEffect() {
  static const AutoFix effect;
  return effect;
}

}  // namespace effects
