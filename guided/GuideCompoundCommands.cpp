#include "guided/GuideCompoundCommands.h"

#include "framework/commands/CommandHandler.h"
#include "guided/GuideEngine.h"
#include "guided/PostedCommands.h"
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
  for (TUndoableCommand* step : steps_) step->Free();
}

void TGuideCompoundCommand::InitCompound(CommandNumber number, TRasterView* view) {
  InitForView(number, view, true, true);
}

TUndoableCommand* TGuideCompoundCommand::RunStep(const std::function<void()>& post) {
  post();
  WaitForPostedCommands(View());
  // The step performed is the performer's last command: the compound keeps
  // it, and the next step then finds no command to commit.
  TCommandHandler* performer = GetPerformer();
  if (performer == nullptr) return nullptr;
  TUndoableCommand* step = performer->GetLastCommand();
  if (step == nullptr || step == this) return nullptr;
  performer->SetLastCommand(nullptr);
  step->SetFreeOnCompletion(false);
  steps_.push_back(step);
  return step;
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
  if (copyAfter_) RunStep([] { SendMenuCommand(kCopyMenuCommand); });
}

bool EnsureSelection(bool allowBuild, TSelectAllCompound*& command) {
  command = nullptr;
  TRasterView* view = GuideView();
  if (view == nullptr) return false;
  if (view->Document()->HasSelection()) return true;
  if (!allowBuild) return false;
  command = InitializedCommand(new TSelectAllCompound,
                               [&](TSelectAllCompound* c) { c->InitCompound(kGuideSelectAllCompound, view); });
  return true;
}
