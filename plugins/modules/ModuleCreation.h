#pragma once
// Making a module from a property list: the list needs a "name" (length
// byte at least 1), a "kind" of the kind table, a "vers" whose major version
// the kind accepts, and an entry name ("wx86" of at least 1 byte, or without
// it an "fx86" of at least 1 byte).
#include <functional>
#include <memory>
#include <string>

#include "plugins/modules/PropertyList.h"
#include "toolbox/CountedString.h"

class PlugInFile;
class PlugInModule;

// Told the name of each module as it is made (discovery's start-up status).
using ModuleProgress = std::function<void(const CountedString& name)>;

// A new module, or none when a condition fails or making it fails (the
// failure is caught). The list becomes the module's only when a module is
// made; otherwise it stays with the caller.
std::unique_ptr<PlugInModule> CreateModuleFromPiPL(const ModuleProgress& progress, std::shared_ptr<PlugInFile> file,
                                                   PropertyList& list);

// Why no module can be made from the list, for the module's author; empty
// when the list meets the conditions above.
std::string PropertyListRefusal(const PropertyList& list);
