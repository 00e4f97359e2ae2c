/*
 * Builds single undoable commands out of several posted engine commands. A DoIt hands posting
 * functions to RunStep, which runs one, waits for the queue, takes the resulting undoable command
 * away from its handler and stores it in steps_. The base class replays that list for undo, redo
 * and commit, while the duplicate and the background deletion override undo and redo to act on
 * chosen steps. InitCompound must come before DoIt, because the steps work on the view it sets.
 */
#include "guided/GuideCompoundCommands.h"

#include <iterator>

#include "framework/commands/CommandHandler.h"
#include "guided/GuideEngine.h"
#include "guided/PostedCommands.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/FloatCommands.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/document/ImageDocument.h"
#include "tools/MoveCommand.h"
#include "editing/SelectionCommands.h"
#include "imageviews/RasterView.h"

namespace {

constexpr int32_t kCopyMenuCommand = 104;
constexpr int32_t kDuplicateOffset = 20;

}  // namespace

TGuideCompoundCommand::~TGuideCompoundCommand() {
  // The compound owns its steps. Members such as duplicate_ and delete_ only point into this list,
  // so they must not be freed a second time.
  for (TUndoableCommand* step : steps_) step->Free();
}

void TGuideCompoundCommand::InitCompound(CommandNumber number, TRasterView* view) {
  InitForView(number, view, true, true);
}

TUndoableCommand* TGuideCompoundCommand::RunStep(const std::function<void()>& post) {
  // The step performed is the new last command of the compound's performer,
  // or of the document for a command of the document's own (the Float): the
  // compound keeps it, and the next step then finds no command to commit.
  TCommandHandler* const handlers[] = {GetPerformer(), static_cast<TCommandHandler*>(Document())};
  // The last commands from before are noted so that an older command is not mistaken for the step
  // when the poster performs nothing undoable.
  TUndoableCommand* before[std::size(handlers)] = {};
  for (size_t i = 0; i < std::size(handlers); ++i)
    before[i] = handlers[i] != nullptr ? handlers[i]->GetLastCommand() : nullptr;
  post();
  WaitForPostedCommands(View());
  for (size_t i = 0; i < std::size(handlers); ++i) {
    TCommandHandler* performer = handlers[i];
    // The view's performer may be the document itself, in which case the second slot would repeat
    // the first.
    if (performer == nullptr || (i > 0 && performer == handlers[0])) continue;
    TUndoableCommand* step = performer->GetLastCommand();
    if (step == nullptr || step == this || step == before[i]) continue;
    performer->SetLastCommand(nullptr);
    // The step must outlive its own completion, because undo and redo still call it; the
    // destructor frees it instead.
    step->SetFreeOnCompletion(false);
    steps_.push_back(step);
    return step;
  }
  return nullptr;
}

void TGuideCompoundCommand::UndoIt() {
  // Last step first. (A plain reverse loop: clang's ranges do not take
  // this library's views.)
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) (*step)->UndoIt();
}

void TGuideCompoundCommand::RedoIt() {
  for (TUndoableCommand* step : steps_) step->RedoIt();
}

void TGuideCompoundCommand::Commit() {
  for (TUndoableCommand* step : steps_) step->Commit();
}

void TDuplicateCommand::DoIt() {
  TRasterView* view = static_cast<TRasterView*>(View());
  // With a selection already there selectAll_ stays null, and redo then repeats the copy alone.
  if (!Document()->HasSelection()) selectAll_ = RunStep([&] { PostSelectAll(view); });
  duplicate_ = RunStep([&] {
    PostImageCommand(NewMoveCommand(view, {kDuplicateOffset, kDuplicateOffset}, false, true, true));
  });
}

void TDuplicateCommand::UndoIt() {
  if (duplicate_ != nullptr) duplicate_->UndoIt();
}

void TDuplicateCommand::RedoIt() {
  if (selectAll_ != nullptr) selectAll_->RedoIt();
  if (duplicate_ != nullptr) duplicate_->RedoIt();
}

TDuplicateCommand* NewGuideDuplicateCommand(TRasterView* view) {
  return InitializedCommand(new TDuplicateCommand,
                            [&](TDuplicateCommand* c) { c->InitCompound(kGuideDuplicateCommand, view); });
}

void TDeleteBackgroundCommand::DoIt() {
  TRasterView* view = static_cast<TRasterView*>(View());
  // Delete removes what is selected, so the selection is turned inside out first. The inversion
  // stays in steps_ after it is undone below and is freed with the others.
  TUndoableCommand* inversion = RunStep([&] { PostInvertSelection(view); });
  delete_ = RunStep([&] { DoDelete(view); });
  // The selection from before comes back.
  if (inversion != nullptr) inversion->UndoIt();
}

void TDeleteBackgroundCommand::UndoIt() {
  if (delete_ != nullptr) delete_->UndoIt();
}

void TDeleteBackgroundCommand::RedoIt() {
  if (delete_ != nullptr) delete_->RedoIt();
}

TDeleteBackgroundCommand* NewDeleteBackgroundCommand(TRasterView* view) {
  return InitializedCommand(new TDeleteBackgroundCommand,
                            [&](TDeleteBackgroundCommand* c) { c->InitCompound(kGuideDeleteBackgroundCommand, view); });
}

void TSelectAllCompound::DoIt() {
  TRasterView* view = static_cast<TRasterView*>(View());
  RunStep([&] { PostSelectAll(view); });
  // RunStep has waited for Select All by now, so Copy finds a selection.
  if (copyAfter_) RunStep([] { SendMenuCommand(kCopyMenuCommand); });
}

void TPreparationCommand::DoIt() {
  TRasterView* view = static_cast<TRasterView*>(View());
  RunStep([&] { PostSelectAll(view); });
  constexpr int kPauses = 4;
  // These waits come on top of the one inside RunStep, so posted commands are waited for five
  // times before the float is considered.
  for (int i = 0; i < kPauses; ++i) WaitForPostedCommands(view);
  RunStep([&] {
    // When this returns early nothing is posted, so RunStep keeps no step and undo covers Select
    // All alone.
    TImageDocument* document = Document();
    // A float that holds the target already stays as it is.
    if (document->FloatChannelsMatch(ViewTargetMask(view, document))) return;
    FloatImageRef floating;
    PostImageCommand(NewFloatSelectionCommand(kFloatCommand, view, true, floating));
  });
}

void PostPreparationCommand(TRasterView* view) {
  if (view == nullptr || view->Document() == nullptr) return;
  PostImageCommand(InitializedCommand(new TPreparationCommand, [&](TPreparationCommand* c) {
    c->InitCompound(kGuideSelectAllCompound, view);
  }));
}

bool EnsureSelection(bool allowBuild, TSelectAllCompound*& command) {
  command = nullptr;
  TRasterView* view = GuideView();
  if (view == nullptr) return false;
  // A null command with a true answer means the selection exists now; a set command means it will
  // exist only once the caller has posted it.
  if (view->Document()->HasSelection()) return true;
  if (!allowBuild) return false;
  command = InitializedCommand(new TSelectAllCompound,
                               [&](TSelectAllCompound* c) { c->InitCompound(kGuideSelectAllCompound, view); });
  return true;
}
