#pragma once
// Start-up of the resource and file layer, called once by the program entry
// after the two resource libraries are loaded.
#include <cstdint>

#include "platform/kernel/Module.h"

// Registers the modules (the first library becomes current), readies the
// resource cache, sets the INI path (settings folder and the name in string
// 18 of the first library), loads the recent files and finds the plug-in
// folder (asking the user when there is none). Also gives the failure alerts
// their texts. Answers the application's resource module.
// Names the program's INI file (string 18 of the first library) in the
// settings folder, which also serves as the Windows folder.
void SetProgramIniFile(HMODULE firstLibrary);
int16_t InitFileAndResourceLayer(HMODULE firstLibrary, HMODULE secondLibrary, HMODULE program);
// The failure alerts' texts from the resource layer: the 'errs' tables and
// the string-list items.
void GiveFailureAlertsTheirTexts();
