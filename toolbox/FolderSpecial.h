#pragma once
// The program's own folders: the settings folder (in the user's settings
// folder, named by string 98 of the first resource library) and the plug-in
// folder (beside the program).
#include <functional>
#include <string>

// The settings folder, created when missing; the user's settings folder when
// it cannot be. No trailing '\'.
std::string GetSettingsFolder();
// The same for the name given (empty: the user's settings folder itself).
std::string SettingsFolderNamed(const std::string& name);
// PLUGINDIRECTORY, else the program's folder plus the name in string 79 of the
// first resource library. False (and an empty path) when that is no folder.
bool GetPlugInFolder(std::string& path);
// The plug-in folder the program comes with: the program's folder plus the
// name in string 79, whatever PLUGINDIRECTORY says; empty when that is no
// folder. Its modules are always offered; PLUGINDIRECTORY adds its own.
std::string FindBundledPlugInFolder();
// The one kept for discovery (set at start-up).
void SetBundledPlugInFolder(const std::string& path);
const std::string& BundledPlugInFolder();
// The plug-in folder kept for folder reference -3 (set at start-up and when
// the user chooses one).
void SetCurrentPlugInFolder(const std::string& path);
const std::string& CurrentPlugInFolder();
// Asks the user for the plug-in folder when none is found at start-up (the
// file dialogs set this); answers the folder chosen, or empty.
void SetPlugInFolderChooser(std::function<std::string()> chooser);
std::string ChoosePlugInFolder();
