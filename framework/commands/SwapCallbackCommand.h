#pragma once
// An undoable command whose undo and redo both call one callback: how helpers
// of a document make a state change undoable.
#include "framework/commands/Command.h"

class TSwapCallbackCommand : public TUndoableCommand {
 public:
  using Callback = void (*)(void* argument);
  void InitSwapCallback(CommandNumber number, THandlerNode* context, Callback callback,
                        void* argument);
  void DoIt() override {}
  void UndoIt() override;
  void RedoIt() override;

 private:
  Callback callback_ = nullptr;
  void* argument_ = nullptr;
};

// Makes a swap command (can undo, causes no change) and posts it to the application.
void PostDocumentHelperCommand(CommandNumber number, THandlerNode* context,
                               TSwapCallbackCommand::Callback callback, void* argument);
// Commits the last undoable command of the application, of every open
// document and of every image view.
void CommitAllLastCommands();
