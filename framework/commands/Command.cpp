/*
 * Carries command objects from set-up through performing, undo and redo to destruction. A plain
 * command sends its number to its target, while an undoable one goes to its performer, which runs
 * DoIt and decides whether to keep it. Commands that change the clipboard hold the view they
 * installed and the one it replaced; undo and redo swap these, and the destructor frees what the
 * clipboard no longer uses.
 */
#include "framework/commands/Command.h"

#include <memory>

#include "framework/commands/ApplicationHandler.h"
#include "framework/commands/ClipboardHandler.h"
#include "framework/commands/CommandHandler.h"
#include "toolbox/Failure.h"

// ------------------------------------------------------------- TCommandBase

void TCommandBase::InitCommand(CommandNumber number, THandlerNode* context, THandlerNode* target) {
  number_ = number;
  context_ = context;
  target_ = target;
}

void TCommandBase::Process() {
  if (THandlerNode* target = GetTarget()) target->HandleEvent(number_, context_, this);
  if (FreeOnCompletion()) Free();
}

// --------------------------------------------------------- TUndoableCommand

void TUndoableCommand::InitUndoableCommand(CommandNumber number, THandlerNode* context,
                                           bool canUndo, bool causesChange,
                                           TBaseObject* notifyObject) {
  InitCommand(number, context, context);
  // A context that is not a command handler leaves the application as performer; if that is null
  // too, Process does nothing.
  if (auto* handler = dynamic_cast<TCommandHandler*>(context))
    performer_ = handler;
  else
    performer_ = TheApplication();
  canUndo_ = canUndo;
  causesChange_ = causesChange;
  notifyObject_ = notifyObject;
}

TUndoableCommand::~TUndoableCommand() {
  if (!changesClipboard_) return;
  TClipboardHandler& clip = GetClipboardHandler();
  // If the command was undone, the old view is current, so the new one is freed and the old one
  // kept. If it is still done and its view is current, the new one is kept and the old one freed.
  if (newClipboardView_ != nullptr) {
    if (newClipboardView_ == clip.GetClipboardView())
      clip.ForgetSavedView();
    else
      newClipboardView_->Free();
  }
  if (oldClipboardView_ != nullptr && oldClipboardView_ != clip.GetClipboardView() &&
      oldClipboardView_ != newClipboardView_)
    oldClipboardView_->Free();
}

void TUndoableCommand::Process() {
  if (performer_ != nullptr) performer_->PerformCommand(this);
}

void TUndoableCommand::AbstractOperation() { RaiseFailure(kUnimplemented, 0); }

void NotifyChanged(TUndoableCommand* command) {
  if (command->CausesChange() && command->GetNotifyObject() != nullptr)
    command->GetNotifyObject()->ChangedSimple(command->GetCommandNumber(), command);
}

// Does not mark the command: changesClipboard_ must be set separately, or undo will not swap the
// views and the destructor will not free them. A null view only records the old one.
void InstallClipboardView(TUndoableCommand* command, TBaseObject* view) {
  TClipboardHandler& clip = GetClipboardHandler();
  if (command->oldClipboardView_ != nullptr &&
      command->oldClipboardView_ != clip.GetClipboardView())
    command->oldClipboardView_->Free();
  command->oldClipboardView_ = clip.GetClipboardView();
  command->oldClipboardOwner_ = command->performer_;
  if (view != nullptr) {
    clip.TakeClipboardView(view, command->performer_);
    command->newClipboardView_ = view;
    if (clip.exportToSystemClipboard) clip.exportToSystemClipboard(view);
  }
}

void SwapClipboardView(TUndoableCommand* command) {
  TClipboardHandler& clip = GetClipboardHandler();
  // Not done means a redo is coming, so the new view goes back in. For an undo the old view
  // returns only while the performer still owns the clipboard, so contents taken by another
  // handler since then are left alone.
  if (!command->IsDone()) {
    InstallClipboardView(command, command->newClipboardView_);
  } else if (command->oldClipboardView_ != nullptr &&
             command->performer_ == clip.GetClipboardOwner()) {
    clip.TakeClipboardView(command->oldClipboardView_, command->oldClipboardOwner_);
  }
}

// ------------------------------------------------------------- list commands

TListCommand::~TListCommand() {
  if (list_ != nullptr) list_->Free();
}

void TListCommand::SetList(TBaseObject* list) {
  if (list_ != nullptr && list_ != list) list_->Free();
  list_ = list;
}

void TOpenFilesCommand::InitOpenFilesCommand(CommandNumber number, TBaseObject* fileList) {
  // With both flags false, PerformCommand neither commits the previous command nor keeps this one
  // for undo.
  Init(number, TheApplication(), false, false, nullptr);
  SetList(fileList);
}

void TOpenFilesCommand::DoIt() {
  FailureFrame frame;
  if (!frame.Try([&] {
        if (TApplicationHandler* app = TheApplication()) app->OpenFiles(GetCommandNumber(), GetList());
        if (TApplicationHandler* app = TheApplication()) app->ShowPendingStepClueCard();
      })) {
    ErrorCode error = frame.Error();
    MessageNumber message = frame.Message();
    frame.Catch();
    frame.Pop();
    RaiseFailureWithFallbackMessage(error, message, MakeMessage(130, 6));
  }
  frame.Pop();
}

// --------------------------------------------------------------- undo, redo

void TUndoRedoCommand::DoIt() {
  TCommandHandler* performer = GetPerformer();
  TUndoableCommand* last = performer != nullptr ? performer->GetLastCommand() : nullptr;
  if (last == nullptr) return;
  // Must precede SetDone, as SwapClipboardView reads the same done flag to choose its direction.
  if (last->ChangesClipboard()) SwapClipboardView(last);
  if (last->IsDone()) {
    last->UndoIt();
    if (last->CausesChange() && last->GetNotifyObject() != nullptr)
      last->GetNotifyObject()->ChangedSimple(kUndoCommand, last);
    last->SetDone(false);
  } else {
    last->RedoIt();
    NotifyChanged(last);
    last->SetDone(true);
  }
}

// --------------------------------------------------------- deferred callback

TDeferredCallbackCommand::~TDeferredCallbackCommand() {
  // The command stays queued after each run, so it has to leave the queue before its memory goes.
  if (TApplicationHandler* app = TheApplication()) app->GetCommandQueue().Delete(this);
}

void TDeferredCallbackCommand::Post(int8_t priority, Callback callback, void* userData) {
  InitCommand(0, nullptr, nullptr);
  SetPriority(priority);
  callback_ = callback;
  userData_ = userData;
  FailureFrame frame;
  if (!frame.Try([&] {
        TApplicationHandler* app = TheApplication();
        if (app == nullptr) RaiseFailure(kUnimplemented, 0);
        app->PostCommand(this);
      })) {
    ErrorCode error = frame.Error();
    MessageNumber message = frame.Message();
    frame.Catch();
    frame.Pop();
    // No member may be used after this, which is why the error and message were copied to locals.
    Free();
    RaiseFailure(error, message);
  }
  frame.Pop();
}

void TDeferredCallbackCommand::Process() {
  // The flag is cleared only after the callback, so the command must outlive the call, and an
  // Arm() made inside it does not last.
  if (callback_ != nullptr) callback_(userData_);
  armed_ = false;
}
