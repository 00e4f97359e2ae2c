#pragma once
// The program's settings (its INI file, the registry) that could not be
// written are said once a file and run in a failure alert ("Could not save
// the program's settings because ..."). The platform reports the failure
// wherever the write happened; the alert waits for the next idle moment of
// the message loop.
#include "toolbox/Failure.h"

// The ^2 of the alert: item 102 of list 1001.
constexpr MessageNumber kSaveSettingsMessage = MakeMessage(1001, 102);

// Gives the platform's reports to the alert from now on, until removed (a
// report not yet shown is then dropped).
void InstallSettingsFailureAlert();
void RemoveSettingsFailureAlert();
// Shows the alert of a report not yet shown; answers whether one was.
bool ShowPendingSettingsFailure();
