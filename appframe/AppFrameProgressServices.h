#pragma once
// Connects the toolbox's progress service to the application, the status
// bar, the menus, the busy-cursor source and the preferences load, and
// makes its preference unit (blank key, version 1) known.
void InstallProgressServices();
