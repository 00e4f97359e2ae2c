#pragma once
// The one application object: it owns the command queue, knows the target
// of the handler chain and runs the pending commands.
#include <cstdint>

#include "framework/CommandHandler.h"
#include "framework/CommandQueue.h"

class TApplication : public TCommandHandler {
 public:
  TApplication() = default;
  ~TApplication() override;

  void PostCommand(TCommandBase* command) override;
  TCommandBase* NextReadyCommand() override;

  THandlerNode* GetTarget() const { return target_; }
  void SetTarget(THandlerNode* target) { target_ = target; }
  TCommandQueue& GetCommandQueue() { return queue_; }
  // A status word of the application that engine code clears.
  uint16_t StatusWord() const { return statusWord_; }
  void SetStatusWord(uint16_t word) { statusWord_ = word; }

  // Performs every ready command in queue order; answers how many ran.
  int ProcessPendingCommands();

  // Sets the Undo item's text: undo when true, else redo, for the command.
  virtual void SetUndoItemText(bool undo, CommandNumber command);
  // Opens the files of a list (documents are built by the document layer).
  virtual void OpenFiles(CommandNumber command, TBaseObject* fileList);
  // Visits every open document and every image view (each keeps its own last
  // command); the document layer fills this in.
  virtual void ForEachUndoHandler(void (*visit)(TCommandHandler* handler)) { (void)visit; }
  // Shows the clue card of a guided step waiting for the files just opened.
  virtual void ShowPendingStepClueCard() {}

 private:
  TCommandQueue queue_;
  THandlerNode* target_ = nullptr;
  uint16_t statusWord_ = 0;
};

extern TApplication* gApplication;
void ClearApplicationStatusWord();
// Changes since the last menu set-up pass.
extern int32_t gMenuSetupPending;
