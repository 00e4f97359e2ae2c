#pragma once
// Command entry and the idle tick: menu command numbers enter the target
// chain here, pending commands run, menus are set up again when changes ask
// for it, and timer 0 of the frame drives the idle pass.
#include <cstdint>

// 1 when no failure occurred, 0 when one was caught.
int MenuCommandEntry(int32_t command);
// Runs the application's ready commands; true when one ran.
bool ProcessPendingCommands();
int SetupMenusIfNeeded();
void IdleTick();
// The number being handled, 0 between commands.
int32_t CurrentCommandNumber();
