#pragma once
// A module file that discovery passes by (it cannot be read as a module, it
// has no property list, or none it can make a module of) is reported for
// the module's author, not the person: once per file while the program
// runs, with the reason, on standard error and in the log file of the
// plug-in folder (of the settings folder when the plug-in folder cannot be
// written).
#include <string>

// The log's name, in the plug-in folder or the settings folder.
inline constexpr const char* kRefusedModulesLog = "PlugInLog.txt";

// `path` is the program path of the module file.
void ReportRefusedModule(const std::string& path, const std::string& reason);
