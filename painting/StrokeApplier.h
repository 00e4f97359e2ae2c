#pragma once
// The stroke applier: the undoable image command of a paint stroke. It
// keeps the pre-stroke tiles for undo, lets the painter lay each dab into
// the stroke's coverage and the target planes, pushes the changed areas to
// the screen in batches, and undoes and redoes the stroke by exchanging
// tiles. A continued stroke reuses the applier of the stroke before it; each
// stroke start empties the undo copies, so undo takes back the newest stroke.
//
// This form paints straight into the target planes of the current layer (or
// the image) inside the selection's rectangle, at the painter's full
// strength.
#include <cstdint>

#include "imagedata/ChannelPlanes.h"
#include "imagedata/commands/ImageCommand.h"
#include "toolbox/LongRect.h"

class TPainter;
class TRasterView;
struct MouseSample;

class TStrokeApplier : public TImageCommand {
 public:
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
  void FlushPending();
  void FlushDisplay();
  void FinishStroke();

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
  const PlaneRef& CoveragePlane() const { return coverage_; }
  const ChannelPlanes& TargetPlanes() const { return target_; }

 protected:
  void DoImage() override;
  void UndoImage() override;
  void RedoImage() override;

 private:
  void PreparePlanes();
  void ExchangeUndoTiles();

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
  PlaneRef coverage_;
  LongRect area_;
  LongRect paintBounds_;
  LongRect changed_;
  LongRect pendingDisplay_;
  int32_t displayFlushArea_ = 0;
  uint32_t lastDisplayFlush_ = 0;
};

// A new applier bound to the painter; a failure frees the painter.
TStrokeApplier* ChooseStrokeApplier(TRasterView* view, TPainter* painter, bool pressureStroke);
