/*
 * Makes a change undoable through one callback and commits pending undoable commands. Undo and
 * redo make the same call, so the callback must exchange the current and the saved state each
 * time. DoIt is empty, so posting the command does not make the change itself.
 */
#include "framework/commands/SwapCallbackCommand.h"

#include "framework/commands/ApplicationHandler.h"
#include "toolbox/Failure.h"

void TSwapCallbackCommand::InitSwapCallback(CommandNumber number, THandlerNode* context,
                                            Callback callback, void* argument) {
  InitUndoableCommand(number, context, true, false, nullptr);
  callback_ = callback;
  argument_ = argument;
}

void TSwapCallbackCommand::UndoIt() {
  if (callback_ != nullptr) callback_(argument_);
}

void TSwapCallbackCommand::RedoIt() {
  if (callback_ != nullptr) callback_(argument_);
}

void PostDocumentHelperCommand(CommandNumber number, THandlerNode* context,
                               TSwapCallbackCommand::Callback callback, void* argument) {
  auto* command = new TSwapCallbackCommand;
  // Frees the command if its set-up or the posting raises a failure. It is unregistered only after
  // PostCommand returns, when the command is no longer this function's to free.
  FailureCleanup freeIt([&] { command->Free(); });
  command->InitSwapCallback(number, context, callback, argument);
  TApplicationHandler* app = TheApplication();
  if (app == nullptr) RaiseFailure(kUnimplemented, 0);
  app->PostCommand(command);
  freeIt.Unregister();
}

void CommitAllLastCommands() {
  TApplicationHandler* app = TheApplication();
  // Without an application there are no handlers to visit, so this returns quietly instead of
  // raising.
  if (app == nullptr) return;
  app->CommitLastCommand();
  app->ForEachUndoHandler([](TCommandHandler* handler) { handler->CommitLastCommand(); });
}
