#include "guided/PostedCommands.h"

#include <memory>

#include "framework/application/Application.h"
#include "framework/views/View.h"
#include "guided/ClueCards.h"
#include "guided/GuideCommand.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"

namespace {

void (*gRefreshHoldArea)() = nullptr;

void Post(TCommandBase* command) {
  if (gApplication == nullptr) {
    command->Free();
    RaiseFailure(kMemFullErr, 0);
  }
  gApplication->PostCommand(command);
}

// Holds the barrier through its handle: a barrier left by a failure during
// its wait is gone when the queue reaches the release.
class TBarrierRelease : public TOneShotAction {
 public:
  explicit TBarrierRelease(std::shared_ptr<TBarrierCommand*> barrier) : barrier_(std::move(barrier)) {
    InitUndoableCommand(kBarrierCommand, nullptr, false, false, nullptr);
  }

 protected:
  void Act() override {
    if (*barrier_ != nullptr) (*barrier_)->Release();
  }

 private:
  std::shared_ptr<TBarrierCommand*> barrier_;
};

class TCloseTemporaryDocument : public TOneShotAction {
 public:
  explicit TCloseTemporaryDocument(TBaseObject* document) : document_(document) {
    InitUndoableCommand(kBarrierCommand, nullptr, false, false, nullptr);
  }

 protected:
  void Act() override {
    if (document_ != nullptr) document_->Free();
  }

 private:
  TBaseObject* document_;
};

class TRefreshHoldArea : public TOneShotAction {
 public:
  TRefreshHoldArea() { InitUndoableCommand(kBarrierCommand, nullptr, false, false, nullptr); }

 protected:
  void Act() override {
    if (gRefreshHoldArea != nullptr) gRefreshHoldArea();
  }
};

// Goes through normal command processing: performed, then freed as a
// command that cannot be undone.
class TShowClueCardCommand : public TUndoableCommand {
 public:
  explicit TShowClueCardCommand(int16_t card) : card_(card) {
    InitUndoableCommand(kClueCardLaterCommand, nullptr, false, false, nullptr);
  }
  void DoIt() override { ShowClueCard(card_); }

 private:
  int16_t card_;
};

// Raises both busy counts for a scope; a passing failure lowers them too.
struct BusyScope {
  BusyScope() {
    if (gApplication != nullptr) gApplication->RaiseModalLevel();
    RaiseGuidedBusyCount();
  }
  ~BusyScope() {
    LowerGuidedBusyCount();
    if (gApplication != nullptr) gApplication->LowerModalLevel();
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

}  // namespace

void TOneShotAction::Process() {
  Act();
  Free();
}

void TBarrierCommand::InitBarrier(TView* view) {
  InitUndoableCommand(kBarrierCommand, view, false, false, nullptr);
}

TBarrierCommand::~TBarrierCommand() { *self_ = nullptr; }

void TBarrierCommand::DoIt() {
  Post(new TBarrierRelease(self_));
  waiting_ = true;
  while (waiting_ && gApplication != nullptr) gApplication->PumpPendingWork();
}

void WaitForPostedCommands(TView* view) {
  BusyScope busy;
  struct Owned {
    TBarrierCommand* barrier = new TBarrierCommand;
    ~Owned() { barrier->Free(); }
  } owned;
  owned.barrier->InitBarrier(view);
  // Run at once, not through the queue: the release is queued behind
  // everything posted before.
  owned.barrier->DoIt();
}

void ShowClueCardLater(int16_t card) { Post(new TShowClueCardCommand(card)); }

void PostCloseTemporaryDocument(TBaseObject* document) { Post(new TCloseTemporaryDocument(document)); }

void PostRefreshAction() { Post(new TRefreshHoldArea); }

void SetHoldAreaRefresher(void (*refresh)()) { gRefreshHoldArea = refresh; }
