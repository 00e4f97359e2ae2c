/*
 * Runs undoable commands and remembers at most one, the last that can be undone. PerformCommand
 * commits the previous command where needed, runs the new one and then keeps or frees it; after a
 * failure it first takes the command's view off the clipboard. The Undo menu command switches the
 * remembered command between undone and redone.
 */
#include "framework/commands/CommandHandler.h"

#include "framework/commands/ApplicationHandler.h"
#include "framework/commands/ClipboardHandler.h"
#include "framework/commands/MenuServices.h"
#include "toolbox/Failure.h"

TCommandHandler::~TCommandHandler() {
  ClipboardOwnerGone(this);
  TUndoableCommand* last = lastCommand_;
  lastCommand_ = nullptr;
  if (last != nullptr && last->FreeOnCompletion()) last->Free();
}

void TCommandHandler::PerformCommand(TUndoableCommand* command) {
  if (command == nullptr) return;
  if (command->CausesChange() || command->CanUndo()) {
    CommitLastCommand();
    ++gMenuSetupPending;
  }
  FailureFrame frame;
  if (frame.Try([&] {
        command->DoIt();
        command->SetDone(true);
        NotifyChanged(command);
        if (command->CanUndo()) {
          lastCommand_ = command;
        } else if (command->FreeOnCompletion()) {
          if (lastCommand_ == command) lastCommand_ = nullptr;
          command->Free();
        }
      })) {
    frame.Pop();
    return;
  }
  TClipboardHandler& clip = GetClipboardHandler();
  // The null test stops a command without a clipboard view from matching an empty clipboard.
  // Putting the old view back before Free lets the destructor free the new one, which it would
  // spare while current.
  if (clip.GetClipboardView() != nullptr && clip.GetClipboardView() == command->NewClipboardView()) {
    clip.TakeClipboardView(command->OldClipboardView(), command->OldClipboardOwner());
    command->ForgetOldClipboardView();
  }
  if (lastCommand_ == command) {
    lastCommand_ = nullptr;
    ++gMenuSetupPending;
  }
  if (command->FreeOnCompletion()) command->Free();
  frame.Pop();  // the failure passes on
}

void TCommandHandler::CommitLastCommand() {
  TUndoableCommand* last = lastCommand_;
  if (last == nullptr) return;
  last->Commit();
  last->SetCanUndo(false);
  // Cleared before Free so that no pointer to a freed command remains.
  lastCommand_ = nullptr;
  if (last->FreeOnCompletion()) last->Free();
}

int32_t TCommandHandler::DoMenuCommand(CommandNumber command) {
  if (command == kUndoCommand && lastCommand_ != nullptr && lastCommand_->GetPerformer() == this) {
    auto* undoRedo = new TUndoRedoCommand;
    FailureCleanup freeIt([&] { undoRedo->Free(); });
    undoRedo->InitUndoableCommand(kUndoCommand, this, true, false, undoRedo);
    // Run directly, because PerformCommand would first commit the very command that is to be
    // undone.
    undoRedo->DoIt();
    freeIt.Unregister();
    undoRedo->Free();
    return 1;
  }
  return THandlerNode::DoMenuCommand(command);
}

void TCommandHandler::HandleSetupMenus() {
  // The inherited set-up runs first so that it cannot override the Undo item set below.
  THandlerNode::HandleSetupMenus();
  if (lastCommand_ != nullptr && lastCommand_->CanUndo()) {
    GetMenuServices().SetCommandEnabled(kUndoCommand, true);
    if (TApplicationHandler* app = TheApplication())
      app->SetUndoItemText(lastCommand_->IsDone(), lastCommand_->GetCommandNumber());
  }
}
