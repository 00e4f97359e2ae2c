#pragma once
// Command entry: menu command numbers enter the target chain here under
// failure frames, pending commands run, and the menus are set up again when
// changes ask for it.
#include <cstdint>
#include <functional>

#include "appframe/IdleTick.h"

class THandlerNode;

constexpr int32_t kHelpContentsCommand = 10258;
constexpr int32_t kBackspaceCommand = 10021;

// 1 when no failure occurred, 0 when one was caught.
int MenuCommandEntry(int32_t command);
// Runs the application's ready commands; true when one left the queue.
bool ProcessPendingCommands();
// The set-up pass when changes ask for it: the set-up result or 0.
int SetupMenusIfNeeded();
// The number being handled, 0 between commands.
int32_t CurrentCommandNumber();
void SetCurrentCommandNumber(int32_t command);
// Whether Alt was down when the last menu command started.
bool AltDownAtCommand();

// What the command entry asks of the engine; empty entries do nothing.
struct CommandEntryServices {
  // The current image window when it has a view (the set-up pass makes it
  // the target), or none.
  std::function<THandlerNode*()> currentImageWindowTarget;
  // Asks the application to set the cursor for the mouse position.
  std::function<void()> updateCursorForMouse;
  // Opens the help contents.
  std::function<void()> openHelpContents;
};
CommandEntryServices& GetCommandEntryServices();
