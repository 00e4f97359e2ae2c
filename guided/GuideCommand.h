#pragma once
// The guide command: the small command by which every guided button, tab and
// panel speaks to the guide shell. It carries one number; performing it hands
// event 10000 to the shell's node, whose behaviours answer it.
#include <cstdint>

#include "framework/commands/Command.h"

constexpr EventCode kGuideCommandEvent = 10000;

class TGuideCommand : public TCommandBase {
 public:
  // Command number 10000, the shell's node as target, the sender (or the
  // shell's node) as context.
  void InitGuideCommand(int32_t number, THandlerNode* sender);
  int32_t GuideNumber() const { return guideNumber_; }
  // Freed afterwards also when a failure (a cancelled dialog) passes.
  void Process() override;

 private:
  int32_t guideNumber_ = 0;
};

// Builds a guide command for the number and posts it into the application's
// queue; it is handled at the next command-processing pass.
void PostGuideCommand(int32_t number, THandlerNode* sender = nullptr);

// The guided busy count: while it is not 0 the guided push, toggle and once
// buttons post nothing.
int16_t GuidedBusyCount();
void RaiseGuidedBusyCount();
void LowerGuidedBusyCount();
