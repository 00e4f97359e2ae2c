#pragma once
// Moving the rulers' zero point: the undoable command that sets a
// document's ruler origin, and the drag from the ruler-origin box that ends
// in one.
#include <cstdint>

#include "framework/views/TrackingCommand.h"
#include "imagedata/commands/ImageCommand.h"
#include "toolbox/LongRect.h"

class TRasterView;

constexpr CommandNumber kRulerOriginCommand = 5000;
constexpr CommandNumber kRulerOriginTrackerCommand = 121;
constexpr int16_t kRulerOriginCursor = 1100;

class TRulerOriginCommand : public TImageCommand {
 public:
  using TImageCommand::Init;
  void Init(TRasterView* view, LongPoint oldOrigin, LongPoint newOrigin);
  LongPoint OldOrigin() const { return oldOrigin_; }
  LongPoint NewOrigin() const { return newOrigin_; }

 protected:
  void DoImage() override;
  void UndoImage() override;

 private:
  void SetOrigin(LongPoint origin);

  TRasterView* rasterView_ = nullptr;
  LongPoint oldOrigin_;
  LongPoint newOrigin_;
};

// Follows the pointer over the image window's content view with a grey
// cross-hair; at the release the origin moves to the image point there (on
// each axis whose coordinate lies in the visible area).
class TRulerOriginTracker : public TTrackingCommand {
 public:
  void Init(TRasterView* view, LongPoint start);
  void TrackFeedback(int phase, LongPoint& anchor, LongPoint& previous, LongPoint& current, bool moved,
                     bool flag) override;
  TTrackingCommand* TrackMove(int phase, LongPoint& anchor, LongPoint& previous, LongPoint& current,
                              bool moved) override;

 private:
  TRasterView* view_ = nullptr;
};

// The origin (image pixels) a release at a content-view point gives: an
// axis whose coordinate lies outside the visible rectangle keeps its value.
LongPoint RulerOriginForPoint(LongPoint point, const LongRect& visible, LongPoint imageLocation, int16_t zoom,
                              LongPoint current);
// Posts the command that moves the view's document's origin to the point;
// nothing when it is there already.
void DoSetRulerOrigin(TRasterView* view, LongPoint origin);
// Starts the drag from a content-view point.
void BeginRulerOriginDrag(TRasterView* view, LongPoint start);
