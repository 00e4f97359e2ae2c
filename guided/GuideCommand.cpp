/*
 * Wraps a number in a command aimed at the guide shell, posts it to the application, and keeps the
 * guided busy count.
 */
#include "guided/GuideCommand.h"

#include "framework/application/Application.h"
#include "guided/GuidedFace.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"

namespace {
int16_t gGuidedBusy = 0;
}

void TGuideCommand::InitGuideCommand(int32_t number, THandlerNode* sender) {
  THandlerNode* shell = GuideShellNode();
  InitCommand(kGuideCommandEvent, sender != nullptr ? sender : shell, shell);
  guideNumber_ = number;
}

void TGuideCommand::Process() {
  // Covers failures inside the base Process; after success it is unregistered, so it does not free
  // the command.
  FailureCleanup freeAfterFailure([this] { Free(); });
  TCommandBase::Process();
  freeAfterFailure.Unregister();
}

void PostGuideCommand(int32_t number, THandlerNode* sender) {
  auto* command = new TGuideCommand;
  command->InitGuideCommand(number, sender);
  // No queue can take the command over, so it is freed before the failure leaves this function.
  if (gApplication == nullptr) {
    command->Free();
    RaiseFailure(kMemFullErr, 0);
  }
  gApplication->PostCommand(command);
}

int16_t GuidedBusyCount() { return gGuidedBusy; }
// Must be paired with a lowering, or the count never returns to 0.
void RaiseGuidedBusyCount() { ++gGuidedBusy; }
void LowerGuidedBusyCount() { --gGuidedBusy; }
