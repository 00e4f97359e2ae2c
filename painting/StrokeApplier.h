#pragma once
// The stroke applier: the undoable image command of a paint stroke. It
// decides where the painter's work goes, keeps the pre-stroke tiles for
// undo, merges the painter's results into the target planes tile by tile
// while the stroke is drawn, pushes the changed areas to the screen in
// batches, and undoes and redoes the stroke by exchanging tiles. A continued
// stroke reuses the applier of the stroke before it; each stroke start
// empties the undo copies, so undo takes back the newest stroke.
//
// Two families (the target layer or image, and the floating selection) each
// paint in one of three ways: into a coverage plane composited with uniform
// paint planes (buffered), straight into the target planes (direct), or
// through source planes of the painter's own (composited).
#include <cstdint>

#include "imagedata/BlendMode.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/ImageMode.h"
#include "imagedata/commands/ImageCommand.h"
#include "imagedata/document/FloatImage.h"
#include "toolbox/LongRect.h"

class TPainter;
class TRasterView;
struct MouseSample;

class TStrokeApplier : public TImageCommand {
 public:
  enum class Way : uint8_t { kBuffered, kDirect, kComposited };

  ~TStrokeApplier() override;

  // Binds the painter (owned from now on), makes the planes; a failure frees
  // the painter and passes on.
  void Initialize(TRasterView* view, TPainter* painter, bool pressureStroke);

  void StrokeStartHook(const MouseSample& first);
  // At every stroke start, continued strokes too.
  void StartStroke();
  void BeginAt(LongPoint point, uint8_t pressure, bool scatter);
  void LineTo(LongPoint point, uint8_t pressure);
  // The painter's changed rectangle of one dab.
  void AddDab(const LongRect& rect);
  // The composite pass over the dabs laid since the last one.
  void FlushPending();
  void FlushDisplay();
  void FinishStroke();
  // Source pixels of the rectangle for neighbourhood painters.
  void PrepareRegion(const LongRect& rect);

  TPainter* Painter() const { return painter_; }
  // Frees the painter; the applier stays undoable but cannot be continued.
  void ReleasePainter();
  bool IsFresh() const { return fresh_; }
  void SetFresh(bool fresh) { fresh_ = fresh; }
  bool Defloated() const { return defloated_; }
  bool PaintsTransparency() const { return paintsTransparency_; }
  bool PressureStroke() const { return pressureStroke_; }
  ChannelMaskBits TargetMask() const { return targetMask_; }
  TRasterView* StrokeView() const { return view_; }
  void Rebind(TRasterView* view) { view_ = view; }
  bool UsableTransparency() const { return usableTransparency_; }
  const LongRect& ChangedRect() const { return changed_; }
  const LongRect& Area() const { return area_; }
  const PlaneRef& CoveragePlane() const { return coverage_; }
  const PlaneRef& SelectionMask() const { return selectionMask_; }
  const ChannelPlanes& TargetPlanes() const { return target_; }
  const ChannelPlanes& PaintPlanes() const { return paint_; }
  Way PaintingWay() const { return way_; }
  bool OnFloat() const { return onFloat_; }

 protected:
  TStrokeApplier(Way way, bool onFloat) : way_(way), onFloat_(onFloat) {}

  void DoImage() override;
  void UndoImage() override;
  void RedoImage() override;

 private:
  void PreparePlanes();
  void PrepareWayPlanes();
  void LayDab(const LongRect& r);
  // Makes sure the paint planes hold the pre-stroke pixels of the rectangle.
  void EnsureSourceCopy(const LongRect& rect);
  void CompositePending(const LongRect& r);
  // Brings the composite (or the float's blend) up to date over the rectangle.
  void Recomposite(const LongRect& r);
  void ExchangeFloatState();
  void ExchangeUndoTiles();

  Way way_;
  bool onFloat_;
  TPainter* painter_ = nullptr;
  bool fresh_ = true;
  bool defloated_ = false;
  bool paintsTransparency_ = false;
  bool pressureStroke_ = false;
  TRasterView* view_ = nullptr;
  ChannelMaskBits targetMask_ = 0;
  ChannelMaskBits painted_ = 0;
  bool usableTransparency_ = false;
  ChannelPlanes undo_;
  ChannelPlanes target_;
  ChannelPlanes paint_;
  PlaneRef coverage_;
  PlaneRef selectionMask_;
  PlaneRef sourceArea_;
  LongRect area_;
  LongRect paintBounds_;
  LongRect changed_;
  LongRect pendingUndo_;
  LongRect pendingDisplay_;
  int32_t undoFlushArea_ = 0;
  int32_t displayFlushArea_ = 0;
  uint32_t lastDisplayFlush_ = 0;
  // Composite parameters of the stroke.
  BlendMode mode_ = kBlendNormal;
  uint8_t opacity_ = 255;
  bool optionFlag_ = false;
  ImageMode imageMode_ = kModeRGB;
  int16_t layerChannels_ = 0;
  int16_t seedV_ = 0, seedH_ = 0;
  bool needsSourceCopy_ = false;
  LongRect copiedSource_;
  // The floating selection held aside while the layer under it is painted.
  FloatImageRef floatHolder_;
  ChannelPlanes floatBackup_;
};

// The layer family: paints the target channels of the current layer (or of
// the image without layers), with its transparency when it may change.
class TLayerStrokeApplier : public TStrokeApplier {
 protected:
  explicit TLayerStrokeApplier(Way way) : TStrokeApplier(way, false) {}
};
class TBufferedStrokeApplier final : public TLayerStrokeApplier {
 public:
  TBufferedStrokeApplier() : TLayerStrokeApplier(Way::kBuffered) {}
};
class TDirectStrokeApplier final : public TLayerStrokeApplier {
 public:
  TDirectStrokeApplier() : TLayerStrokeApplier(Way::kDirect) {}
};
class TCompositedStrokeApplier final : public TLayerStrokeApplier {
 public:
  TCompositedStrokeApplier() : TLayerStrokeApplier(Way::kComposited) {}
};

// The float family: paints the floating selection's planes and blends the
// float into its target again.
class TFloatStrokeApplier : public TStrokeApplier {
 protected:
  explicit TFloatStrokeApplier(Way way) : TStrokeApplier(way, true) {}
};
class TBufferedFloatStrokeApplier final : public TFloatStrokeApplier {
 public:
  TBufferedFloatStrokeApplier() : TFloatStrokeApplier(Way::kBuffered) {}
};
class TDirectFloatStrokeApplier final : public TFloatStrokeApplier {
 public:
  TDirectFloatStrokeApplier() : TFloatStrokeApplier(Way::kDirect) {}
};
class TCompositedFloatStrokeApplier final : public TFloatStrokeApplier {
 public:
  TCompositedFloatStrokeApplier() : TFloatStrokeApplier(Way::kComposited) {}
};

// A new applier of the class the painter and the document call for, bound to
// the painter and prepared; a failure frees the painter.
TStrokeApplier* ChooseStrokeApplier(TRasterView* view, TPainter* painter, bool pressureStroke);
