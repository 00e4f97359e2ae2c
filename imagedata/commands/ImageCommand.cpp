/*
 * Runs image commands together with a chain of sub-commands as one undoable step. Init stores the
 * view and document and takes over an optional sub-command. DoIt prepares the command, runs its
 * chain and then applies its own change; UndoIt goes the other way round, and RedoIt repeats the
 * forward order. The applied_ flag records whether the command's own change is in place, so it is
 * not applied or undone twice.
 */
#include "imagedata/commands/ImageCommand.h"

#include "framework/views/View.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/BusyTimer.h"
#include "toolbox/Failure.h"
#include "toolbox/ProgressPolling.h"

TImageDocument* ImageDocumentOfView(const TView* view) {
  return view != nullptr ? dynamic_cast<TImageDocument*>(view->GetDocument()) : nullptr;
}

TImageCommand::~TImageCommand() {
  TImageCommand* first = chain_;
  // The chain is detached before it is freed; each command frees the next through its own
  // destructor.
  chain_ = nullptr;
  if (first != nullptr) first->Free();
}

void TImageCommand::InitCommon(CommandNumber number, TView* view, TImageDocument* document, bool canUndo,
                               bool causesChange, TImageCommand* sub) {
  view_ = view;
  document_ = document;
  // Owns the sub-command until it is linked, so a failure in InitTargeted does not leak it.
  FailureCleanup freeSub([&] {
    if (sub != nullptr) sub->Free();
  });
  THandlerNode* context = view != nullptr ? static_cast<THandlerNode*>(view) : static_cast<THandlerNode*>(document);
  InitTargeted(number, context, canUndo, causesChange, document);
  AddSubCommand(sub);
  freeSub.Unregister();
}

void TImageCommand::InitForViewWithSub(CommandNumber number, TView* view, bool canUndo, bool causesChange,
                                       TImageCommand* sub) {
  InitCommon(number, view, ImageDocumentOfView(view), canUndo, causesChange, sub);
}

void TImageCommand::InitForView(CommandNumber number, TView* view, bool canUndo, bool causesChange) {
  InitForViewWithSub(number, view, canUndo, causesChange, nullptr);
}

void TImageCommand::InitUndoable(CommandNumber number, TView* view, TImageCommand* sub) {
  InitForViewWithSub(number, view, true, true, sub);
}

void TImageCommand::InitSimple(CommandNumber number, TView* view) { InitForViewWithSub(number, view, true, true, nullptr); }

void TImageCommand::InitForDocumentWithSub(CommandNumber number, TImageDocument* document, bool canUndo,
                                           bool causesChange, TImageCommand* sub) {
  InitCommon(number, nullptr, document, canUndo, causesChange, sub);
}

void TImageCommand::InitForDocument(CommandNumber number, TImageDocument* document, bool canUndo, bool causesChange) {
  InitForDocumentWithSub(number, document, canUndo, causesChange, nullptr);
}

void TImageCommand::InitDocumentUndoable(CommandNumber number, TImageDocument* document, TImageCommand* sub) {
  InitForDocumentWithSub(number, document, true, true, sub);
}

void TImageCommand::InitDocumentSimple(CommandNumber number, TImageDocument* document) {
  InitForDocumentWithSub(number, document, true, true, nullptr);
}

void TImageCommand::AddSubCommand(TImageCommand* command) {
  if (command == nullptr) return;
  // One sub-command that cannot be undone makes the whole command so, and one that causes a change
  // marks the whole as changing.
  if (!command->CanUndo()) SetCanUndo(false);
  if (command->CausesChange()) SetCausesChange(true);
  TImageCommand* last = command;
  while (last->chain_ != nullptr) last = last->chain_;
  // New commands go to the front, but each runs its chain before itself, so they execute in the
  // order added. Adding A and then B gives B, A in the chain: A runs, then B, then the owner. A
  // command with a chain of its own keeps it, with the older entries attached at its end.
  last->chain_ = chain_;
  chain_ = command;
}

void TImageCommand::DoIt() {
  if (resetsEfficiency_) ResetBusyTime();
  {
    TBusyTimer busy;
    if (!prepared_) {
      // Prepare runs before the chain, so it sees the document as it was before any sub-command.
      Prepare();
      prepared_ = true;
    }
    if (chain_ != nullptr) chain_->DoIt();
    FailureFrame frame;
    if (!frame.Try([&] {
          if (!applied_) {
            DoImage();
            applied_ = true;
            hasRun_ = true;
          }
        })) {
      // Only the chain is undone, because applied_ is still false for this command.
      if (chain_ != nullptr && chain_->CanUndo()) chain_->UndoIt();
      frame.Pop();  // the failure passes on
    }
    frame.Pop();
    if (chain_ != nullptr) {
      // Checked again because a sub-command's flags can change while it runs, for instance when
      // its Prepare adds another.
      if (!chain_->CanUndo()) SetCanUndo(false);
      if (chain_->CausesChange()) SetCausesChange(true);
    }
  }
  const ImageViewServices& services = GetImageViewServices();
  // Sub-commands run inside their owner's busy timer, so this is left to the outermost command.
  if (services.updateSizeBoxes && !IsBusyTimerOpen()) services.updateSizeBoxes();
}

void TImageCommand::UndoIt() {
  TBusyTimer busy;
  {
    // Cancelling is blocked so that an undo cannot stop halfway.
    TCancelBlocker noCancel;
    if (applied_) {
      UndoImage();
      applied_ = false;
    }
  }
  if (chain_ != nullptr) chain_->UndoIt();
}

void TImageCommand::RedoIt() {
  TBusyTimer busy;
  // The chain is redone first, since RedoImage expects the state the sub-commands leave.
  if (chain_ != nullptr) chain_->RedoIt();
  TCancelBlocker noCancel;
  if (!applied_) {
    RedoImage();
    applied_ = true;
  }
}

void TImageCommand::Commit() {
  TCancelBlocker noCancel;
  // Sub-commands commit before their owner, in the order they ran.
  if (chain_ != nullptr) chain_->Commit();
  CommitImage();
}
