#pragma once
// What the engine's dialogs ask of the image views: the active view when a
// dialog opens, the image window a sampling dialog samples, and the view's
// commands that stay available while such a dialog is up (the selection
// edges toggle 1015 and the check marks of 1105 and 1106).
#include "framework/commands/HandlerChain.h"

class TRasterView;
class TWindow;

constexpr CommandNumber kShowEdgesCommand = 1015;
constexpr CommandNumber kColorModeCheckCommand = 1105;
constexpr CommandNumber kSecondModeCheckCommand = 1106;

// The image window the current sampling dialog samples; none when no such
// dialog is active.
TWindow* SamplingTarget();
void DialogMenuSetup(TRasterView* view);
// True when the view took the command.
bool DialogMenuCommand(TRasterView* view, CommandNumber command);

// Hands these to the engine's dialogs. Called once at program start.
void InstallSamplingDialogServices();
