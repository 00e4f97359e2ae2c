#pragma once
// The program's application: its undo texts, failure alert, quit additions,
// key handling and menu texts on top of the framework's application.
#include "framework/application/Application.h"

constexpr ErrorCode kDiskFullCode1 = ErrorCode(uint16_t(40526));
constexpr ErrorCode kDiskFullCode2 = ErrorCode(uint16_t(40516));
constexpr int16_t kPlainDiskAlert = 10032;

class TEditorApplication : public TApplication {
 public:
  // Registers the program's classes, initialises the application and reads
  // the preferences file; raises on failure after ending the preference units.
  void InitApplication();

  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void DoSetupMenus() override;
  void CommitLastCommand() override;
  bool IsModal() const override { return modalOverride_ == 0 && TApplication::IsModal(); }
  void Close() override;
  void SetUndoItemText(bool undo, CommandNumber command) override;
  void ShowError(ErrorCode error, MessageNumber message) override;
  // The preferences commands that run a dialog of their own.
  int32_t DoMenuCommand(CommandNumber command) override;
  // The start-up status panel closes as the message loop starts.
  void BeforeMessageLoop() override;

  // While raised, the application does not count as modal (a tool's cursor
  // or a floating window's mouse-down takes over).
  void RaiseModalOverride() { ++modalOverride_; }
  void LowerModalOverride() { --modalOverride_; }

 private:
  // Commits the last commands of the application, every document and view.
  void CommitAllLastCommands();
  int16_t modalOverride_ = 0;
};

// Registers the engine's 173 view and dialog classes by name, in their fixed
// order; a class whose subsystem is not part of the program yet is
// registered as a stand-in view.
void RegisterEngineClasses();

// The application's general string list 1002.
std::string GetAppString(uint16_t item);
