#pragma once
// What the program's start-up makes of the plug-in host: the units that find
// the modules, set up the host's suites and start and stop the extension
// modules, the link that carries the modules' pseudo-resources through
// files, and the progress titles of runs.
void InstallPlugInHost();
