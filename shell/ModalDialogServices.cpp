// The modal loop's services from the rest of the shell.
#include "shell/CommandEntry.h"
#include "shell/InputPlumbing.h"
#include "shell/ModalDialog.h"

void RegisterModalDialogServices() {
  ModalDialogServices& services = GetModalDialogServices();
  services.processPendingCommands = [] { return ProcessPendingCommands(); };
  // MessageToEvent answers false when the framework took the message.
  services.messageToEvent = [](MSG& message) { return !MessageToEvent(message); };
  services.dispatchKeyMessage = [](MSG& message) { DispatchKeyMessage(message); };
  services.repaintFrameNonClient = [] { RepaintFrameNonClient(); };
}
