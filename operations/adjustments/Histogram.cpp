/*
 * Counts how often each of 256 levels occurs in the chosen channels of a document and derives bar
 * heights and statistics from the counts. PlanHistogram decides what slot 0 means;
 * ComputeHistogram then walks the area tile by tile, builds a weight for each pixel from selection
 * and transparency, and adds to the slots through CountSamples and CountLuminosity. Indexed images
 * are counted by index first and spread over the colour table afterwards. The remaining functions
 * need only one finished slot of 256 counts and touch no document.
 */
#include "operations/adjustments/Histogram.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "imagedata/TileIterator.h"
#include "imagedata/TileLock.h"
#include "imagedata/commands/ImageCommand.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/BlendArithmetic.h"
#include "pixels/ConversionTables.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

constexpr uint16_t kApplicationStrings = 1002;
constexpr uint16_t kOneHistogramTitle = 79;
constexpr uint16_t kHistogramsTitle = 80;
// With a selection, pixels count where it is above this (more than half).
constexpr int kSelectedThreshold = 127;

// The cast truncates toward zero, so adding half with the sign of the value rounds halves away
// from zero: 2.5 becomes 3 and -2.5 becomes -3.
int64_t RoundAway(double v) { return int64_t(v < 0 ? v - 0.5 : v + 0.5); }

// One piece of counting: rows x columns samples `step` bytes apart, each
// counted where its weight (when there is one) is above the threshold.
struct Samples {
  const uint8_t* pixels;
  int32_t rowBytes;
  int step;
};
struct Weights {
  const uint8_t* bytes = nullptr;  // none: every pixel counts
  int32_t rowBytes = 0;
  int threshold = 0;
};

void CountSamples(int32_t* counts, const Samples& s, const Weights& w, int16_t rows, int16_t columns) {
  // The quick path needs adjacent one-byte samples and no weights; all other input takes the plain
  // loop further down.
  if (w.bytes == nullptr && s.step == 1) {
    // Four partial histograms keep successive equal samples from waiting
    // on each other's increments.
    uint32_t part[4][256] = {};
    for (int16_t y = 0; y < rows; ++y) {
      const uint8_t* p = s.pixels + ptrdiff_t(y) * s.rowBytes;
      int16_t x = 0;
      for (; x + 4 <= columns; x += 4) {
        ++part[0][p[x]];
        ++part[1][p[x + 1]];
        ++part[2][p[x + 2]];
        ++part[3][p[x + 3]];
      }
      // Columns left over after the groups of four go to the first partial histogram: a row of 10
      // has two groups and two single samples.
      for (; x < columns; ++x) ++part[0][p[x]];
    }
    // Adds to the slot instead of replacing it, because the function is called once for every
    // piece of the area.
    for (int i = 0; i < 256; ++i) counts[i] += int32_t(part[0][i] + part[1][i] + part[2][i] + part[3][i]);
    return;
  }
  for (int16_t y = 0; y < rows; ++y) {
    const uint8_t* p = s.pixels + ptrdiff_t(y) * s.rowBytes;
    const uint8_t* m = w.bytes != nullptr ? w.bytes + ptrdiff_t(y) * w.rowBytes : nullptr;
    for (int16_t x = 0; x < columns; ++x)
      if (m == nullptr || m[x] > w.threshold) ++counts[p[ptrdiff_t(x) * s.step]];
  }
}

// RGB luminosity through the RGB-to-gray weight tables; with a fourth
// plane (CMYK) the weighted sum times that channel.
void CountLuminosity(int32_t* counts, const uint8_t* const* p, int32_t rowBytes, bool fourth, const Weights& w,
                     int16_t rows, int16_t columns) {
  for (int16_t y = 0; y < rows; ++y) {
    const ptrdiff_t o = ptrdiff_t(y) * rowBytes;
    const uint8_t* m = w.bytes != nullptr ? w.bytes + ptrdiff_t(y) * w.rowBytes : nullptr;
    for (int16_t x = 0; x < columns; ++x) {
      if (m != nullptr && m[x] <= w.threshold) continue;
      int l = LumaGray(p[0][o + x], p[1][o + x], p[2][o + x]);
      if (fourth) l = blend::Mul1(l, p[3][o + x]);
      ++counts[l];
    }
  }
}

}  // namespace

HistogramPlan PlanHistogram(ImageMode mode, ChannelMaskBits mask, bool preferLuminosity, bool sum) {
  const ChannelMaskBits composite = ModeCompositeMask(mode);
  const bool eligible =
      (mode == kModeIndexed || mode == kModeRGB || mode == kModeCMYK) && (mask & composite) == composite;
  HistogramPlan plan;
  // An RGB image with its full composite in the mask gets luminosity if that is preferred or if no
  // sum is wanted. With a sum wanted and luminosity not preferred it gets the sum. A Lab image
  // never qualifies for luminosity and gets the sum exactly when asked.
  plan.sum = sum && !(eligible && preferLuminosity);
  plan.luminosity = eligible && !plan.sum;
  plan.indexed = eligible && mode == kModeIndexed;
  return plan;
}

bool ComputeHistogram(TView* view, HistogramCounts& counts, ChannelMaskBits mask, bool preferLuminosity, bool sum,
                      bool composite) {
  PollEventsAndCheckCancel(true);
  TImageDocument* document = ImageDocumentOfView(view);
  const ImageMode mode = document->Mode();
  const HistogramPlan plan = PlanHistogram(mode, mask, preferLuminosity, sum);
  // Bits beyond the channel slots must go before counting, or n would include channels to which
  // the loop below gives no slot.
  mask &= FirstChannelsMask(kChannelSlotCount);
  const int16_t n = CountBits(mask);
  const int first = plan.FirstSlotTaken() ? 1 : 0;
  const bool single = (n == 1 && !plan.luminosity) || (n == 0 && plan.luminosity);
  TProgressTask task(kApplicationStrings, single ? kOneHistogramTitle : kHistogramsTitle);
  counts.assign(size_t(kHistogramSlots) * 256, 0);

  ChannelPlanes planes;
  if (composite)
    document->GetCompositeChannelRefs(planes);
  else
    document->GetTargetChannelRefs(planes);
  LongRect area = document->BoundsRef();
  PlaneRef selection;
  if (document->HasSelection()) {
    bool full = false;
    document->GetSelectionAreaClipped(area, selection, full);
    // A selection that covers everything is treated as none, which spares the weights and lets
    // one-byte planes without transparency take the quick path.
    if (full) selection.Clear();
  }
  area = area.Intersect(document->BoundsRef());

  // The requested channels with planes, each with its slot.
  struct Counted {
    int16_t channel;
    int slot;
  };
  std::vector<Counted> counted;
  int slot = first;
  for (int16_t c = 0; c < kChannelSlotCount; ++c) {
    if (!ChannelInMask(c, mask)) continue;
    // A requested channel without a plane still uses up its slot and stays at zero. Slot numbers
    // thus depend on the mask alone, which callers need in order to find a channel again.
    if (planes[c]) counted.push_back({c, slot});
    ++slot;
  }
  const int16_t lumaChannels = mode == kModeCMYK ? 4 : 3;
  // An indexed image's luminosity comes from its colour table afterwards.
  bool luminosity = plan.luminosity && !plan.indexed;
  // Luminosity needs each of its colour planes; if one is absent, slot 0 is not counted from
  // pixels.
  for (int16_t c = 0; c < lumaChannels && luminosity; ++c) luminosity = bool(planes[c]);
  // One plane supplies the tiles for the whole walk. With neither luminosity nor a counted channel
  // there is no such plane, and the counts stay zero.
  const int16_t walkChannel = luminosity ? int16_t(0) : (counted.empty() ? kNoChannelIndex : counted[0].channel);

  if (walkChannel != kNoChannelIndex && !area.IsEmpty()) {
    const PlaneRef& transparency = planes[kTransparencySlot];
    const int16_t layerChannels = document->LayerChannelCount();
    // A selected pixel counts from value 128 up. Without a selection only transparency can give a
    // weight, and there any value above 0 is enough.
    const int threshold = selection ? kSelectedThreshold : 0;
    std::vector<uint8_t> weightBuffer;
    TTileIterator tiles;
    tiles.InitOnPlane(planes[walkChannel].Get(), area, true);
    TilePiece tile;
    while (tiles.Next(tile)) {
      // Composite pixels have to be brought up to date for this tile before the locks below read
      // them.
      if (composite) document->PrepareCompositeRect(tile.rect);
      TTileIterator pieces;
      // Each tile is split again along the selection plane, so that a single lock on each plane
      // can serve a whole piece.
      pieces.InitOnPlane(selection ? selection.Get() : nullptr, tile.rect, false);
      TilePiece piece;
      while (pieces.Next(piece)) {
        PollEventsAndCheckCancel(true);
        const int32_t v = piece.rect.top, h = piece.rect.left;
        // The selection alone (extra channels), and with the layer's
        // transparency (layer channels and luminosity).
        Weights bySelection;
        std::optional<TTileReadLock> selectionLock;
        if (selection) {
          selectionLock.emplace(selection, v, h);
          bySelection = {selectionLock->Pixels(), selectionLock->RowStride(), threshold};
        }
        Weights byLayer = bySelection;
        std::optional<TTileReadLock> transparencyLock;
        if (transparency) {
          transparencyLock.emplace(transparency, v, h);
          const uint8_t* t = transparencyLock->Pixels();
          const int32_t tRowBytes = transparencyLock->RowStride();
          if (!selection) {
            // Without a selection the transparency bytes serve directly as weights, so no buffer
            // has to be filled.
            byLayer = {t, tRowBytes, 0};
          } else {
            weightBuffer.resize(size_t(piece.rows) * size_t(piece.columns));
            for (int16_t y = 0; y < piece.rows; ++y)
              for (int16_t x = 0; x < piece.columns; ++x) {
                const uint8_t s = bySelection.bytes[ptrdiff_t(y) * bySelection.rowBytes + x];
                // Any nonzero transparency enters as 255, so a half transparent pixel is judged by
                // its selection value alone, and a fully transparent one drops out.
                weightBuffer[size_t(y) * size_t(piece.columns) + size_t(x)] =
                    uint8_t(blend::Mul1(s, t[ptrdiff_t(y) * tRowBytes + x] != 0 ? 255 : 0));
              }
            byLayer = {weightBuffer.data(), piece.columns, threshold};
          }
        }
        if (luminosity) {
          std::optional<TTileReadLock> locks[4];
          const uint8_t* p[4] = {};
          for (int16_t c = 0; c < lumaChannels; ++c) {
            locks[c].emplace(planes[c], v, h);
            p[c] = locks[c]->Pixels();
          }
          // The row stride of the first plane is used for all of them, so the colour planes must
          // share one layout.
          CountLuminosity(HistogramSlot(counts, 0), p, locks[0]->RowStride(), lumaChannels == 4, byLayer, piece.rows,
                          piece.columns);
        }
        for (const Counted& c : counted) {
          TTileReadLock lock(planes[c.channel], v, h);
          const bool wide = planes[c.channel]->Depth() == 16;
          // 16-bit samples (high byte first) count their high byte, every
          // pixel of the area.
          const Weights w = wide ? Weights{} : c.channel < layerChannels ? byLayer : bySelection;
          CountSamples(HistogramSlot(counts, c.slot), {lock.Pixels(), lock.RowStride(), wide ? 2 : 1}, w, piece.rows,
                       piece.columns);
        }
      }
    }
  }

  int channelSlots = n;
  if (plan.indexed) {
    // The index histogram becomes red, green and blue through the colour
    // table, and luminosity; the other channels move up by two.
    std::vector<int32_t> index(HistogramSlot(counts, 1), HistogramSlot(counts, 1) + 256);
    // Copies from the highest slot down, because each target lies two slots higher and would
    // otherwise overwrite a slot not yet moved. With n = 4, slot 4 goes to 6, 3 to 5 and 2 to 4;
    // then slots 0 to 3 are cleared for the new counts.
    for (int s = n; s >= 2; --s) std::copy_n(HistogramSlot(counts, s), 256, HistogramSlot(counts, s + 2));
    std::fill_n(counts.begin(), 4 * 256, 0);
    const auto& table = document->ColorTable();
    for (int i = 0; i < 256; ++i) {
      const int32_t c = index[size_t(i)];
      // The colour table is stored as 256 reds, then 256 greens, then 256 blues. Entries that
      // share a level add up in the same bin.
      const uint8_t r = table[size_t(i)], g = table[256 + size_t(i)], b = table[512 + size_t(i)];
      HistogramSlot(counts, 1)[r] += c;
      HistogramSlot(counts, 2)[g] += c;
      HistogramSlot(counts, 3)[b] += c;
      HistogramSlot(counts, 0)[LumaGray(r, g, b)] += c;
    }
    channelSlots = n + 2;
  }
  if (plan.sum) {
    int32_t* total = HistogramSlot(counts, 0);
    std::fill_n(total, 256, 0);
    for (int s = 1; s <= channelSlots; ++s)
      for (int i = 0; i < 256; ++i) total[i] += HistogramSlot(counts, s)[i];
  }
  return plan.SlotZeroIsLuminosity();
}

std::array<int16_t, 256> HistogramBarHeights(const int32_t* counts, int16_t height) {
  std::array<int16_t, 256> bars{};
  int64_t total = 0, peak = 0;
  int used = 0;
  for (int i = 0; i < 256; ++i) {
    total += counts[i];
    used += counts[i] > 0 ? 1 : 0;
    peak = std::max<int64_t>(peak, counts[i]);
  }
  if (used == 0) return bars;
  // Ten non-empty levels with 1000 pixels and a peak of 600 give a cap of 400. At height 100 the
  // peak is clipped to 100, a count of 100 becomes 25, and a count of 1 rounds to 0 and is raised
  // to 1. The cap cannot be 0 here, since at least one level is non-empty.
  const int64_t cap = std::min<int64_t>(RoundAway(4.0 * double(total) / used), peak);
  for (int i = 0; i < 256; ++i) {
    if (counts[i] <= 0) continue;
    const int64_t scaled = RoundAway(double(counts[i]) / double(cap) * height);
    bars[size_t(i)] = counts[i] > cap ? height : int16_t(std::max<int64_t>(1, scaled));
  }
  return bars;
}

HistogramStatistics ComputeHistogramStatistics(const int32_t* counts) {
  HistogramStatistics s;
  double s1 = 0, s2 = 0;
  for (int v = 0; v < 256; ++v) {
    s.pixels += counts[v];
    s1 += double(v) * counts[v];
    s2 += double(v) * v * counts[v];
  }
  const double n = double(s.pixels);
  if (s.pixels > 0) {
    s.mean100 = RoundAway(s1 / n * 100.0);
    // Rounding up picks the lower middle pixel of an even count: the 2nd of 4, the 3rd of 5.
    const int64_t half = (s.pixels + 1) / 2;
    int64_t running = 0;
    for (int16_t v = 0; v < 256; ++v) {
      running += counts[v];
      if (running >= half) {
        s.median = v;
        break;
      }
    }
  }
  // The divisor is n - 1, hence the need for two pixels. Rounding errors could push the variance
  // of a flat area slightly below zero, which the square root must not see. One pixel at 0 and one
  // at 255 give a mean of 12750 and a deviation of 18031.
  if (s.pixels > 1) s.deviation100 = RoundAway(std::sqrt(std::max(0.0, (s2 - s1 * s1 / n) / (n - 1))) * 100.0);
  return s;
}

int64_t HistogramRangeCount(const int32_t* counts, int16_t first, int16_t last) {
  int64_t sum = 0;
  // Bounds outside 0 to 255 are cut to the table, and a first level above the last gives 0.
  for (int16_t v = std::max<int16_t>(first, 0); v <= std::min<int16_t>(last, 255); ++v) sum += counts[v];
  return sum;
}

int32_t HistogramPercentile(int64_t part, int64_t whole) {
  // A part of 1 in a whole of 3 gives 3333, that is 33.33 percent.
  return whole == 0 ? -1 : int32_t(RoundAway(10000.0 * double(part) / double(whole)));
}
