#pragma once
// The guided compound commands: one undoable command on the document's view
// whose steps are engine commands posted one after the other, each waited
// for and kept, so that the whole runs and undoes as one.
#include <functional>
#include <vector>

#include "imagedata/commands/ImageCommand.h"

class TRasterView;

constexpr CommandNumber kGuideDuplicateCommand = 12001;
constexpr CommandNumber kGuideDeleteBackgroundCommand = 12002;
constexpr CommandNumber kGuideSelectAllCompound = 12003;

class TGuideCompoundCommand : public TImageCommand {
 public:
  ~TGuideCompoundCommand() override;
  void InitCompound(CommandNumber number, TRasterView* view);
  void UndoIt() override;
  void RedoIt() override;
  void Commit() override;
  const std::vector<TUndoableCommand*>& Steps() const { return steps_; }

 protected:
  // Runs the poster, waits until what it posted has been performed and
  // keeps the undoable command performed (none: null).
  TUndoableCommand* RunStep(const std::function<void()>& post);

 private:
  std::vector<TUndoableCommand*> steps_;
};

// Duplicate: the selection (Select All first when there is none) copied and
// moved 20 pixels down and right. Undo takes the copy away and keeps the
// selection Select All made.
class TDuplicateCommand final : public TGuideCompoundCommand {
 public:
  void DoIt() override;
  void UndoIt() override;
  void RedoIt() override;

 private:
  TUndoableCommand* selectAll_ = nullptr;
  TUndoableCommand* duplicate_ = nullptr;
};
TDuplicateCommand* NewGuideDuplicateCommand(TRasterView* view);

// Delete Background: what lies outside the selection is deleted; the
// selection stays. Undo and redo take back and repeat the delete.
class TDeleteBackgroundCommand final : public TGuideCompoundCommand {
 public:
  void DoIt() override;
  void UndoIt() override;
  void RedoIt() override;

 private:
  TUndoableCommand* delete_ = nullptr;
};
TDeleteBackgroundCommand* NewDeleteBackgroundCommand(TRasterView* view);

// Select All as a compound, with a Copy after it when asked.
class TSelectAllCompound final : public TGuideCompoundCommand {
 public:
  void DoIt() override;
  void SetCopyAfter(bool on) { copyAfter_ = on; }

 private:
  bool copyAfter_ = false;
};

// The preparation before a shadow or a gradient step: Select All, four
// pauses, then Float (5007) for the view's target, as one command.
class TPreparationCommand final : public TGuideCompoundCommand {
 public:
  void DoIt() override;
};
void PostPreparationCommand(TRasterView* view);

// True when a document is open and has a selection. Otherwise, with
// allowBuild and a document, the Select All compound is made for the caller
// to post and the answer is true; false without a document or allowBuild.
bool EnsureSelection(bool allowBuild, TSelectAllCompound*& command);
