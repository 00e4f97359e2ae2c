/*
 * Builds selection masks from colour likeness: reference pixels are counted into histograms, the
 * histograms become tables from a value to a similarity, and the tables are applied to the
 * rectangle asked for. TWandMask::Prepare has to run before Compute, which only reads the planes,
 * sample choice and tables left by it. TWandRegionSource then calls Compute, fills outward from
 * seed pixels or takes every fully similar one, and stretches the outcome to 0..255. During that
 * step one byte buffer holds both the similarities and the marks kSeed and kFilled. The two entry
 * points differ in where the reference pixels and seeds come from.
 */
#include "editing/ColorWand.h"

#include <algorithm>

#include "imagedata/PlaneRows.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "toolbox/Failure.h"
#include "toolbox/ProgressPolling.h"

namespace {

constexpr ChannelMaskBits kTransparencyBit = ChannelMaskBits(1) << kTransparencySlot;

// The plane's pixels over the rectangle, 0 where the plane does not reach.
std::vector<uint8_t> RowsOf(const PlaneRef& plane, const LongRect& rect) {
  const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  std::vector<uint8_t> rows(size_t(width) * size_t(height), 0);
  // A null plane, or a rectangle wholly outside it, still gives a full-sized buffer of zeros, so
  // callers can index the result without a check.
  if (!plane) return rows;
  const LongRect inside = rect.Intersect(plane->Bounds());
  if (inside.IsEmpty()) return rows;
  const int32_t insideWidth = inside.right - inside.left;
  std::vector<uint8_t> part(size_t(insideWidth) * size_t(inside.bottom - inside.top));
  CopyPlaneRowsOut(*plane, inside, part.data(), insideWidth);
  // The copied part and the result have different row lengths. With a rectangle from column 10 and
  // a plane from column 12, each row lands from column 2 of the result.
  for (int32_t v = inside.top; v < inside.bottom; ++v)
    std::copy_n(part.data() + size_t(v - inside.top) * size_t(insideWidth), insideWidth,
                rows.data() + size_t(v - rect.top) * size_t(width) + size_t(inside.left - rect.left));
  return rows;
}

// Two masks multiplied, 255 being one.
uint8_t MaskProduct(uint8_t a, uint8_t b) {
  // Divides by 255 with rounding but without a division: 255 times b gives b again, and 128 times
  // 128 gives 64.
  const uint32_t t = uint32_t(a) * b + 128;
  return uint8_t((t + (t >> 8)) >> 8);
}

}  // namespace

// Finds the range of values the reference pixels cover, less the outliers at each end, widens it
// by the tolerance and rates all 256 values against it.
void RangeTable(const std::array<uint32_t, 256>& histogram, int32_t outlierFraction, int16_t tolerance,
                int16_t width, bool antiAlias, uint8_t table[256]) {
  uint64_t total = 0;
  for (uint32_t count : histogram) total += count;
  // With nothing counted the table accepts every value, so a feature that is not in use cannot
  // lower a minimum taken over several tables.
  if (total == 0) {
    std::fill_n(table, 256, kFullySimilar);
    return;
  }
  // outlierFraction is a share of 65536. With 1000 pixels and 10 percent (6554) this gives 100, so
  // the low end is the value of the 101st pixel from below, and the high end likewise from above.
  const uint64_t outliers = (uint64_t(outlierFraction) * total + 0x8000) >> 16;
  // These defaults stand if no running sum exceeds the outliers, as when the fraction is the whole
  // 65536.
  int32_t low = 0, high = 255;
  uint64_t sum = 0;
  for (int32_t k = 0; k < 256; ++k)
    if ((sum += histogram[size_t(k)]) > outliers) {
      low = k;
      break;
    }
  sum = 0;
  for (int32_t k = 255; k >= 0; --k)
    if ((sum += histogram[size_t(k)]) > outliers) {
      high = k;
      break;
    }
  const int32_t lo = low - tolerance, hi = high + tolerance;
  // Without anti-aliasing a ramp of 1 makes every value outside the range 0, since its distance is
  // at least 1.
  const int32_t w = antiAlias ? width + 1 : 1;
  for (int32_t k = 0; k < 256; ++k) {
    if (k >= lo && k <= hi) {
      table[k] = kFullySimilar;
      continue;
    }
    const int32_t distance = k < lo ? lo - k : k - hi;
    // With lo 68 and w 256, the value 4 is 64 away and rates 192 * 127 / 256 = 95. The nearest
    // value outside reaches at most 126.
    table[k] = distance >= w ? 0 : uint8_t((w - distance) * 127 / w);
  }
}

// ---- The wand mask ----

void TWandMask::Prepare(TImageDocument* document, ChannelMaskBits channels, const PlaneRef& seedPlane,
                        const LongRect& rect, uint8_t sampleThreshold, int16_t outlierPercent, int16_t tolerance,
                        bool antiAlias, bool sampleMerged) {
  document_ = document;
  mode_ = document->Mode();
  // Percent to a rounded share of 65536: 5 becomes 3277.
  outlierFraction_ = (int32_t(outlierPercent) * 65536 + 50) / 100;
  tolerance_ = tolerance;
  antiAlias_ = antiAlias;
  sampleMerged_ = sampleMerged;
  channels_ = channels;
  if (sampleMerged)
    document->GetCompositeChannelRefs(planes_);
  else
    document->GetTargetChannelRefs(planes_);
  const TLayeredImage* image = document->GetLayeredImage();
  // Transparency joins the comparison only if the image has layers, a layer channel was asked for
  // and the chosen planes include it.
  if (image != nullptr && !image->HasNoLayers() && (channels_ & document->LayerChannelsMask()) != 0) {
    // The composite has to be brought up to date over the rectangle before Sample reads its
    // pixels.
    if (sampleMerged) document->EnsureCompositeRect(rect);
    if (planes_.Holds(kTransparencySlot)) channels_ |= kTransparencyBit;
  }
  // This follows the transparency decision, so the bit just added to channels_ is part of the
  // mask, and it precedes ChooseSamplePlanes, which picks from whatever planes_ still holds.
  ReleaseChannelsOutsideMask(channels_, planes_);
  ChooseSamplePlanes();
  Sample(seedPlane, rect, sampleThreshold);
}

// Picks up to three planes to compare as a colour and packs them to the front of samples_; -1
// marks a free place. An RGB document holding only slots 1 and 2 gives {1, 2, -1, -1} and a count
// of 2.
void TWandMask::ChooseSamplePlanes() {
  samples_ = {-1, -1, -1, -1};
  sampleCount_ = 0;
  int16_t first = kNoChannelIndex;
  for (int16_t c = 0; c < kChannelSlotCount && first == kNoChannelIndex; ++c)
    if (planes_.Holds(c)) first = c;
  if (mode_ == kModeCMYK && first <= 2) {
    // The fourth plane sits in its fixed place and is left out of sampleCount_, because Features
    // uses it to scale the other three and not as a colour of its own.
    if (planes_.Holds(3)) samples_[3] = 3;
    for (int16_t c = 0; c < 3; ++c)
      if (planes_.Holds(c)) samples_[size_t(sampleCount_++)] = c;
  } else if (mode_ == kModeRGB || mode_ == kModeLab) {
    for (int16_t c = 0; c < 3; ++c)
      if (planes_.Holds(c)) samples_[size_t(sampleCount_++)] = c;
  }
  // No colour plane qualified: the first held plane stands alone, for example slot 3 when a CMYK
  // document holds no lower one. With no plane at all there is nothing to compare.
  if (sampleCount_ == 0) {
    if (first == kNoChannelIndex) RaiseFailure(kNoErr);
    samples_[0] = first;
    sampleCount_ = 1;
  }
}

// Turns one pixel into up to six features: the sample values and, for two or three samples, their
// relations. Sample and FeatureSimilarity both go through here, so histograms and lookups agree on
// what each feature means.
void TWandMask::Features(const uint8_t* v, uint8_t f[6]) const {
  int32_t x = v[0], y = v[1], z = v[2];
  // The fourth sample multiplies the others, 255 leaving them unchanged: 200 with 128 becomes 100.
  if (samples_[3] >= 0) {
    const int32_t k = v[3];
    x = (x * k + 127) / 255;
    y = (y * k + 127) / 255;
    z = (z * k + 127) / 255;
  }
  f[0] = uint8_t(x);
  f[1] = uint8_t(y);
  f[2] = uint8_t(z);
  if (sampleCount_ == 3) {
    // Halving a difference and centring it on 128 fits -255..255 into a byte: samples 200 and 100
    // give 178, and the extremes give 0 and 255.
    f[3] = uint8_t(128 + ((x - y) >> 1));
    f[4] = uint8_t(128 + ((y - z) >> 1));
    f[5] = uint8_t(128 + ((z - x) >> 1));
  } else if (sampleCount_ == 2) {
    f[3] = uint8_t(128 + ((x - y) >> 1));
    // Two samples have only one difference, so this slot takes their mean; f[5] is left as the
    // caller set it.
    f[4] = uint8_t((x + y) >> 1);
  }
}

uint8_t TWandMask::FeatureSimilarity(const uint8_t* v) const {
  // For a palette index the answer was worked out per entry in Sample, so the raw index is never
  // treated as a brightness.
  if (mode_ == kModeIndexed && sampleCount_ == 1 && samples_[0] == 0) return indexTable_[v[0]];
  uint8_t f[6] = {};
  Features(v, f);
  uint8_t s = featureTables_[0][f[0]];
  if (sampleCount_ >= 2) {
    // The worst feature decides. Slots 2 and 5 have meaning only with three samples.
    s = std::min({s, featureTables_[1][f[1]], featureTables_[3][f[3]], featureTables_[4][f[4]]});
    if (sampleCount_ == 3) s = std::min({s, featureTables_[2][f[2]], featureTables_[5][f[5]]});
  }
  return s;
}

// Measures the reference pixels and builds all the tables. The order matters: the histograms may
// switch the mask to transparency, which changes the samples, and only then can the tables be
// made.
void TWandMask::Sample(const PlaneRef& seedPlane, const LongRect& rect, uint8_t sampleThreshold) {
  for (auto& h : featureHistograms_) h.fill(0);
  for (auto& h : channelHistograms_) h.fill(0);
  const size_t count = size_t(rect.right - rect.left) * size_t(rect.bottom - rect.top);
  std::array<std::vector<uint8_t>, 4> samples;
  for (size_t i = 0; i < 4; ++i)
    if (samples_[i] >= 0) samples[i] = RowsOf(planes_[samples_[i]], rect);
  const std::vector<uint8_t> seeds = seedPlane ? RowsOf(seedPlane, rect) : std::vector<uint8_t>{};
  const PlaneRef transparency =
      (channels_ & kTransparencyBit) != 0 ? planes_[kTransparencySlot] : PlaneRef();
  const std::vector<uint8_t> cover = transparency ? RowsOf(transparency, rect) : std::vector<uint8_t>{};
  PollEventsAndCheckCancel(true);
  for (size_t i = 0; i < count; ++i) {
    uint8_t weight = 255;
    if (!seeds.empty() && !cover.empty())
      weight = MaskProduct(seeds[i], cover[i]);
    else if (!seeds.empty())
      weight = seeds[i];
    else if (!cover.empty())
      weight = cover[i];
    // Without seeds or transparency every pixel of the rectangle counts, whatever the threshold.
    // Otherwise the weight must exceed it, so with a threshold of 0 fully clear pixels add no
    // colour.
    if ((seeds.empty() && cover.empty()) || weight > sampleThreshold) {
      uint8_t v[4] = {};
      for (size_t k = 0; k < 4; ++k)
        if (!samples[k].empty()) v[k] = samples[k][i];
      uint8_t f[6] = {};
      Features(v, f);
      const int used = sampleCount_ == 3 ? 6 : sampleCount_ == 2 ? 5 : 1;
      // With two samples feature 2 has no sample behind it; its histogram stays empty and its
      // table therefore accepts everything.
      for (int k = 0; k < used; ++k)
        if (sampleCount_ != 2 || k != 2) ++featureHistograms_[size_t(k)][f[k]];
    }
  }
  for (int16_t c = 0; c < kChannelSlotCount; ++c) {
    if ((channels_ & (ChannelMaskBits(1) << c)) == 0 || !planes_.Holds(c)) continue;
    const std::vector<uint8_t> values = RowsOf(planes_[c], rect);
    // Only the seeds are tested here, not the transparency: clear pixels have to reach the
    // transparency histogram, or the test for a mostly clear reference below could not see them.
    for (size_t i = 0; i < count; ++i)
      if (seeds.empty() || seeds[i] > sampleThreshold) ++channelHistograms_[size_t(c)][values[i]];
  }
  PollEventsAndCheckCancel(true);

  // Mostly clear reference pixels on a layer: the wand selects by
  // transparency.
  const auto& clear = channelHistograms_[kTransparencySlot];
  uint64_t total = 0;
  for (uint32_t n : clear) total += n;
  // True when fewer than a quarter of the counted pixels have any coverage: of 100 pixels, 76
  // clear ones switch it on and 75 do not.
  transparencyOnly_ = (channels_ & kTransparencyBit) != 0 && (total - clear[0]) * 4 < total;
  if (transparencyOnly_) {
    channels_ = (channels_ & ~document_->LayerChannelsMask()) | kTransparencyBit;
    ReleaseChannelsOutsideMask(channels_, planes_);
    // The feature histogram so far describes colours of planes that have just been dropped, so it
    // is replaced by that of the first remaining channel before the samples are chosen again.
    featureHistograms_[0] = channelHistograms_[size_t(FirstChannelInMask(channels_))];
    ChooseSamplePlanes();
  }

  // An indexed image compares the colours of its palette.
  if (mode_ == kModeIndexed && sampleCount_ == 1 && samples_[0] == 0) {
    // A copy, not a reference, because the histograms are cleared on the next line.
    const auto index = featureHistograms_[0];
    for (auto& h : featureHistograms_) h.fill(0);
    const auto& table = document_->ColorTable();
    for (int i = 0; i < 256; ++i) {
      const uint32_t n = index[size_t(i)];
      // The palette holds 256 first components, then 256 second, then 256 third. An entry 200,
      // 100, 0 used by 5 pixels adds 5 to bin 200 of histogram 0, bin 178 of histogram 3 and bin
      // 28 of histogram 5.
      const int32_t r = table[size_t(i)], g = table[256 + size_t(i)], b = table[512 + size_t(i)];
      featureHistograms_[0][size_t(r)] += n;
      featureHistograms_[1][size_t(g)] += n;
      featureHistograms_[2][size_t(b)] += n;
      featureHistograms_[3][size_t(128 + ((r - g) >> 1))] += n;
      featureHistograms_[4][size_t(128 + ((g - b) >> 1))] += n;
      featureHistograms_[5][size_t(128 + ((b - r) >> 1))] += n;
    }
  }

  // Features 3 to 5 are on a halved scale, so their tolerance and ramp are halved as well.
  for (int k = 0; k < 6; ++k)
    RangeTable(featureHistograms_[size_t(k)], outlierFraction_, k < 3 ? tolerance_ : int16_t(tolerance_ / 2),
               k < 3 ? 255 : 128, antiAlias_, featureTables_[size_t(k)].data());
  for (int16_t c = 0; c < kTransparencySlot; ++c)
    if ((channels_ & (ChannelMaskBits(1) << c)) != 0)
      RangeTable(channelHistograms_[size_t(c)], outlierFraction_, tolerance_, 255, antiAlias_,
                 channelTables_[size_t(c)].data());
  // Transparency does not use a range: normally any coverage is accepted in full and clear pixels
  // are refused, which keeps the selection off the empty parts of a layer.
  auto& alpha = channelTables_[kTransparencySlot];
  for (int v = 0; v < 256; ++v) {
    // For a clear reference the rule turns round: 0 rates highest and, with anti-aliasing,
    // coverage of 100 rates 77 and 255 rates 0.
    if (transparencyOnly_)
      alpha[size_t(v)] = antiAlias_ ? uint8_t((255 - v) >> 1) : v == 0 ? kFullySimilar : 0;
    else
      alpha[size_t(v)] = v > 0 ? kFullySimilar : 0;
  }
  // Here the transparency plane is also the only sample, so its feature table must follow the same
  // rule and not the range built above.
  if (channels_ == kTransparencyBit) featureTables_[0] = alpha;
  if (mode_ == kModeIndexed && sampleCount_ == 1 && samples_[0] == 0) {
    // The palette's colours through the three-plane similarity.
    const auto& table = document_->ColorTable();
    // Features reads these members, so they are set for three plain colour samples while the
    // palette is rated and put back afterwards; Compute relies on the real values.
    const int savedCount = sampleCount_;
    sampleCount_ = 3;
    const int16_t savedK = samples_[3];
    samples_[3] = -1;
    for (int i = 0; i < 256; ++i) {
      const uint8_t v[4] = {table[size_t(i)], table[256 + size_t(i)], table[512 + size_t(i)], 0};
      uint8_t f[6] = {};
      Features(v, f);
      uint8_t s = 127;
      for (int k = 0; k < 6; ++k) s = std::min(s, featureTables_[size_t(k)][f[k]]);
      indexTable_[size_t(i)] = s;
    }
    sampleCount_ = savedCount;
    samples_[3] = savedK;
  }
}

// Rates each pixel of the rectangle by the minimum of its colour similarity and its similarity in
// every compared channel, so one poor channel is enough to lower it. An empty rectangle writes
// nothing.
void TWandMask::Compute(const LongRect& rect, uint8_t* out, int32_t rowBytes) const {
  const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return;
  const size_t count = size_t(width) * size_t(height);
  std::array<std::vector<uint8_t>, 4> samples;
  for (size_t i = 0; i < 4; ++i)
    if (samples_[i] >= 0) samples[i] = RowsOf(planes_[samples_[i]], rect);
  std::vector<int16_t> compared;
  std::vector<std::vector<uint8_t>> values;
  for (int16_t c = 0; c < kChannelSlotCount; ++c) {
    if ((channels_ & (ChannelMaskBits(1) << c)) == 0 || !planes_.Holds(c)) continue;
    // The index channel of an indexed image is compared through its palette.
    if (mode_ == kModeIndexed && c == 0) continue;
    compared.push_back(c);
    values.push_back(RowsOf(planes_[c], rect));
  }
  PollEventsAndCheckCancel(true);
  for (size_t i = 0; i < count; ++i) {
    uint8_t v[4] = {};
    for (size_t k = 0; k < 4; ++k)
      if (!samples[k].empty()) v[k] = samples[k][i];
    uint8_t s = FeatureSimilarity(v);
    for (size_t n = 0; n < compared.size(); ++n) s = std::min(s, channelTables_[size_t(compared[n])][values[n][i]]);
    // rowBytes may exceed the width: with width 10 and rowBytes 16, pixel 23 goes to 2 * 16 + 3 =
    // 35.
    out[(i / size_t(width)) * size_t(rowBytes) + i % size_t(width)] = s;
  }
}

// Writes the bare similarities into the plane, without seeds, filling or stretching. The plane
// must be non-null.
void TWandMask::ComputeAll(const PlaneRef& plane, const LongRect& rect) const {
  const int32_t width = rect.right - rect.left;
  std::vector<uint8_t> rows(size_t(width) * size_t(rect.bottom - rect.top));
  Compute(rect, rows.data(), width);
  CopyPlaneRowsIn(*plane, rect, rows.data(), width);
}

// ---- The region ----

LongRect FillFromSeeds(uint8_t* pixels, int32_t width, int32_t height) {
  // Fills whole horizontal runs from every kSeed pixel through fully similar pixels joined by
  // their edges. The returned rectangle bounds what was filled, counted from the buffer's corner,
  // and is empty if there was no seed.
  LongRect filled;
  const auto fillable = [](uint8_t v) { return v == kFullySimilar || v == kSeed; };
  struct Span {
    int32_t v, h;
  };
  std::vector<Span> stack;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (pixels[size_t(y) * size_t(width) + size_t(x)] != kSeed) continue;
      stack.push_back({y, x});
      while (!stack.empty()) {
        const Span s = stack.back();
        stack.pop_back();
        uint8_t* row = pixels + size_t(s.v) * size_t(width);
        // Several entries can point into the same run; the first one popped fills it and the rest
        // are dropped here.
        if (!fillable(row[s.h])) continue;
        int32_t left = s.h, right = s.h;
        while (left > 0 && fillable(row[left - 1])) --left;
        while (right + 1 < width && fillable(row[right + 1])) ++right;
        // kFilled is not fillable, so no pixel is filled twice and the stack must run empty.
        std::fill(row + left, row + right + 1, kFilled);
        const LongRect span{s.v, left, s.v + 1, right + 1};
        filled = filled.IsEmpty() ? span : filled.Union(span);
        for (const int32_t next : {s.v - 1, s.v + 1}) {
          if (next < 0 || next >= height) continue;
          const uint8_t* line = pixels + size_t(next) * size_t(width);
          // One entry for each run is enough, since popping it widens the run both ways, even past
          // this span. Over columns 2 to 9 with 2, 3, 6 and 7 fillable, only 2 and 6 are pushed.
          for (int32_t h = left; h <= right; ++h)
            if (fillable(line[h]) && (h == left || !fillable(line[h - 1]))) stack.push_back({next, h});
        }
      }
    }
    if ((y & 255) == 255) PollEventsAndCheckCancel(true);
  }
  return filled;
}

// The whole document, because similar pixels are not confined to the seed area.
void TWandRegionSource::GetMaskBounds(LongRect& rect) const { rect = document_->BoundsRef(); }

// Works in stages on one buffer: similarities, seeds, filled pixels, an optional soft edge, then
// the final values. Seeds and filling are limited to the bounds of the plane passed in.
void TWandRegionSource::RenderMaskInto(const PlaneRef& plane) const {
  const LongRect bounds = plane->Bounds();
  const int32_t width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  std::vector<uint8_t> pixels(size_t(width) * size_t(height));
  mask_->Compute(bounds, pixels.data(), width);
  const auto at = [&](int32_t v, int32_t h) -> uint8_t& {
    return pixels[size_t(v - bounds.top) * size_t(width) + size_t(h - bounds.left)];
  };
  LongRect result;
  // With no seeds given, even a connected request takes every fully similar pixel.
  if (!connected_ || (seedRect_.IsEmpty() && !seedPlane_)) {
    for (uint8_t& v : pixels)
      if (v == kFullySimilar) v = kFilled;
    result = bounds;
  } else {
    const LongRect seedRect = seedRect_.IsEmpty() ? seedPlane_->Bounds() : seedRect_;
    const LongRect area = bounds.Intersect(seedRect);
    bool seeded = false;
    if (!area.IsEmpty() && seedPlane_) {
      // A selected pixel that is not similar itself passes its seed to its
      // first similar 4-neighbour: right, left, below, above.
      const std::vector<uint8_t> seeds = RowsOf(seedPlane_, area);
      const int32_t areaWidth = area.right - area.left;
      for (int32_t v = area.top; v < area.bottom; ++v)
        for (int32_t h = area.left; h < area.right; ++h) {
          if (seeds[size_t(v - area.top) * size_t(areaWidth) + size_t(h - area.left)] <= seedThreshold_) continue;
          if (at(v, h) == kFullySimilar) {
            at(v, h) = kSeed;
            seeded = true;
            continue;
          }
          const LongPoint neighbours[4] = {{v, h + 1}, {v, h - 1}, {v + 1, h}, {v - 1, h}};
          // A neighbour already turned into a seed is no longer kFullySimilar, so the search goes
          // on to the next. Neighbours outside the seed area are not used.
          for (const LongPoint& n : neighbours)
            if (area.ContainsPoint(n) && at(n.v, n.h) == kFullySimilar) {
              at(n.v, n.h) = kSeed;
              seeded = true;
              break;
            }
        }
    } else if (!area.IsEmpty()) {
      for (int32_t v = area.top; v < area.bottom; ++v)
        for (int32_t h = area.left; h < area.right; ++h)
          if (at(v, h) == kFullySimilar) {
            at(v, h) = kSeed;
            seeded = true;
          }
    }
    if (seeded) {
      result = FillFromSeeds(pixels.data(), width, height);
      // The fill counts from the buffer's corner; the ring below needs the plane's coordinates.
      if (!result.IsEmpty()) result.Offset({bounds.top, bounds.left});
    }
  }
  // No seed took hold, so the plane must be cleared to keep its earlier contents from passing as
  // the mask.
  if (result.IsEmpty()) {
    plane->FillAll(0);
    return;
  }
  int32_t threshold = kSeed;
  if (antiAlias_) {
    // The ring of unfilled pixels beside the filled ones, across columns
    // and then along rows (so that it also takes the diagonal neighbours),
    // each counted by its similarity and raised by 128.
    LongRect ring = result;
    ring.Inset(-1, -1);
    ring = ring.Intersect(bounds);
    std::array<uint32_t, 256> histogram{};
    std::vector<uint8_t*> marked;
    for (const bool down : {true, false}) {
      // Pixels are collected first and raised after the scan. Raised at once, they would count as
      // filled for the next pixel, and the ring would spread further within the same pass.
      marked.clear();
      for (int32_t v = ring.top; v < ring.bottom; ++v)
        for (int32_t h = ring.left; h < ring.right; ++h) {
          uint8_t& p = at(v, h);
          if (p >= 128) continue;
          const bool beside = down ? (v > bounds.top && at(v - 1, h) >= 128) || (v + 1 < bounds.bottom && at(v + 1, h) >= 128)
                                   : (h > bounds.left && at(v, h - 1) >= 128) || (h + 1 < bounds.right && at(v, h + 1) >= 128);
          if (beside) marked.push_back(&p);
        }
      for (uint8_t* p : marked) {
        ++histogram[*p];
        *p = uint8_t(*p + 128);
      }
    }
    uint64_t count = 0, sum = 0;
    for (int k = 0; k < 256; ++k) {
      count += histogram[size_t(k)];
      sum += uint64_t(k) * histogram[size_t(k)];
    }
    // The rounded mean similarity of the ring; with an empty ring 64 leads to the lowest
    // threshold, 128.
    const int32_t mean = count == 0 ? 64 : int32_t((count / 2 + sum) / count);
    // Twice the mean puts an average ring pixel near half strength: with mean 100 the threshold is
    // 200, and the raised value 228 maps to 130. The floor of 128 drops pixels outside the ring,
    // and the limit of 254 keeps the divisor below from reaching zero.
    threshold = 2 * mean < 128 ? 128 : 2 * mean < 254 ? 2 * mean : 254;
  }
  // Stretches the values above the threshold to the full range, so 255 stays 255; the threshold
  // and everything under it become 0.
  uint8_t table[256];
  for (int32_t v = 0; v < 256; ++v)
    table[v] = v <= threshold ? 0 : uint8_t(((v - threshold) * 255 + (255 - threshold) / 2) / (255 - threshold));
  for (uint8_t& v : pixels) v = table[v];
  CopyPlaneRowsIn(*plane, bounds, pixels.data(), width);
}

// ---- The entry points ----

MaskSourceRef MagicWandAtPoint(TImageDocument* document, ChannelMaskBits channels, int16_t outlierPercent,
                               int16_t tolerance, bool antiAlias, bool connected, bool sampleMerged,
                               const LongRect& clickRect) {
  if (clickRect.IsEmpty()) RaiseFailure(kNoErr);
  WandMaskRef mask(new TWandMask);
  // Prepare comes before the region source is made, since rendering reads the finished tables. The
  // click has no seed plane, so its whole rectangle is the reference, apart from clear pixels
  // where transparency takes part.
  mask->Prepare(document, channels, PlaneRef(), clickRect, 0, outlierPercent, tolerance, antiAlias, sampleMerged);
  return MaskSourceRef(new TWandRegionSource(mask, document, antiAlias, connected, clickRect, PlaneRef(), 0));
}

MaskSourceRef SimilarSelectionFromSelection(TImageDocument* document, ChannelMaskBits channels,
                                            int16_t outlierPercent, int16_t tolerance, bool antiAlias,
                                            bool connected, bool sampleMerged) {
  if (!document->HasSelection()) RaiseFailure(kNoErr);
  LongRect area;
  PlaneRef selection;
  bool plain = false;
  document->GetSelectionAreaClipped(area, selection, plain);
  // Without the plane, the area rectangle alone supplies both the reference pixels and the seeds.
  if (plain) selection.Clear();
  // Normally a pixel must be selected by at least 128 to count; if the selection is reported
  // empty, any non-zero value will do. The same threshold goes to Prepare and to the region
  // source, so both judge the selection alike.
  const uint8_t threshold = document->SelectionIsEmpty() ? 0 : 127;
  WandMaskRef mask(new TWandMask);
  mask->Prepare(document, channels, selection, area, threshold, outlierPercent, tolerance, antiAlias, sampleMerged);
  return MaskSourceRef(
      new TWandRegionSource(mask, document, antiAlias, connected, area, selection, threshold));
}
