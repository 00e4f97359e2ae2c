#pragma once
// The step runner: runs a list of steps at idle time, one at a time, each
// until it answers that it is finished; unfinished steps take turns.
#include <cstdint>

#include "framework/commands/HandlerChain.h"

class TBaseDocument;
class TObjectDeque;

class TGuideStep : public TBaseObject {
 public:
  // True when the step is finished.
  virtual bool RunStep() = 0;
};

class TStepRunner : public THandlerNode {
 public:
  TStepRunner();
  ~TStepRunner() override;
  // Takes the list (steps are added at the front, run from the back) and the
  // idle frequency; installs itself at the head of the idle chain unless it
  // is installed already.
  void Start(uint32_t frequency, TObjectDeque* steps);
  void Uninstall();
  bool DoIdle(int phase) override;

  bool Installed() const { return installed_; }
  int32_t State() const { return state_; }

 private:
  bool installed_ = false;
  bool finished_ = false;
  int32_t state_ = 0;
  TObjectDeque* steps_ = nullptr;
};

// Waits until a photo is open, then gives it a new untitled name (when its
// change count is below 10000) and marks it unchanged.
class TOpenedPhotoStep : public TGuideStep {
 public:
  bool RunStep() override;
};

// Starts a runner at 1 tick with the opened-photo step.
void StartOpenedPhotoRunner();
// Gives a document a new untitled name and detaches it from its file, unless
// its change count is 10000 or more; then the count becomes 10000.
void MakeDocumentUntitled(TBaseDocument* document);
