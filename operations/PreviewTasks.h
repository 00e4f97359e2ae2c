#pragma once
// The two idle tasks of a live-preview dialog. Both stay in the
// application's command queue for the dialog's life and are performed on
// every pass in which they are ready: the area task invalidates the areas
// that could not be drawn at once, so that the views draw them at idle; the
// restart task restarts the preview when an event handled from inside a long
// operation's poll asked for it.
#include "framework/commands/Command.h"
#include "toolbox/LongRect.h"

class TImageOpCommand;
class TPreviewFilterDialog;

class TPreviewTask : public TCommandBase {
 public:
  bool FreeOnCompletion() const override { return false; }
  bool StayQueued() const override { return true; }
  // Leaves the queue, then performs once more when it is ready (a failure
  // there is swallowed).
  void Free() override;
  // Initialises the task as command 0 without context or target and posts
  // it; a failure to post frees the task and passes on.
  void Post();
};

class TPreviewAreaTask : public TPreviewTask {
 public:
  explicit TPreviewAreaTask(TImageOpCommand* command) : command_(command) {}
  bool ReadyToPerform() const override { return command_ != nullptr && !pending_.IsEmpty(); }
  void Process() override;
  void AddArea(const LongRect& area);
  const LongRect& PendingArea() const { return pending_; }

 private:
  TImageOpCommand* command_;
  LongRect pending_;
};

class TPreviewRestartTask : public TPreviewTask {
 public:
  explicit TPreviewRestartTask(TPreviewFilterDialog* dialog) : dialog_(dialog) {}
  bool ReadyToPerform() const override { return dialog_ != nullptr && triggered_; }
  void Process() override;
  void Trigger() { triggered_ = true; }
  bool IsTriggered() const { return triggered_; }

 private:
  TPreviewFilterDialog* dialog_;
  bool triggered_ = false;
};
