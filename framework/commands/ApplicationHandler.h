#pragma once
// The application object as the framework's commands, views, controls,
// dialogs and documents reach it: the last handler of the target chain and
// the few things they ask of it. The application (framework/application/)
// builds on it; every application object registers the answer to
// TheApplication() when it is made.
#include <cstdint>

#include "framework/commands/CommandHandler.h"
#include "framework/commands/CommandQueue.h"
#include "platform/gdi/GdiTypes.h"

class TBaseDocument;
class TFileObject;

// The close command that the application and its windows answer.
constexpr CommandNumber kCloseCommand = 31;

class TApplicationHandler : public TCommandHandler {
 public:
  virtual THandlerNode* GetTarget() const = 0;
  virtual void SetTarget(THandlerNode* target) = 0;
  virtual TCommandQueue& GetCommandQueue() = 0;
  // Opens, or shows again, a document for each file of a list of file
  // objects (TFileObjectList).
  virtual void OpenFiles(CommandNumber command, TBaseObject* fileList) = 0;
  virtual void ShowPendingStepClueCard() = 0;
  // Sets the text of menu command 101: undo when true, else redo.
  virtual void SetUndoItemText(bool undo, CommandNumber command) = 0;
  virtual void ForEachUndoHandler(void (*visit)(TCommandHandler* handler)) = 0;
  virtual bool WantsCursorTracking() = 0;
  virtual void AdjustCursor(POINT where) = 0;
  virtual TBaseDocument* FindDocumentForFile(const TFileObject& file) const = 0;
  virtual TFileObject* NewFileObject(CommandNumber command) = 0;
  virtual void AddDocument(TBaseObject* document) = 0;
  virtual void RemoveDocument(TBaseObject* document) = 0;
};

// The application object; none before one is made and after it has gone.
TApplicationHandler* TheApplication();
// Where TheApplication() finds the application object; the application
// registers this when one is made.
void SetApplicationSource(TApplicationHandler* (*source)());

// Changes since the last menu set-up pass.
extern int32_t gMenuSetupPending;
