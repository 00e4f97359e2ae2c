#pragma once
// The colour wand's engine. A wand mask samples reference pixels (the
// clicked ones, or the selected ones) into histograms of the image's
// features, turns each histogram into a similarity table with a tolerance,
// and gives every pixel a similarity from 0 (not similar) to 127 (fully
// similar). A wand region source renders a selection from that: every
// fully similar pixel, or the 4-connected region of fully similar pixels
// reached from seeds, with hard or anti-aliased edges.
#include <array>
#include <cstdint>
#include <vector>

#include "imagedata/ChannelPlanes.h"
#include "imagedata/commands/MaskSource.h"

class TImageDocument;

// Wand plane values.
inline constexpr uint8_t kFullySimilar = 127;
inline constexpr uint8_t kSeed = 254;
inline constexpr uint8_t kFilled = 255;

// A 256-entry similarity table from a histogram: the range of the values
// present (less the outlier share at each end, 16.16) widened by the
// tolerance is 127; with anti-aliasing the values up to `width` levels
// beyond fall off linearly, else they are 0.
void RangeTable(const std::array<uint32_t, 256>& histogram, int32_t outlierFraction, int16_t tolerance,
                int16_t width, bool antiAlias, uint8_t table[256]);

class TWandMask final : public TRefCounted {
 public:
  // Samples the pixels of `rect`: with a seed plane those whose seed value
  // (times the transparency, for the features) is above the threshold.
  // No channel to compare raises the silent failure.
  void Prepare(TImageDocument* document, ChannelMaskBits channels, const PlaneRef& seedPlane, const LongRect& rect,
               uint8_t sampleThreshold, int16_t outlierPercent, int16_t tolerance, bool antiAlias,
               bool sampleMerged);
  // The similarity of every pixel of the rectangle, row by row.
  void Compute(const LongRect& rect, uint8_t* out, int32_t rowBytes) const;
  // The same into a plane.
  void ComputeAll(const PlaneRef& plane, const LongRect& rect) const;

  ChannelMaskBits Channels() const { return channels_; }
  const uint8_t* FeatureTable(int index) const { return featureTables_[size_t(index)].data(); }
  const uint8_t* ChannelTable(int16_t channel) const { return channelTables_[size_t(channel)].data(); }

 private:
  void FetchPlanes();
  void ChooseSamplePlanes();
  void Sample(const PlaneRef& seedPlane, const LongRect& rect, uint8_t sampleThreshold);
  // The features of one pixel from its sample values.
  void Features(const uint8_t* samples, uint8_t features[6]) const;
  uint8_t FeatureSimilarity(const uint8_t* samples) const;

  TImageDocument* document_ = nullptr;
  ImageMode mode_ = 0;
  ChannelMaskBits channels_ = 0;
  bool sampleMerged_ = false;
  bool antiAlias_ = false;
  int32_t outlierFraction_ = 0;
  int16_t tolerance_ = 0;
  ChannelPlanes planes_;
  // Channel indices of the sample planes (the fourth is CMYK's black), -1
  // when unused.
  std::array<int16_t, 4> samples_{-1, -1, -1, -1};
  int sampleCount_ = 0;
  bool transparencyOnly_ = false;
  // Held apart from the object, which the object allocator keeps small.
  std::vector<std::array<uint32_t, 256>> featureHistograms_ = std::vector<std::array<uint32_t, 256>>(6);
  std::vector<std::array<uint32_t, 256>> channelHistograms_ =
      std::vector<std::array<uint32_t, 256>>(kChannelSlotCount);
  std::vector<std::array<uint8_t, 256>> featureTables_ = std::vector<std::array<uint8_t, 256>>(6);
  std::vector<std::array<uint8_t, 256>> channelTables_ = std::vector<std::array<uint8_t, 256>>(kChannelSlotCount);
  std::vector<uint8_t> indexTable_ = std::vector<uint8_t>(256);
};
using WandMaskRef = TRef<TWandMask>;

class TWandRegionSource final : public TMaskSource {
 public:
  TWandRegionSource(const WandMaskRef& mask, TImageDocument* document, bool antiAlias, bool connected,
                    const LongRect& seedRect, const PlaneRef& seedPlane, uint8_t seedThreshold)
      : mask_(mask),
        document_(document),
        antiAlias_(antiAlias),
        connected_(connected),
        seedRect_(seedRect),
        seedPlane_(seedPlane),
        seedThreshold_(seedThreshold) {}
  // The document's bounds.
  void GetMaskBounds(LongRect& rect) const override;
  void RenderMaskInto(const PlaneRef& plane) const override;

 private:
  WandMaskRef mask_;
  TImageDocument* document_;
  bool antiAlias_;
  bool connected_;
  LongRect seedRect_;
  PlaneRef seedPlane_;
  uint8_t seedThreshold_;
};

// The 4-connected regions of fully similar pixels (127) holding a seed
// (254) become 255, span by span; seeds that reach nothing become 127.
// Answers the bounds of the filled pixels (offsets in the buffer).
LongRect FillFromSeeds(uint8_t* pixels, int32_t width, int32_t height);

// The source for a click: the pixels of the click rectangle are the
// reference, and the region connected to it (or, not connected, every
// similar pixel) is selected. An empty click rectangle raises the silent
// failure.
MaskSourceRef MagicWandAtPoint(TImageDocument* document, ChannelMaskBits channels, int16_t outlierPercent,
                               int16_t tolerance, bool antiAlias, bool connected, bool sampleMerged,
                               const LongRect& clickRect);
// The source for Grow (connected) and Similar: the selected pixels are the
// reference and the seeds. No selection raises the silent failure.
MaskSourceRef SimilarSelectionFromSelection(TImageDocument* document, ChannelMaskBits channels,
                                            int16_t outlierPercent, int16_t tolerance, bool antiAlias,
                                            bool connected, bool sampleMerged);
