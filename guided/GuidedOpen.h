#pragma once
// The open of the guided activities: past an activity's third step, Open
// posts this command for the chosen files. A file already open brings its
// window to the front; a document made by the guided templates is refused
// (alert 10017) and nothing of it stays open; the new document is
// conformed for the activity.
#include "framework/commands/Command.h"
#include "toolbox/ErrorCodes.h"

class TFileObjectList;

inline constexpr ErrorCode kTemplateDocumentRefused = -25900;

class TGuidedOpenFilesCommand : public TOpenFilesCommand {
 public:
  void DoIt() override;
};

// The command for the files (it owns the list); the caller posts it.
TGuidedOpenFilesCommand* NewGuidedOpenFilesCommand(TFileObjectList* files);
// Past step 3 of the running activity.
bool GuidedOpenMode();
// Fills the application frame's guided-open hooks.
void InstallGuidedOpen();
