#pragma once
// The open of the guided activities: past an activity's third step, Open
// posts this command for the chosen files. A file already open brings its
// window to the front; a document made by the guided templates is refused
// (alert 10017) and nothing of it stays open; the new document is
// conformed for the activity.
#include <string>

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
// A command line handed over with the print switch while a photo is
// active: whether a document of the path is open, once the commands posted
// for the active view have been performed.
bool FindDocumentToPrint(const std::string& path);
// Fills the application frame's guided-open hooks and the application's
// search for a document to print.
void InstallGuidedOpen();
