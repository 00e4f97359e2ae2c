#pragma once
// The command that follows the mouse while a button is held in a view: the
// application's tracking loop drives it, and it hands each step to the
// tracked view (constrain, feedback, move).
#include <cstdint>

#include "framework/commands/Command.h"
#include "toolbox/LongRect.h"

class TView;

constexpr CommandNumber kTrackingCommandNumber = 400;

// Tracking phases.
enum : int { kTrackBegin = 0, kTrackContinue = 1, kTrackEnd = 2 };

// An object that takes a value from the tracking command.
class TTrackingValue : public TBaseObject {
 public:
  virtual void SetTrackedValue(intptr_t argument, int32_t flag) = 0;
};

class TTrackingCommand : public TUndoableCommand {
 public:
  void InitTrackingCommand(CommandNumber number, THandlerNode* context, bool canUndo,
                           bool causesChange, TBaseObject* notifyObject, TView* view,
                           TTrackingValue* value, LongPoint start);

  // The application's tracking loop, then the performer of its answer.
  void Process() override;

  bool Query() const override { return false; }
  virtual void TrackConstrain(int phase, LongPoint& anchor, LongPoint& previous, LongPoint& current,
                              bool moved);
  virtual void TrackFeedback(int phase, LongPoint& anchor, LongPoint& previous, LongPoint& current,
                             bool moved, bool flag);
  virtual TTrackingCommand* TrackMove(int phase, LongPoint& anchor, LongPoint& previous,
                                      LongPoint& current, bool moved);
  virtual void TrackValue(intptr_t argument);

  TView* TrackedView() const { return view_; }
  LongPoint StartPoint() const { return start_; }
  bool Constrains() const { return constrain_; }
  void SetConstrains(bool on) { constrain_ = on; }
  bool TracksWithoutMovement() const { return trackWithoutMovement_; }
  void SetTracksWithoutMovement(bool on) { trackWithoutMovement_ = on; }

  // The points of the tracking loop and their saved copies.
  LongPoint anchor, previous, current;
  LongPoint savedAnchor, savedPrevious, savedCurrent;

 private:
  TView* view_ = nullptr;
  LongPoint start_;
  bool constrain_ = false;
  uint8_t flag_ = 1;
  bool trackWithoutMovement_ = false;
  TTrackingValue* value_ = nullptr;
};
