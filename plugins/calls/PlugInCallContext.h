#pragma once
// The context of a module run: the module is loaded for the context's scope
// (nested contexts share one load) and the module file's resources are the
// current resource module; the one current before comes back at the end, and
// the module is unloaded, also when a failure passes.
#include <cstdint>

#include "toolbox/Failure.h"

class PlugInModule;

class PlugInCallContext : public TStackObject {
 public:
  explicit PlugInCallContext(PlugInModule& module);
  ~PlugInCallContext() override;

  PlugInModule& Module() const { return module_; }

 private:
  PlugInModule& module_;
  int16_t saved_;
};
