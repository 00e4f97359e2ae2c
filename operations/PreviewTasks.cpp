/*
 * Merges the areas and restart requests of a live preview until the queue finds a task ready, so
 * that several requests cost one invalidation or one restart.
 */
#include "operations/PreviewTasks.h"

#include "framework/application/Application.h"
#include "imagedata/commands/ImageOpCommand.h"
#include "operations/PreviewFilterDialog.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"

void TPreviewTask::Post() {
  InitCommand(0, nullptr, nullptr);
  FailureCleanup freeIt([this] { TCommandBase::Free(); });
  if (gApplication == nullptr) RaiseFailure(kUnimplemented, 0);
  gApplication->PostCommand(this);
  freeIt.Unregister();
}

void TPreviewTask::Free() {
  if (gApplication != nullptr) gApplication->GetCommandQueue().Delete(this);
  if (ReadyToPerform()) {
    IgnoreFailure([&] { Process(); });
  }
  TCommandBase::Free();
}

void TPreviewAreaTask::Process() {
  // Emptied before the call, so an area added during the invalidation waits for the next pass.
  const LongRect area = pending_;
  pending_ = LongRect();
  command_->InvalidateResult(area);
}

void TPreviewAreaTask::AddArea(const LongRect& area) {
  if (area.IsEmpty()) return;
  pending_ = pending_.IsEmpty() ? area : pending_.Union(area);
}

void TPreviewRestartTask::Process() {
  // Cleared first, so a trigger during the restart counts as new.
  triggered_ = false;
  dialog_->RunRestart();
}
