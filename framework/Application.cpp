/*
 * Queues posted commands in order and runs those that are ready, one after another. The queue is
 * asked again after each command, so work posted by a running command can be done in the same
 * pass.
 */
#include "framework/Application.h"

#include "toolbox/Failure.h"

TApplication* gApplication = nullptr;
int32_t gMenuSetupPending = 0;

TApplication::~TApplication() {
  // Commands still queued belong to the queue; stay-queued ones are owned by
  // whoever made them.
  while (!queue_.IsEmpty()) {
    // Positions count from 1, so the size is the position of the last command.
    TCommandBase* command = queue_.At(queue_.GetSize());
    // Unlinked before it is freed, so the queue never holds a dead pointer.
    queue_.Delete(command);
    if (!command->StayQueued()) command->Free();
  }
  if (gApplication == this) gApplication = nullptr;
}

void TApplication::PostCommand(TCommandBase* command) {
  if (command == nullptr) return;
  queue_.InsertOrdered(command);
}

TCommandBase* TApplication::NextReadyCommand() { return queue_.NextReadyCommand(); }

int TApplication::ProcessPendingCommands() {
  int ran = 0;
  while (TCommandBase* command = NextReadyCommand()) {
    command->Process();
    ++ran;
  }
  return ran;
}

void TApplication::SetUndoItemText(bool, CommandNumber) {}

void TApplication::OpenFiles(CommandNumber, TBaseObject*) { RaiseFailure(kUnimplemented, 0); }

void ClearApplicationStatusWord() {
  if (gApplication != nullptr) gApplication->SetStatusWord(0);
}
