/*
 * Takes menu commands and idle ticks into the application. A command goes to the target, then the
 * pending commands run, then the menus are set up again. The idle tick runs pending commands
 * before its idle step. Both raise or use the shared gMenuSetupPending counter, which
 * SetupMenusIfNeeded clears.
 */
#include "shell/CommandEntry.h"

#include "framework/Application.h"
#include "shell/ShellGlobals.h"
#include "toolbox/Failure.h"

namespace {
int32_t gCurrentCommand = 0;
bool gInsideIdle = false;
int gIdlePhase = 0;
}  // namespace

int32_t CurrentCommandNumber() { return gCurrentCommand; }

bool ProcessPendingCommands() {
  if (gApplication == nullptr) return false;
  const bool ran = gApplication->ProcessPendingCommands() > 0;
  if (ran) ++gMenuSetupPending;
  return ran;
}

// Answers 1 when a pending request was settled, even if there was no target to ask, and 0 when
// there was nothing to do.
int SetupMenusIfNeeded() {
  if (gMenuSetupPending == 0 || gApplication == nullptr) return 0;
  if (THandlerNode* target = gApplication->GetTarget()) target->HandleSetupMenus();
  gMenuSetupPending = 0;
  return 1;
}

int MenuCommandEntry(int32_t command) {
  gCurrentCommand = command;
  int result = 1;
  if (gApplication != nullptr) {
    // Without a target the application itself handles the command.
    THandlerNode* target = gApplication->GetTarget() != nullptr ? gApplication->GetTarget() : gApplication;
    FailureFrame frame;
    if (!frame.Try([&] { THandlerNode::HandleMenuCommand(target, command); })) {
      frame.Catch();
      result = 0;
    }
    frame.Pop();
    // A frame of its own, so that pending commands still run after the menu command has failed.
    FailureFrame second;
    if (!second.Try([&] { ProcessPendingCommands(); })) {
      second.Catch();
      result = 0;
    }
    second.Pop();
  }
  // In a modal state the number stays readable through CurrentCommandNumber after this returns.
  if (!InModalState()) gCurrentCommand = 0;
  ++gMenuSetupPending;
  SetupMenusIfNeeded();
  return result;
}

void IdleTick() {
  // A tick that arrives while another is being handled is dropped.
  if (gInsideIdle) return;
  gInsideIdle = true;
  struct Clear {
    ~Clear() { gInsideIdle = false; }
  } clear;
  ProcessPendingCommands();
  if (gApplication != nullptr) {
    IdleStep(gApplication, gIdlePhase);
    // The first idle step gets phase 0, later ones get 1.
    gIdlePhase = 1;
  }
}
