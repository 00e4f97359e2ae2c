#pragma once
// The five brush tools: pencil, paintbrush, smudge, sharpen and eraser. Each
// is a preference unit of its settings and starts a paint stroke from its
// press; the eraser has four modes (paintbrush, airbrush, pencil, block) and
// may erase to the saved version.
#include "editing/PaintTools.h"

class TPencilTool final : public TBrushTool {
 public:
  TPencilTool();
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
  void ReadSettings(TStreamReader* reader) override;
  void WriteSettings(TStreamWriter& writer) override;
  void Reset(bool refresh) override;

  bool AutoErase() const { return autoErase_; }
  void SetAutoErase(bool on);

 private:
  bool autoErase_ = false;
};

class TPaintbrushTool final : public TBrushTool {
 public:
  TPaintbrushTool();
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
  void Reset(bool refresh) override;
};

class TSmudgeTool final : public TBrushTool {
 public:
  TSmudgeTool();
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
  void ReadSettings(TStreamReader* reader) override;
  void WriteSettings(TStreamWriter& writer) override;
  void Reset(bool refresh) override;

  bool FingerPainting() const { return fingerPainting_; }
  void SetFingerPainting(bool on);
  bool SampleMerged() const { return sampleMerged_; }
  void SetSampleMerged(bool on);

 private:
  bool fingerPainting_ = false;
  bool sampleMerged_ = false;
};

class TSharpenTool final : public TBrushTool {
 public:
  TSharpenTool();
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
  void Reset(bool refresh) override;
};

class TEraserTool final : public TBrushTool {
 public:
  TEraserTool();
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
  TTool* ToolForKey(const ModifierState& modifiers) override;
  void SetCursor() override;
  int32_t GetBrushIndex() override;
  void SetOpacity(int16_t percent, bool refresh) override;
  BlendMode GetMode() override;
  void ReadSettings(TStreamReader* reader) override;
  void WriteSettings(TStreamWriter& writer) override;
  void Reset(bool refresh) override;

  // 1 paintbrush, 2 airbrush, 3 pencil, 4 block.
  int16_t EraserMode() const { return mode_; }
  // Switches the mode: into or out of mode 2 the strength and its stylus
  // flag come from the remembered ones of the new mode.
  void SetEraserMode(int16_t mode);
  bool EraseToSaved() const { return eraseToSaved_; }
  void SetEraseToSaved(bool on);
  bool EffectiveEraseToSaved() const { return effectiveToSaved_; }
  int16_t RememberedOpacity() const { return rememberedOpacity_; }
  int16_t RememberedStrength() const { return rememberedStrength_; }
  // The stylus flags remembered for the strength of mode 2 and the opacity
  // of the others.
  bool RememberedStylusOpacity() const { return rememberedStylusOpacity_; }
  bool RememberedStylusStrength() const { return rememberedStylusStrength_; }
  // The mode's remembered stylus flag takes the tool's current one.
  void KeepStylusFlag();

 private:
  void UpdateStrengthLabel();

  int16_t mode_ = 1;
  bool eraseToSaved_ = false;
  bool effectiveToSaved_ = false;
  bool rememberedStylusOpacity_ = true;
  int16_t rememberedOpacity_ = 100;
  bool rememberedStylusStrength_ = true;
  int16_t rememberedStrength_ = 50;
};

TPencilTool* GetPencilTool();
TPaintbrushTool* GetPaintbrushTool();
TSmudgeTool* GetSmudgeTool();
TSharpenTool* GetSharpenTool();
TEraserTool* GetEraserTool();
// Mode 1 -> 2 -> 3 -> 4 -> 1.
void CycleEraserMode();

// Puts the brush tools and the gradient in the tool shortcuts (at start-up).
void InstallBrushTools();
