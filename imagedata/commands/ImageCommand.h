#pragma once
// The undoable command base of every image edit. It keeps the view and the
// document it was made for and a chain of sub-commands (a Defloat before an
// edit, a channel snapshot) that are done, undone, redone and committed with
// it, and offers five hooks in place of DoIt, UndoIt, RedoIt and Commit.
// Undo and redo run the do hook by default, so a command whose do hook
// exchanges planes undoes and redoes by exchanging again.
#include <cstdint>

#include "framework/commands/Command.h"
#include "toolbox/Failure.h"

class TImageDocument;
class TView;

class TImageCommand : public TTargetedCommand {
 public:
  TImageCommand() = default;
  // Frees the sub-command chain.
  ~TImageCommand() override;

  void Commit() override;
  void DoIt() override;
  void RedoIt() override;
  void UndoIt() override;

  // Initialisers: the view's document (or the document given) becomes the
  // context's notify object. A failure frees the sub-command handed in.
  void InitForViewWithSub(CommandNumber number, TView* view, bool canUndo, bool causesChange, TImageCommand* sub);
  void InitForView(CommandNumber number, TView* view, bool canUndo, bool causesChange);
  void InitUndoable(CommandNumber number, TView* view, TImageCommand* sub);
  void InitSimple(CommandNumber number, TView* view);
  void InitForDocumentWithSub(CommandNumber number, TImageDocument* document, bool canUndo, bool causesChange,
                              TImageCommand* sub);
  void InitForDocument(CommandNumber number, TImageDocument* document, bool canUndo, bool causesChange);
  void InitDocumentUndoable(CommandNumber number, TImageDocument* document, TImageCommand* sub);
  void InitDocumentSimple(CommandNumber number, TImageDocument* document);

  // Links the command and its own chain in front of this command's chain; a
  // sub-command that cannot undo makes this one not undoable, one that
  // causes a change makes this one cause a change. Nothing for none.
  void AddSubCommand(TImageCommand* command);

  TView* View() const { return view_; }
  TImageDocument* Document() const { return document_; }
  TImageCommand* FirstSubCommand() const { return chain_; }
  bool IsPrepared() const { return prepared_; }
  // The command's own work is applied.
  bool IsApplied() const { return applied_; }
  bool HasRun() const { return hasRun_; }

 protected:
  // Runs once before anything else; the place to add sub-commands.
  virtual void Prepare() {}
  virtual void DoImage() {}
  virtual void UndoImage() { DoImage(); }
  virtual void RedoImage() { DoImage(); }
  virtual void CommitImage() {}
  void SetPrepared() { prepared_ = true; }
  // The next DoIt prepares again (a command whose settings changed).
  void SetUnprepared() { prepared_ = false; }

 private:
  void InitCommon(CommandNumber number, TView* view, TImageDocument* document, bool canUndo, bool causesChange,
                  TImageCommand* sub);

  TView* view_ = nullptr;
  TImageDocument* document_ = nullptr;
  TImageCommand* chain_ = nullptr;
  bool prepared_ = false;
  bool applied_ = false;
  bool hasRun_ = false;
  bool resetsEfficiency_ = true;
};

// Runs the initialiser on a new command; a failure frees the command and
// passes on.
template <class Command, class Init>
Command* InitializedCommand(Command* command, Init&& init) {
  FailureCleanup freeIt([&] { command->Free(); });
  init(command);
  freeIt.Unregister();
  return command;
}

// The image document a view shows (none when it shows something else).
TImageDocument* ImageDocumentOfView(const TView* view);
