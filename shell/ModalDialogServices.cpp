// The modal loop's services from the rest of the shell.
#include "shell/CommandEntry.h"
#include "shell/InputPlumbing.h"
#include "shell/ModalDialog.h"

void RegisterModalDialogServices() {
  ModalDialogServices& services = GetModalDialogServices();
  services.processPendingCommands = [] { return ProcessPendingCommands(); };
  services.messageToEvent = [](MSG& message) { return MessageToEvent(message); };
  services.dispatchKeyMessage = [](MSG& message) { DispatchKeyMessage(message); };
  services.repaintFrameNonClient = [] { RepaintFrameNonClient(); };
}
