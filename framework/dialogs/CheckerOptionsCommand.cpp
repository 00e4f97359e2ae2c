/*
 * Posts a command that holds the active image view and, when carried out, hands that view to
 * whatever dialog runner is installed. The shared services record links the two steps, and a
 * command carried out with no runner installed does nothing.
 */
#include "framework/dialogs/CheckerOptionsCommand.h"

#include "framework/commands/ApplicationHandler.h"
#include "framework/commands/Command.h"
#include "framework/dialogs/TGDialog.h"

namespace {

constexpr CommandNumber kCheckerOptionsCommand = 2312;

class TCheckerOptionsCommand : public TTargetedCommand {
 public:
  void DoIt() override {
    const auto& run = GetCheckerOptionsServices().runDialog;
    if (run) run(dynamic_cast<TView*>(GetTargetObject()));
  }
};

}  // namespace

CheckerOptionsServices& GetCheckerOptionsServices() {
  static CheckerOptionsServices services;
  return services;
}

void PostCheckerOptionsCommand() {
  TApplicationHandler* app = TheApplication();
  if (app == nullptr) return;
  auto* command = new TCheckerOptionsCommand;
  command->InitTargeted(kCheckerOptionsCommand, app, false, false, nullptr);
  const auto& activeView = GetTGDialogServices().activeImageView;
  // The view is looked up when posting, not when the command runs.
  command->SetTargetObject(activeView ? activeView() : nullptr);
  app->PostCommand(command);
}
