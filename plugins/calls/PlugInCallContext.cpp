/*
 * Scopes a plug-in call: the module is loaded and its resources made current, then both are undone
 * in reverse order.
 */
#include "plugins/calls/PlugInCallContext.h"

#include "plugins/modules/PlugInFile.h"
#include "plugins/modules/PlugInModule.h"
#include "toolbox/FileObject.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/ResourceModules.h"

namespace {

int16_t ApplicationResourceModule() { return ReferenceOfModule(FirstResourceLibrary()); }

}  // namespace

// The current resource module is noted before Load, which might change it.
PlugInCallContext::PlugInCallContext(PlugInModule& module) : module_(module), saved_(CurrentResourceModule()) {
  module_.Load();
  const PlugInFile* file = module_.File();
  // Without its own resource module, the plug-in gets the application's.
  const int16_t own = file != nullptr ? file->ResourceModule() : kNoResourceSide;
  UseResourceModule(own != kNoResourceSide ? own : ApplicationResourceModule());
}

PlugInCallContext::~PlugInCallContext() {
  if (saved_ != kNoResourceSide) UseResourceModule(saved_);
  module_.Unload();
}
