/*
 * Carries a menu command number from the frame into the target chain and brings the menus up to
 * date afterwards. MenuCommandEntry hands the command to the application's current target, runs
 * the pending commands, then requests and performs a menu set-up pass. Requests are counted in
 * gMenuSetupPending, so several changes lead to one pass. Work that belongs to the engine goes
 * through the services, whose entries may be empty.
 */
#include "appframe/CommandEntry.h"

#include "framework/application/Application.h"
#include "platform/user/Input.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowTypes.h"
#include "appframe/DocumentOpening.h"
#include "appframe/EventFailures.h"
#include "appframe/EventRecords.h"
#include "appframe/FloatingWindowEnabling.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFrameServices.h"
#include "toolbox/Failure.h"

namespace {

// New, Open, Open As, the recent files and the open-path message reach
// document opening through the application's services.
[[maybe_unused]] const bool gDocumentOpeningRegistered = (RegisterDocumentOpening(), true);

int32_t gCurrentCommand = 0;
bool gAltAtCommand = false;

}  // namespace

CommandEntryServices& GetCommandEntryServices() {
  static CommandEntryServices services;
  return services;
}

int32_t CurrentCommandNumber() { return gCurrentCommand; }
void SetCurrentCommandNumber(int32_t command) { gCurrentCommand = command; }
bool AltDownAtCommand() { return gAltAtCommand; }

bool ProcessPendingCommands() {
  if (gApplication == nullptr) return false;
  const bool ran = gApplication->ProcessPendingCommands() > 0;
  if (ran) {
    ++gMenuSetupPending;
    auto& services = GetCommandEntryServices();
    if (services.updateCursorForMouse) services.updateCursorForMouse();
  }
  return ran;
}

// Does nothing in context-help mode, without a request or before the application exists; a request
// made then stays counted.
int SetupMenusIfNeeded() {
  if (InContextHelpMode() || gMenuSetupPending == 0 || gApplication == nullptr) return 0;
  // At modal level 1 the pass runs with the image window as target, or with the application itself
  // when the service is empty or finds no window.
  if (gApplication->ModalLevel() == 1) {
    auto& services = GetCommandEntryServices();
    THandlerNode* window = services.currentImageWindowTarget ? services.currentImageWindowTarget() : nullptr;
    gApplication->SetTarget(window != nullptr ? window : gApplication);
  }
  gApplication->SetupMenus();
  // Clearing rather than decrementing lets one pass settle all requests, including those raised
  // while it ran.
  gMenuSetupPending = 0;
  return 1;
}

int MenuCommandEntry(int32_t command) {
  gCurrentCommand = command;
  int result = 1;
  if (gApplication == nullptr) {
    gCurrentCommand = 0;
    return result;
  }
  auto target = [] { return gApplication->GetTarget(); };
  if (InModalState()) {
    if (!RunReportingFailures([&] { THandlerNode::HandleMenuCommand(target(), command); })) result = 0;
    ++gMenuSetupPending;
    SetupMenusIfNeeded();
    return result;
  }
  auto& services = GetCommandEntryServices();
  if (command == kHelpContentsCommand) {
    if (services.openHelpContents) services.openHelpContents();
    return 0;
  }
  const bool runtimeItem = command < 0;
  if (!RunReportingFailures([&] {
        // Backspace arrives as a command but is delivered as a key-down event with character 8, so
        // the target treats it like typing.
        if (command == kBackspaceCommand) {
          EventRecord& record = KeyEventRecord();
          record.kind = kKeyDownEvent;
          record.keyData = 8;
          target()->HandleEvent(kKeyDownEventCode, nullptr, &record);
          return;
        }
        gAltAtCommand = GetKeyState(VK_MENU) < 0;
        if (runtimeItem) EnableFloatingWindows(false);
        THandlerNode::HandleMenuCommand(target(), command);
      }))
    result = 0;
  // A frame of its own lets pending commands run even after the command itself failed.
  if (!RunReportingFailures([] { ProcessPendingCommands(); })) result = 0;
  // Outside the failure frames, so the floating windows are enabled again after a failure too.
  if (runtimeItem) EnableFloatingWindows(true);
  if (gApplication->ModalLevel() == 1) {
    if (HWND frame = GetFrameWindow(); frame != nullptr) SetActiveWindow(frame);
  }
  gCurrentCommand = 0;
  ++gMenuSetupPending;
  SetupMenusIfNeeded();
  return result;
}
