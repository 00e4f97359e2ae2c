// The modal loop's services from the rest of the application frame, and the modal state
// as the framework's windows ask for it.
#include "framework/views/WindowServices.h"
#include "appframe/CommandEntry.h"
#include "appframe/InputPlumbing.h"
#include "appframe/ModalDialog.h"

void RegisterModalDialogServices() {
  ModalDialogServices& services = GetModalDialogServices();
  services.processPendingCommands = [] { return ProcessPendingCommands(); };
  // MessageToEvent answers false when the framework took the message.
  services.messageToEvent = [](MSG& message) { return !MessageToEvent(message); };
  services.dispatchKeyMessage = [](MSG& message) { DispatchKeyMessage(message); };
  services.repaintFrameNonClient = [] { RepaintFrameNonClient(); };
  WindowServices& windows = GetWindowServices();
  windows.modalLevel = [] { return ApplicationModalLevel(); };
  windows.isInModalLoop = [] { return InModalLoop(); };
  windows.endModal = [](int32_t result) { EndModalLoop(result); };
}
