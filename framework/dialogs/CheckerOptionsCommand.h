#pragma once
// Preferences > Background: the command that runs the transparency
// background dialog once the menu has gone. The dialog itself is installed
// by the colour subsystem.
#include <functional>

class TView;

struct CheckerOptionsServices {
  // Runs the dialog; null while no dialog is installed.
  std::function<void(TView* imageView)> runDialog;
};
CheckerOptionsServices& GetCheckerOptionsServices();

// Posts command 2312 to the application (not undoable), holding the active
// image view.
void PostCheckerOptionsCommand();
