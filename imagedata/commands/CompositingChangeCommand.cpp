/*
 * Changes a float's blend settings as a command that remembers the settings before and after.
 * PostCompositingChange is the way in for the controls: it either reworks the performer's last
 * command or posts a new one. Apply and Unapply then write the new or the old settings through
 * Install, which also marks the target touched and updates the layers palette. DoImage wraps the
 * inherited run so that a failure part way puts the float's settings back.
 */
#include "imagedata/commands/CompositingChangeCommand.h"

#include "framework/application/Application.h"
#include "framework/commands/CommandHandler.h"
#include "framework/views/View.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/document/DocumentViews.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "toolbox/Failure.h"

namespace {

void SyncGuidedLayersPalette() {
  if (GetImageViewServices().syncLayersPalette) GetImageViewServices().syncLayersPalette();
}

// The handler that performs and keeps the commands made for the view.
TCommandHandler* PerformerOfView(TView* view) {
  // A null view falls back to the application, which may itself be null, so the caller tests the
  // result.
  if (view != nullptr) return view;
  return gApplication;
}

}  // namespace

void TCompositingChangeCommand::InitCompositingChange(CommandNumber number, TView* view, bool canUndo,
                                                      TImageOpCommand* source) {
  // Covers the steps up to Unregister: a raise there frees this command, so the caller must not
  // touch its pointer afterwards.
  FailureCleanup freeIt([&] { Free(); });
  const TImageDocument* document = ImageDocumentOfView(view);
  const TFloatImage* floating = document != nullptr ? document->GetLayeredImage()->GetFloat() : nullptr;
  // Without a float there is nothing to change.
  if (floating == nullptr) RaiseFailure(kNoErr, 0);
  oldSettings_ = floating->Blend();
  // New starts equal to old, so a command that is never given settings changes nothing.
  newSettings_ = oldSettings_;
  freeIt.Unregister();
  // The float's blending changes; its pixels can be empty.
  SetRefuseEmpty(false);
  InitImageOp(number, view, source);
  SetCanUndo(canUndo);
}

void TCompositingChangeCommand::PrepareTarget() {
  TImageOpCommand::PrepareTarget();
  // The float's own target channels replace the mask the inherited step left, so this must come
  // second.
  if (const TFloatImage* floating = WorkingFloat()) SetTargetMask(floating->TargetChannelsMask());
}

// Null when the command does not work on a float or the working image is of another type; Apply,
// Unapply and DoImage each allow for that.
TFloatImage* TCompositingChangeCommand::WorkingFloat() const {
  if (!OnFloat()) return nullptr;
  return dynamic_cast<TFloatImage*>(WorkingImage());
}

void TCompositingChangeCommand::SetNewSettings(const FloatBlendSettings& settings) {
  // Equal settings keep the computed results; only a real change drops them.
  if (settings == newSettings_) return;
  newSettings_ = settings;
  ClearComputed();
}

void TCompositingChangeCommand::ApplyAgain(const FloatBlendSettings& settings) {
  // The old settings are left alone. After changes from A to B to C through this method, one undo
  // goes straight back to A.
  SetNewSettings(settings);
  DoImage();
}

void TCompositingChangeCommand::Revert() {
  UndoImage();
  Disengage();
}

void TCompositingChangeCommand::Install(TFloatImage& target, const FloatBlendSettings& settings) {
  target.Blend() = settings;
  MarkAllTouched();
  SyncGuidedLayersPalette();
}

void TCompositingChangeCommand::Apply() {
  TFloatImage* floating = WorkingFloat();
  if (floating == nullptr) return;
  if (EqualFloatBlendSettings(floating->Blend(), newSettings_)) {
    // A change that changes nothing is not kept when it cannot be undone.
    if (CanUndo()) return;
    RaiseFailure(kNoErr, 0);
  }
  Install(*floating, newSettings_);
}

void TCompositingChangeCommand::Unapply() {
  TFloatImage* floating = WorkingFloat();
  // A float already at the old settings is left alone, which spares marking it touched and
  // updating the palette.
  if (floating == nullptr || EqualFloatBlendSettings(floating->Blend(), oldSettings_)) return;
  Install(*floating, oldSettings_);
}

void TCompositingChangeCommand::DoImage() {
  TFloatImage* floating = WorkingFloat();
  // Taken from the float and not from oldSettings_, because ApplyAgain runs this on a float that
  // already carries an earlier change. If A became B and the step to C fails, the float must
  // return to B.
  const FloatBlendSettings before = floating != nullptr ? floating->Blend() : FloatBlendSettings{};
  FailureFrame frame;
  if (!frame.Try([&] { TImageOpCommand::DoImage(); }) && floating != nullptr && floating->Blend() != before) {
    // A change that failed part way leaves the float as it was; it is
    // blended again at the next redraw.
    floating->Blend() = before;
    // Only a command without a source asks the document for the redraw; a reduced-scale copy,
    // which has one, does not.
    if (SourceCommand() == nullptr) Document()->SetPendingRedraw();
    InvalidateResult(InvalidationRect());
  }
  frame.Pop();
}

TImageOpCommand* TCompositingChangeCommand::NewReducedScaleCommand() {
  // The initialiser frees the command when it fails.
  auto* copy = new TCompositingChangeCommand;
  copy->InitCompositingChange(kCompositingOptionsCommand, View(), CanUndo(), this);
  // The initialiser read both settings from the float, which may already carry the change, so they
  // are replaced with this command's own pair.
  copy->oldSettings_ = oldSettings_;
  copy->newSettings_ = newSettings_;
  return copy;
}

TCompositingChangeCommand* NewCompositingChangeCommand(CommandNumber number, TView* view, bool canUndo) {
  auto* command = new TCompositingChangeCommand;
  command->InitCompositingChange(number, view, canUndo);
  return command;
}

void PostCompositingChange(TView* view, const FloatBlendSettings& settings, bool canUndo) {
  TImageDocument* document = ImageDocumentOfView(view);
  if (document == nullptr || !document->GetLayeredImage()->HasFloat()) return;
  TCommandHandler* performer = PerformerOfView(view);
  auto* last = performer != nullptr ? dynamic_cast<TCompositingChangeCommand*>(performer->GetLastCommand()) : nullptr;
  // The number is tested as well as the type, so a command of this class made under another number
  // is not extended. One that has been undone is not extended either.
  if (last != nullptr && last->GetCommandNumber() == kCompositingChangeCommand && last->IsDone()) {
    // Consecutive changes make one command.
    last->ApplyAgain(settings);
    // The merged command may have been undoable until now; a change that must not be undone
    // commits it as a whole.
    if (!canUndo) performer->CommitLastCommand();
    return;
  }
  // A float that does not hold the view's targets is not the one the
  // controls show.
  if (!document->FloatHasChannels(ViewTargetMask(view, document))) return;
  // Settings the float already has make no command, so the last command stays as it was.
  if (EqualFloatBlendSettings(settings, document->GetLayeredImage()->GetFloat()->Blend())) return;
  TCompositingChangeCommand* command = NewCompositingChangeCommand(kCompositingChangeCommand, view, canUndo);
  // Must follow the initialiser, which fills the new settings from the float.
  command->SetNewSettings(settings);
  PostImageCommand(command);
}
