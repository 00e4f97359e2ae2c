#pragma once
// How the guided interface waits for the engine: the barrier that pumps
// messages until everything posted before it has been performed, and the
// one-shot actions that do one thing when the command queue reaches them.
#include <cstdint>
#include <memory>

#include "framework/commands/Command.h"

class TView;

constexpr CommandNumber kBarrierCommand = 12000;
constexpr CommandNumber kClueCardLaterCommand = 20004;

// The barrier: its do step posts its release behind everything queued and
// pumps until the release has been performed.
class TBarrierCommand : public TUndoableCommand {
 public:
  ~TBarrierCommand() override;
  void InitBarrier(TView* view);
  void DoIt() override;
  bool Waiting() const { return waiting_; }
  void Release() { waiting_ = false; }

 private:
  bool waiting_ = false;
  // What the posted release reaches the barrier by; cleared when it goes.
  std::shared_ptr<TBarrierCommand*> self_ = std::make_shared<TBarrierCommand*>(this);
};

// Returns once every command posted before the call has been performed. The
// application's busy count and the guided busy count are raised meanwhile;
// a failure of a command performed during the wait passes on after both are
// lowered again.
void WaitForPostedCommands(TView* view);

// A one-shot action: acts on its target as the queue reaches it, before any
// commit of the previous command, then frees itself.
class TOneShotAction : public TUndoableCommand {
 public:
  void Process() override;

 protected:
  virtual void Act() = 0;
};

// Posts the action that shows clue card n when the queue reaches it.
void ShowClueCardLater(int16_t card);
// Posts the action that frees a temporary document.
void PostCloseTemporaryDocument(TBaseObject* document);
// Posts the action that redraws the hold-photo area when it is shown.
void PostRefreshAction();
// What the refresh action redraws (set by the hold-photo area).
void SetHoldAreaRefresher(void (*refresh)());
