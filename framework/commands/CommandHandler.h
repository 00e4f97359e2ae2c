#pragma once
// The handler that performs commands and keeps the last undoable one.
#include "framework/commands/Command.h"
#include "framework/commands/HandlerChain.h"

class TCommandHandler : public THandlerNode {
 public:
  TCommandHandler() = default;
  ~TCommandHandler() override;

  int32_t DoMenuCommand(CommandNumber command) override;
  void HandleSetupMenus() override;
  virtual THandlerNode* GetCommandContext() { return this; }
  // Commits the previous command when this one changes something, runs DoIt
  // under a failure frame and keeps the command for undo or frees it.
  virtual void PerformCommand(TUndoableCommand* command);
  virtual void CommitLastCommand();

  TUndoableCommand* GetLastCommand() const { return lastCommand_; }
  void SetLastCommand(TUndoableCommand* command) { lastCommand_ = command; }

 private:
  TUndoableCommand* lastCommand_ = nullptr;
};
