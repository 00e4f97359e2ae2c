#pragma once
// The retouching painters: sharpen and smudge lay no colour of their own.
// Each dab moves the pixels under the brush toward values computed from the
// image itself (a sharpened copy, or the colour carried from the previous
// dab), kept per painted channel in result planes of the painting buffer.
#include <array>

#include "painting/BrushPainters.h"

// The stroke globals the sharpen and smudge tools set before a stroke.
void SetRetouchSampleMerged(bool on);
void SetSmudgeFingerPainting(bool on);

class TChannelBufferPainter : public TStrokePainter {
 public:
  void Initialize(const PainterSetup& setup) override;
  bool UsesStrokeBuffer() override { return false; }
  void PrepareStroke() override;
  int16_t ExtraPlaneCount() override { return channelCount_; }
  // Each channel moves toward its own result plane through the dab's mask.
  void LayDabInChannels(const ChannelPlanes& planes, const LongRect& piece) override;

  int16_t ChannelCount() const { return channelCount_; }
  int16_t ResultBase() const { return resultBase_; }

 protected:
  // The result plane of a painted channel (-1: not painted).
  int16_t ResultIndex(int16_t channel) const;
  void SetResultBase(int16_t plane) { resultBase_ = plane; }
  // The painted channels in result-plane order (the transparency last).
  const std::array<int16_t, kChannelSlotCount>& Channels() const { return channels_; }

 private:
  std::array<int16_t, kChannelSlotCount> channels_{};
  int16_t channelCount_ = 0;
  int16_t resultBase_ = 0;
};

// Reads the source pixels around each dab through the applier.
class TNeighbourhoodPainter : public TChannelBufferPainter {
 public:
  void Initialize(const PainterSetup& setup) override;
  BlendMode GetBlendMode() override;
  bool PaintsTransparency() override { return paintsTransparency_; }
  bool UsesMergedSource() override { return sampleMerged_; }
  // Copies the source of the piece into the result planes at its place in
  // the dab rectangle.
  void ReadSourceTile(const ChannelPlanes& source, const LongRect& tile, const LongRect& piece) override;

 private:
  bool paintsTransparency_ = false;
  bool sampleMerged_ = false;
};

class TSharpenPainter : public TNeighbourhoodPainter {
 public:
  LongRect GetExtraMargin() override { return {-1, -1, 1, 1}; }
  void LayDab(LongPoint unitPoint, uint8_t pressure) override;

 private:
  // The 3 x 3 sharpening of the result planes over the dab.
  void FilterDab();
};

class TSmudgePainter : public TNeighbourhoodPainter {
 public:
  void Initialize(const PainterSetup& setup) override;
  bool IsStrengthTool() override { return false; }
  int32_t GetSpacing32() override { return 32; }
  int16_t ExtraPlaneCount() override { return int16_t(2 * ChannelCount()); }
  void PrepareStroke() override;
  void LayDab(LongPoint unitPoint, uint8_t pressure) override;

 private:
  int16_t Bank(int index) const { return int16_t(FirstFreePlane() + index * ChannelCount()); }

  uint8_t strength_ = 255;
  bool finger_ = false;
  int carried_ = 0;     // the bank holding the carried colour
  LongRect carryArea_;  // in dab coordinates
};

TPainter* NewSharpenPainter(const PainterSetup& setup);
TPainter* NewSmudgePainter(const PainterSetup& setup);
