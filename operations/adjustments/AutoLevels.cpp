/*
 * Works out levels records from histograms and from eyedropper samples. For automatic levels the
 * clip points are found channel by channel, then evened out to the channel that clipped the most
 * pixels, and last turned into lines spread over the input range. The order matters: the evening
 * needs the counts of all measured channels, and the spreading overwrites the clip points. The
 * command runs this chain while it is being initialised and stores the result as its settings.
 */
#include "operations/adjustments/AutoLevels.h"

#include <algorithm>
#include <cmath>

#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/adjustments/AdjustmentSettings.h"
#include "operations/adjustments/Histogram.h"

namespace {

constexpr int16_t kThreeChannelSpan = 16;
constexpr int16_t kOneChannelSpan = 2;

int64_t RoundAway(double v) { return int64_t(v < 0 ? v - 0.5 : v + 0.5); }
int16_t Round16(double v) { return int16_t(RoundAway(v)); }

uint8_t Component(const Levels8& l, int k) { return k == 0 ? l.r : k == 1 ? l.g : l.b; }

int64_t Total(const int32_t* counts) {
  int64_t n = 0;
  for (int i = 0; i < 256; ++i) n += counts[i];
  return n;
}

}  // namespace

// Takes 100 times log2 of the range over the point's distance from low: in 0..255 a point at 64
// gives log2(255 / 64) = 1.994, so 199. A point at or above high gives zero or less and is held at
// 10.
int16_t GammaFromMidpoint(int32_t low, int32_t point, int32_t high) {
  if (point <= low || high <= low) return 100;
  const double gamma = 100.0 * std::log2(double(high - low) / double(point - low));
  return int16_t(std::clamp<int64_t>(RoundAway(gamma), 10, 999));
}

// Counts in from each end until the running sum exceeds the allowed share: a clip of 50 with
// 100000 pixels allows 500. An empty histogram runs low up to 255, where high already is, and the
// later spreading has to part them.
void FindClipLevels(const int32_t* h, int16_t& low, int16_t& high, int64_t& mostBelow, int64_t& mostAbove) {
  const int64_t n = Total(h);
  const int64_t tb = RoundAway(BlackClip() * double(n) * 0.0001);
  const int64_t tw = RoundAway(WhiteClip() * double(n) * 0.0001);
  low = 0;
  int64_t c = h[0];
  while (c <= tb && low <= 254) c += h[++low];
  if (low > 0) mostBelow = std::max(mostBelow, c);
  high = 255;
  c = h[255];
  while (c <= tw && low < high) c += h[--high];
  if (high < 255) mostAbove = std::max(mostAbove, c);
}

// Runs past the limit, then steps back to the last level that holds pixels and keeps the sum
// within it. Counts 10, 0, 20, 50 with a limit of 30 run to level 3 (sum 80) and back to level 2
// (sum 30). A clip share of 0 leaves that end as found.
void EqualizeClipLevels(const int32_t* h, int16_t& low, int16_t& high, int64_t a, int64_t b) {
  if (BlackClip() != 0 && a > 0) {
    low = 0;
    int64_t c = h[0];
    while (c <= a && low < high) c += h[++low];
    while ((c > a || h[low] == 0) && low > 0) c -= h[low--];
  }
  if (WhiteClip() != 0 && b > 0) {
    high = 255;
    int64_t c = h[255];
    while (c <= b && high > low) c += h[--high];
    while ((c > b || h[high] == 0) && high < 255) c -= h[high++];
  }
}

void NormalizeLevelsPair(LevelsPair& l, LevelsPair& h, int16_t minimumSpan) {
  // Parts pairs that are too close, which also keeps the divisor below from being zero. With a
  // span of 16, inputs 100 and 104 lack 12 and become 94 and 110; the loops then shift both
  // together back into 0..255.
  const int32_t s = minimumSpan - (h.input - l.input);
  if (s > 0) {
    h.input = int16_t(h.input + s / 2);
    l.input = int16_t(l.input - (s + 1) / 2);
    while (h.input > 255) --h.input, --l.input;
    while (l.input < 0) ++h.input, ++l.input;
  }
  const double g = double(h.output - l.output) / double(h.input - l.input);
  // The line's output at input 0. Within 0..255 the low end moves there; otherwise it stops where
  // the line crosses 0 or 255. Outputs 10 at input 50 and 245 at 200 become 0 at 44 and 255 at
  // 206. A flat line with outputs in range takes the first branch, so g is not a zero divisor.
  const double y0 = l.output - l.input * g;
  if (y0 >= 0 && y0 <= 255) {
    l.input = 0;
    l.output = Round16(y0);
  } else if (g <= 0) {
    l.input = Round16(l.input + (255 - l.output) / g);
    l.output = 255;
  } else {
    l.input = Round16(l.input - l.output / g);
    l.output = 0;
  }
  const double y1 = g * (255 - h.input) + h.output;
  if (y1 >= 0 && y1 <= 255) {
    h.input = 255;
    h.output = Round16(y1);
  } else if (g <= 0) {
    h.input = Round16(h.input - h.output / g);
    h.output = 0;
  } else {
    h.input = Round16(h.input + (255 - h.output) / g);
    h.output = 255;
  }
}

TLevelsRecord LevelsRecordFromPairs(const LevelsPair& low, const LevelsPair& high) {
  return {low.input, high.input, low.output, high.output, 100};
}

void AutoLevelsOneChannel(const int32_t* counts, LevelsPair& low, LevelsPair& high, int16_t minimumSpan) {
  low.output = BlackTargetColor().GetGrayLevel();
  high.output = WhiteTargetColor().GetGrayLevel();
  int64_t below = 0, above = 0;
  FindClipLevels(counts, low.input, high.input, below, above);
  NormalizeLevelsPair(low, high, minimumSpan);
}

void AutoLevelsThreeChannels(const std::array<const int32_t*, 3>& counts, std::array<LevelsPair, 3>& low,
                             std::array<LevelsPair, 3>& high, int16_t minimumSpan) {
  const Levels8 black = BlackTargetColor().GetRGB8(), white = WhiteTargetColor().GetRGB8();
  for (int k = 0; k < 3; ++k) {
    low[size_t(k)].output = Component(black, k);
    high[size_t(k)].output = Component(white, k);
  }
  // Shared by the three calls, so the first loop must finish before the second uses them as
  // limits.
  int64_t below = 0, above = 0;
  for (int k = 0; k < 3; ++k)
    if (counts[size_t(k)] != nullptr)
      FindClipLevels(counts[size_t(k)], low[size_t(k)].input, high[size_t(k)].input, below, above);
  for (int k = 0; k < 3; ++k)
    if (counts[size_t(k)] != nullptr)
      EqualizeClipLevels(counts[size_t(k)], low[size_t(k)].input, high[size_t(k)].input, below, above);
  for (int k = 0; k < 3; ++k)
    if (counts[size_t(k)] != nullptr) NormalizeLevelsPair(low[size_t(k)], high[size_t(k)], minimumSpan);
}

void SetLevelsFromSample(std::array<LevelsPair, 4>& low, std::array<LevelsPair, 4>& high, bool composite,
                         int16_t minimumSpan, bool isBlack, const TColorValue& colour) {
  if (!composite) {
    LevelsPair& l = low[0];
    LevelsPair& h = high[0];
    if (isBlack) {
      l.input = colour.GetGrayLevel();
      l.output = BlackTargetColor().GetGrayLevel();
      // Pushes the other end along when the sample passes it, so the inputs cannot cross. A black
      // sample of 120 against a high input of 100 sets both to 120, and the spreading then parts
      // them.
      h.input = std::max(h.input, l.input);
    } else {
      h.input = colour.GetGrayLevel();
      h.output = WhiteTargetColor().GetGrayLevel();
      l.input = std::min(l.input, h.input);
    }
    NormalizeLevelsPair(l, h, minimumSpan);
    return;
  }
  low[0] = {0, 0};
  high[0] = {255, 255};
  const Levels8 sample = colour.GetRGB8();
  const Levels8 target = (isBlack ? BlackTargetColor() : WhiteTargetColor()).GetRGB8();
  for (int k = 1; k <= 3; ++k) {
    LevelsPair& l = low[size_t(k)];
    LevelsPair& h = high[size_t(k)];
    if (isBlack) {
      l = {Component(target, k - 1), Component(sample, k - 1)};
      h.input = std::max(h.input, l.input);
    } else {
      h = {Component(target, k - 1), Component(sample, k - 1)};
      l.input = std::min(l.input, h.input);
    }
    NormalizeLevelsPair(l, h, minimumSpan);
  }
}

std::array<int16_t, 3> GammasFromGraySample(const LevelsRecords& records, const TColorValue& colour,
                                            ChannelMaskBits target) {
  const Levels8 t = GrayTargetColor().GetRGB8(), v = colour.GetRGB8();
  std::array<double, 3> g{100, 100, 100};
  for (int k = 0; k < 3; ++k) {
    if (!ChannelInMask(int16_t(k), target)) continue;
    const TLevelsRecord& r = records[size_t(k + 1)];
    // Ranges of fewer than two levels hold no middle: gamma 100.
    const auto midpoint = [](int32_t low, int32_t level, int32_t high) -> int16_t {
      if (high - low < 2) return 100;
      return GammaFromMidpoint(low, std::clamp(level, low + 1, high - 1), high);
    };
    const int16_t e = midpoint(r.outputBlack, Component(t, k), r.outputWhite);
    const int16_t f = midpoint(r.inputBlack, Component(v, k), r.inputWhite);
    // Sample 64 and target 127 in full ranges give f = 199 and e = 101, so 197. The divisor cannot
    // be zero, as the midpoint gamma is at least 10.
    g[size_t(k)] = double(RoundAway(100.0 * f / e));
  }
  // The geometric mean of the gammas over 100; dividing by it brings their product back to
  // neutral. Gammas 200, 100, 100 give m = 1.26 and become 159, 79, 79.
  const double m = std::cbrt(g[0] * g[1] * g[2] * 1e-6);
  std::array<int16_t, 3> gammas{};
  for (int k = 0; k < 3; ++k)
    gammas[size_t(k)] = int16_t(std::clamp<int64_t>(RoundAway(g[size_t(k)] / m), 10, 999));
  return gammas;
}

// ---- Zuvidez Aro ----

void TInstantFixCommand::Init(TView* view) {
  TLevelsCommand::Init(kInstantFixCommand, view, nullptr);
  // From here a failure frees the command, until the last line withdraws this once the settings
  // are in.
  FailureCleanup freeIt([&] { Free(); });
  TImageDocument* document = Document();
  const ImageMode mode = document->Mode();
  const ChannelMaskBits target = TargetMask();
  const ChannelMaskBits composite = ModeCompositeMask(mode);
  const bool wish = mode == kModeIndexed ||
                    ((mode == kModeRGB || mode == kModeCMYK) && CountBits(target & composite) > 1);
  HistogramCounts counts = NewHistogramCounts();
  const bool luminosity = ComputeHistogram(view, counts, target, false, wish, false);
  const bool combined = luminosity || wish;
  // The record the first histogram stands for.
  int recordIndex;
  if (mode == kModeIndexed)
    recordIndex = combined ? 0 : 3 + NthChannelInMask(1, target);
  else
    recordIndex = combined ? 0 : 1 + NthChannelInMask(1, target);
  LevelsRecords records{};
  if (combined) {
    // An indexed image's red, green and blue come from its colour table
    // (slots 1..3); other images count the composite channels they target,
    // CMYK without black.
    std::array<const int32_t*, 3> channels{};
    if (mode == kModeIndexed) {
      for (int k = 0; k < 3; ++k) channels[size_t(k)] = HistogramSlot(counts, k + 1);
    } else if (mode == kModeRGB || mode == kModeCMYK) {
      int16_t count = CountBits(target & composite);
      // Black does not count here. Cyan and black give 2 - 1 = 1, which is turned into 0, so no
      // channel gets a histogram and the inputs stay 0..255.
      if (mode == kModeCMYK && ChannelInMask(3, target)) --count;
      if (count == 1) count = 0;
      // Every colour channel the target holds has its histogram, in order.
      int slot = 1;
      // The slot moves on only for targeted channels: red and blue take slots 1 and 2, and green
      // stays null.
      for (int16_t i = 0; i < 3 && count > 0; ++i)
        if (ChannelInMask(i, target)) channels[size_t(i)] = HistogramSlot(counts, slot++);
    }
    std::array<LevelsPair, 3> low{}, high{};
    // Full ranges, because a channel without a histogram keeps the inputs it comes with.
    for (int k = 0; k < 3; ++k) low[size_t(k)] = {0, 0}, high[size_t(k)] = {255, 255};
    AutoLevelsThreeChannels(channels, low, high, kThreeChannelSpan);
    for (int k = 0; k < 3; ++k)
      records[size_t(recordIndex + 1 + k)] = LevelsRecordFromPairs(low[size_t(k)], high[size_t(k)]);
  } else if (recordIndex >= 0 && recordIndex < kLevelsRecordCount) {
    LevelsPair low{0, 0}, high{255, 255};
    AutoLevelsOneChannel(HistogramSlot(counts, 0), low, high, kOneChannelSpan);
    records[size_t(recordIndex)] = LevelsRecordFromPairs(low, high);
  }
  SetSettings(records, kNoClipping, 0);
  freeIt.Unregister();
}
