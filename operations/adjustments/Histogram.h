#pragma once
// Histograms: for a document view, how many pixels of the selected area
// have each of the 256 levels, per channel and optionally for luminosity;
// the bar heights of one histogram for a graph, and its statistics. The
// measurement behind levels, automatic levels, equalize, brightness and
// contrast, the threshold dialog and the Histogram dialog.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagedata/ChannelMasks.h"

class TView;

// Slots of 256 signed 32-bit counts; slot k starts at 256 x k. Room for a
// luminosity slot, 26 channels and two more for the colour table of an
// indexed image.
inline constexpr int kHistogramSlots = 29;
using HistogramCounts = std::vector<int32_t>;
inline HistogramCounts NewHistogramCounts() { return HistogramCounts(size_t(kHistogramSlots) * 256, 0); }
inline const int32_t* HistogramSlot(const HistogramCounts& counts, int slot) { return counts.data() + 256 * slot; }
inline int32_t* HistogramSlot(HistogramCounts& counts, int slot) { return counts.data() + 256 * slot; }

// What a histogram of the channels of a mode will hold.
struct HistogramPlan {
  bool luminosity = false;  // slot 0 counts luminosity
  bool indexed = false;     // slots 0..3: luminosity, red, green, blue through the colour table
  bool sum = false;         // slot 0 sums the channel slots
  // The channel histograms start at slot 1.
  bool FirstSlotTaken() const { return luminosity || indexed || sum; }
  bool SlotZeroIsLuminosity() const { return luminosity || indexed; }
};
// Luminosity (or the colour table) stands in for the composite of an
// indexed, RGB or CMYK image whose composite channels are all asked for;
// preferring luminosity overrides the wish for a sum.
HistogramPlan PlanHistogram(ImageMode mode, ChannelMaskBits mask, bool preferLuminosity, bool sum);

// Counts the channels of the mask over the view's document: its composite
// channels (brought up to date tile by tile) or its target channels, over
// the selection's bounds (pixels selected more than half) or the whole
// image, leaving out fully transparent pixels of a layer. The channel
// histograms follow in channel order from the first free slot. Answers
// whether slot 0 is the luminosity. Raises on cancel or failure.
bool ComputeHistogram(TView* view, HistogramCounts& counts, ChannelMaskBits mask, bool preferLuminosity, bool sum,
                      bool composite);

// The 256 bar heights of a graph `height` pixels high: a bin much higher
// than 4 times the average non-empty bin is clipped at full height, and
// every non-empty level shows at least one pixel.
std::array<int16_t, 256> HistogramBarHeights(const int32_t* counts, int16_t height);

// Mean, standard deviation (in hundredths, rounded half away from zero) and
// median of one histogram; each is absent (-1) where it has no meaning.
struct HistogramStatistics {
  int64_t pixels = 0;
  int64_t mean100 = -1;       // pixels > 0
  int64_t deviation100 = -1;  // pixels > 1
  int16_t median = -1;        // pixels > 0
};
HistogramStatistics ComputeHistogramStatistics(const int32_t* counts);
// The counts of levels first..last summed.
int64_t HistogramRangeCount(const int32_t* counts, int16_t first, int16_t last);
// part of the whole in hundredths of a percent (-1 when the whole is 0).
int32_t HistogramPercentile(int64_t part, int64_t whole);
