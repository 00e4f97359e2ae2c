#pragma once
// The paint bucket: a click fills the region of similar colour around it in
// the paint settings, with the bucket's tolerance, anti-aliasing and sampling
// of all layers.
#include <cstdint>

#include "editing/PaintTools.h"

class TBucketTool : public TPaintModeTool {
 public:
  TBucketTool();

  // Fills the region around the press (until the fill is part of the
  // program, the press says it is not available).
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
  void ReadSettings(TStreamReader* reader) override;
  void WriteSettings(TStreamWriter& writer) override;
  void Reset(bool refresh) override;

  int16_t Tolerance() const { return tolerance_; }
  void SetTolerance(int16_t tolerance) { tolerance_ = tolerance; }
  bool AntiAliased() const { return antiAliased_; }
  void SetAntiAliased(bool on) { antiAliased_ = on; }
  // Not kept in the preferences: every run starts with the foreground colour.
  bool FillWithPattern() const { return fillWithPattern_; }
  void SetFillWithPattern(bool on) { fillWithPattern_ = on; }
  bool SampleMerged() const { return sampleMerged_; }
  void SetSampleMerged(bool on) { sampleMerged_ = on; }

 private:
  int16_t tolerance_ = 32;
  bool antiAliased_ = true;
  bool fillWithPattern_ = false;
  bool sampleMerged_ = false;
};

// The paint bucket of the program (made on first use).
TBucketTool* GetBucketTool();
