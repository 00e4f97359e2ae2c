#pragma once
// The settings dialog the program offers its modules: a module describes
// its settings in a dialog record (plugins/host/SettingsDialogRecords.h)
// and calls HostSettingsDialog, which the program exports to the modules it
// loads; the host builds the dialog, checks what the person types, shows a
// live preview that the module renders, and writes the chosen values back.
#include <cstdint>

#include "plugins/host/SettingsDialogViews.h"

// Reads and checks a module's dialog record; false for one the host cannot
// show (an unknown version, no fields or more than eight, an unknown kind,
// a range upside down, a choice without names, texts without their end).
bool ReadSettingsDialogRequest(const void* record, SettingsDialogRequest& request);
// Runs the dialog (with the preview of the filter run whose parameters
// call is in progress, if any); true after OK, the values in the request.
bool RunSettingsDialog(SettingsDialogRequest& request);

// Registers the dialog's view classes.
void InstallSettingsDialog();

extern "C" int16_t HostSettingsDialog(void* dialog);
