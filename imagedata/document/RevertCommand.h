#pragma once
// Revert to Last Saved: the command that reads a document's saved file
// again, then merges a document of too many layers.
#include "framework/commands/Command.h"

class TImageDocument;

class TRevertCommand : public TTargetedCommand {
 public:
  // Command 34 for the document, performed by the application; it cannot
  // be undone (the edits before it are committed).
  void InitRevertCommand(TImageDocument* document);
  void DoIt() override;
  TImageDocument* GetDocument() const { return document_; }

 private:
  TImageDocument* document_ = nullptr;
};

// True while a revert reads its file.
bool IsReverting();
