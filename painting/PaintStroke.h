#pragma once
// The paint stroke: one press-drag-release over an image view turned into
// brush dabs along the path and one undoable command. Every brush tool
// starts its stroke through RunPaintStroke; a stroke that follows the
// previous one with the same tool, target and document continues its
// painter and applier (a Shift-click then draws a straight line from the
// previous end point), and undo takes back only the newest stroke.
#include <cstdint>

#include "painting/BrushPainters.h"
#include "editing/MouseTracker.h"

class TStrokeApplier;
class TTool;

class TStrokeTracker : public TMouseTracker {
 public:
  ~TStrokeTracker() override;
  void Initialize(TRasterView* view, const MouseSample& first, TStrokeApplier* applier, bool pressureStroke,
                  int16_t repeatInterval);

  void ConstrainMove(MouseSample& a, MouseSample& p, MouseSample& s, bool& moved) override;
  TMouseTracker* TrackBegin(MouseSample& s) override;
  TMouseTracker* TrackMove(MouseSample& a, MouseSample& p, MouseSample& s, bool moved) override;
  TMouseTracker* TrackRelease(MouseSample& a, MouseSample& p) override;

  TStrokeApplier* Applier() const { return applier_; }
  bool LockHorizontal() const { return lockHorizontal_; }
  bool LockVertical() const { return lockVertical_; }

 private:
  uint8_t PressureOf(const MouseSample& s) const;

  TStrokeApplier* applier_ = nullptr;
  bool pressureStroke_ = false;
  bool spacedPainter_ = false;
  int16_t repeatInterval_ = 0;
  uint32_t lastDabTick_ = 0;
  bool lockHorizontal_ = true;
  bool lockVertical_ = true;
  // The system's drag distances: the Shift constraint picks an axis past them.
  ShortPoint dragDistance_;
};

// Starts a stroke of the current tool from a mouse-down: checks the target,
// makes (or continues) the painter and applier and posts the tracker.
void RunPaintStroke(int16_t command, MessageNumber message, TRasterView* view, const EventRecord& event,
                    PainterFactory factory, int16_t repeatInterval);
// As RunPaintStroke, from a first sample and a tool given (the tracker is
// answered, not posted).
TStrokeTracker* MakePaintStroke(int16_t command, MessageNumber message, TRasterView* view, const MouseSample& first,
                                TTool* tool, PainterFactory factory, int16_t repeatInterval);
// The current stroke's applier when the next stroke may continue it.
TStrokeApplier* ContinuePaintStroke(TRasterView* view, TTool* tool, bool pressureStroke);

// Releases the current stroke's painter and forgets the stroke: the next
// stroke starts afresh with the settings of then.
void EndCurrentPaintStroke();

// Hooks the painting engine into the tools at start-up.
void InstallPainting();
