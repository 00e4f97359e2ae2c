/*
 * Runs a mouse-tracking gesture as a command: Process hands the command to the trackMouse service,
 * and the tracking steps pass their points by reference to the tracked view, which can therefore
 * alter them.
 */
#include "framework/views/TrackingCommand.h"

#include "framework/commands/CommandHandler.h"
#include "framework/views/View.h"
#include "framework/views/WindowServices.h"

void TTrackingCommand::InitTrackingCommand(CommandNumber number, THandlerNode* context, bool canUndo,
                                           bool causesChange, TBaseObject* notifyObject, TView* view,
                                           TTrackingValue* value, LongPoint start) {
  InitUndoableCommand(number, context, canUndo, causesChange, notifyObject);
  view_ = view;
  value_ = value;
  start_ = start;
}

void TTrackingCommand::Process() {
  const WindowServices& services = GetWindowServices();
  TUndoableCommand* answer = services.trackMouse ? services.trackMouse(this) : nullptr;
  // The answer can be null or a command other than this one, so the performer is taken from the
  // answer; without a performer nothing is performed.
  if (answer != nullptr && answer->GetPerformer() != nullptr)
    answer->GetPerformer()->PerformCommand(answer);
}

void TTrackingCommand::TrackConstrain(int phase, LongPoint& a, LongPoint& p, LongPoint& c, bool moved) {
  if (view_ != nullptr) view_->ConstrainTrack(phase, a, p, c, moved);
}

void TTrackingCommand::TrackFeedback(int phase, LongPoint& a, LongPoint& p, LongPoint& c, bool moved,
                                     bool flag) {
  if (view_ != nullptr) view_->ShowTrackFeedback(phase, a, p, c, moved, flag);
}

// This version carries on with the same command; as the method is virtual, a subclass can return a
// different one.
TTrackingCommand* TTrackingCommand::TrackMove(int phase, LongPoint& a, LongPoint& p, LongPoint& c,
                                              bool moved) {
  if (view_ != nullptr) view_->TrackStep(phase, a, p, c, moved);
  return this;
}

void TTrackingCommand::TrackValue(intptr_t argument) {
  if (value_ != nullptr) value_->SetTrackedValue(argument, 1);
}
