#pragma once
// The gradient tool: a drag from the start to the end point of a gradient
// in the shared gradient settings, with the tool's painting settings.
#include "painting/Gradient.h"
#include "editing/MouseTracker.h"
#include "editing/PaintTools.h"
#include "editing/SelectionShapes.h"

class TArrowLineShape;

class TGradientTool final : public TPaintModeTool {
 public:
  TGradientTool();
  void MouseDown(TRasterView* view, const EventRecord* event, void* data) override;
  // After the painting settings: kind, shape, midpoint, offset, dither
  // (16-bit each), clamped to their ranges when read.
  void ReadSettings(TStreamReader* reader) override;
  void WriteSettings(TStreamWriter& writer) override;
  void Reset(bool refresh) override;
};

TGradientTool* GetGradientTool();

class TGradientTracker final : public TDragTracker {
 public:
  void Start(TRasterView* view, const EventRecord& event, const BlendState& state);
  TMouseTracker* TrackBegin(MouseSample& s) override;
  TMouseTracker* TrackMove(MouseSample& a, MouseSample& p, MouseSample& s, bool moved) override;
  TMouseTracker* TrackRelease(MouseSample& a, MouseSample& p) override;
  void BeginFeedback(MouseSample& a) override;
  void EndFeedback() override;

 private:
  TRef<TArrowLineShape> line_;
  LongPoint start_, current_;
  BlendState state_;
};
