/*
 * Switches context-help mode on and off, swapping the current cursor and telling the menu, plug-in
 * and application layers through optional service functions.
 */
#include "toolbox/ContextHelp.h"

#include "platform/kernel/Resource.h"
#include "toolbox/CursorState.h"
#include "toolbox/ResourceManager.h"

namespace {

constexpr uint16_t kHelpCursorId = 26000;

struct HelpState {
  bool on = false;
  HCURSOR remembered = nullptr;
};

HelpState& State() {
  static HelpState state;
  return state;
}

}  // namespace

ContextHelpServices& TheContextHelpServices() {
  static ContextHelpServices services;
  return services;
}

void SetContextHelpMode(bool on) {
  HelpState& state = State();
  auto& services = TheContextHelpServices();
  // Acting on a change alone matters: a second switch-on would otherwise remember the help cursor
  // as the one to restore.
  if (on != state.on) {
    state.on = on;
    if (on) {
      state.remembered = CurrentCursorHandle();
      HCURSOR help = LoadCursor(FirstResourceLibrary(), MAKEINTRESOURCE(kHelpCursorId));
      // If the help cursor cannot be loaded, the current one stays.
      if (help != nullptr) SetCurrentCursorHandle(help);
      if (services.enableAllMenuItems) services.enableAllMenuItems();
      if (services.dropFilterMenuState) services.dropFilterMenuState();
    } else {
      if (services.requestMenuSetup) services.requestMenuSetup();
      SetCurrentCursorHandle(state.remembered);
    }
  }
  // Runs on each call, even when the mode did not change.
  SetCursor(CurrentCursorHandle());
}

bool IsContextHelpMode() { return State().on; }
